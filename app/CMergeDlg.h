// "日記データのマージ": the folder of the other data file (with the history of the last five) and
// whether what was merged leaves the source.
#pragma once

#include <QDialog>
#include <array>

class IUserPrompts;
class QCheckBox;
class QComboBox;

class CMergeDlg : public QDialog
{
    Q_OBJECT
public:
    CMergeDlg(IUserPrompts& prompts, const QString& folder, const std::array<QString, 5>& history,
              bool deleteFromSource, QWidget* parent = nullptr);

    // Valid after "開始": the folder without trailing separator, the history with it on top, and the
    // check box.
    const QString& Folder() const { return m_folder; }
    const std::array<QString, 5>& History() const { return m_history; }
    bool DeleteFromSource() const { return m_delete; }

private:
    void Browse();
    void OnStart();

    IUserPrompts& m_prompts;
    QString m_folder;
    std::array<QString, 5> m_history;
    bool m_delete = false;
    QComboBox* m_combo;
    QCheckBox* m_deleteCheck;
};
