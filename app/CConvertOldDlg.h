// "旧バージョンデータの移行": asks for the folder that holds the data of an older version, for a
// migration started by hand. "開始" accepts only a folder that holds one of the older data files.
#pragma once

#include <QDialog>

class IUserPrompts;
class QLineEdit;

class CConvertOldDlg : public QDialog
{
    Q_OBJECT
public:
    CConvertOldDlg(IUserPrompts& prompts, const QString& preset, QWidget* parent = nullptr);
    // The chosen folder, ending in "/".
    QString Folder() const { return m_folder; }

    // 0 when `text` names a folder holding older data, else the message that says why not; `folder`
    // receives the cleaned path.
    static int CheckFolder(const QString& text, QString* folder);

private:
    void OnStart();
    void OnBrowse();

    IUserPrompts& m_prompts;
    QLineEdit* m_edit;
    QString m_folder;
};
