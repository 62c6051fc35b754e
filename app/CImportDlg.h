// "日記データのインポート": the folder and the text form of the files to take in. The folder is not
// checked here; the command counts what it holds.
#pragma once

#include "store/WholeFileOps.h"

#include <QDialog>

class IUserPrompts;
class QLineEdit;
class QRadioButton;

class CImportDlg : public QDialog
{
    Q_OBJECT
public:
    // `folder` is IMPORT/LOCATION, `textKind` IMPORT/TEXT_KIND (0 Shift-JIS, 1 UTF-16).
    CImportDlg(IUserPrompts& prompts, const QString& folder, int textKind, QWidget* parent = nullptr);

    // Valid after "開始": the folder as typed (trimmed) and the text form.
    const QString& Folder() const { return m_folder; }
    TextEncoding Encoding() const { return m_encoding; }

private:
    void Browse();
    void OnStart();

    IUserPrompts& m_prompts;
    QString m_folder;
    TextEncoding m_encoding = TextEncoding::ShiftJis;
    QLineEdit* m_folderEdit;
    QRadioButton* m_shiftJis;
};
