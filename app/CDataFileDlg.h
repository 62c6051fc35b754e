// "日記データの設定": where the data folder is, where backups go and how automatic backups are made.
// Works on a copy of the settings; the caller takes the copy back on OK.
#pragma once

#include "app/AppSettings.h"

#include <QDialog>

class IUserPrompts;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CDataFileDlg : public QDialog
{
    Q_OBJECT
public:
    CDataFileDlg(IUserPrompts& prompts, const CAppSettings& settings, QWidget* parent = nullptr);
    const CAppSettings& Settings() const { return m_settings; }

private:
    struct FolderRow {
        QRadioButton* defaultRadio;
        QRadioButton* otherRadio;
        QComboBox* combo;
        QPushButton* browse;
    };
    void ApplyEnabling();
    void Browse(QComboBox* combo);
    void OpenDataFolder();
    void OpenBackupFolder();
    // The folder typed into a row, checked; false (after the message) when the dialog must stay.
    bool TakeFolder(const FolderRow& row, QString* folder);
    void OnOk();

    IUserPrompts& m_prompts;
    CAppSettings m_settings;
    FolderRow m_data;
    FolderRow m_backup;
    QCheckBox* m_autoBackup;
    QCheckBox* m_onceDay;
    QCheckBox* m_weekday;
};

// The data settings dialog as its callers use it. In start-up mode OK always counts as a change; from
// the menu only a changed data location does. `settings` is replaced on OK.
bool ShowDataSettings(IUserPrompts& prompts, CAppSettings& settings, bool startupMode, QWidget* parent);
