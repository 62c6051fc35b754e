/*
 * Edits where the diary data and its backups are kept, together with the automatic backup
 * switches, on a copy of the settings. The two locations are handled alike through a FolderRow
 * each, m_data and m_backup, which ApplyEnabling and TakeFolder work on. The open buttons act on
 * what the dialog shows at that moment, saved or not. OnOk checks both rows before it writes to
 * the copy, and ShowDataSettings hands the copy to the caller's settings only after the dialog was
 * accepted.
 */
#include "app/CDataFileDlg.h"

#include "app/DialogHelpers.h"
#include "app/FolderHistory.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace
{
// Builds an editable folder box whose list holds the earlier folders, leaving out unused history
// places.
QComboBox* FolderCombo(const QString& name, const QString& folder, const std::array<QString, 5>& history,
                       QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setMinimumWidth(320);
    for (const QString& entry : history)
        if (!entry.isEmpty())
            combo->addItem(ShownFolderText(entry));
    // Has to follow the addItem calls: the first item added to an empty combo becomes current and
    // would put its own text in the edit.
    combo->setEditText(ShownFolderText(folder));
    return combo;
}

QRadioButton* Radio(const QString& text, const QString& name, bool checked, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    radio->setChecked(checked);
    return radio;
}

QCheckBox* Check(const QString& text, const QString& name, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}
} // namespace

CDataFileDlg::CDataFileDlg(IUserPrompts& prompts, const CAppSettings& settings, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_settings(settings)
{
    setObjectName(QStringLiteral("dataSettingsDialog"));
    setWindowTitle(QStringLiteral("日記データの設定"));
    auto* layout = new QVBoxLayout(this);

    auto* dataGroup = new QGroupBox(QStringLiteral("日記データの場所"), this);
    auto* dataLayout = new QVBoxLayout(dataGroup);
    // The two radios get opposite conditions, so exactly one starts checked. Sharing dataGroup as
    // parent makes them exclude each other without touching the backup pair below.
    m_data = {Radio(QStringLiteral("ログインユーザーのアプリケーションフォルダ"),
                    QStringLiteral("dataDefaultRadio"), settings.fileLocationDefault != 0, dataGroup),
              Radio(QStringLiteral("下記フォルダ"), QStringLiteral("dataOtherRadio"),
                    settings.fileLocationDefault == 0, dataGroup),
              FolderCombo(QStringLiteral("dataFolderCombo"), settings.fileLocation, settings.fileLocationHist,
                          dataGroup),
              NamedButton(QStringLiteral("参照"), QStringLiteral("dataBrowseButton"), dataGroup)};
    // Kept out of the row because ApplyEnabling never disables it: a folder can be opened under
    // either choice.
    QPushButton* openData =
        NamedButton(QStringLiteral("フォルダを開く"), QStringLiteral("openDataFolderButton"), dataGroup);
    auto* row = new QHBoxLayout;
    row->addWidget(m_data.defaultRadio);
    row->addStretch();
    row->addWidget(openData);
    dataLayout->addLayout(row);
    dataLayout->addWidget(m_data.otherRadio);
    row = new QHBoxLayout;
    row->addWidget(m_data.combo, 1);
    row->addWidget(m_data.browse);
    dataLayout->addLayout(row);
    layout->addWidget(dataGroup);

    auto* backupGroup = new QGroupBox(QStringLiteral("バックアップの場所"), this);
    backupGroup->setObjectName(QStringLiteral("backupGroup"));
    auto* backupLayout = new QVBoxLayout(backupGroup);
    m_backup = {Radio(QStringLiteral("ログインユーザーのアプリケーションフォルダ(非推奨)"),
                      QStringLiteral("backupDefaultRadio"), settings.backupLocationDefault != 0, backupGroup),
                Radio(QStringLiteral("下記フォルダ"), QStringLiteral("backupOtherRadio"),
                      settings.backupLocationDefault == 0, backupGroup),
                FolderCombo(QStringLiteral("backupFolderCombo"), settings.backupLocation,
                            settings.backupLocationHist, backupGroup),
                NamedButton(QStringLiteral("参照"), QStringLiteral("backupBrowseButton"), backupGroup)};
    QPushButton* openBackup =
        NamedButton(QStringLiteral("フォルダを開く"), QStringLiteral("openBackupFolderButton"), backupGroup);
    row = new QHBoxLayout;
    row->addWidget(m_backup.defaultRadio);
    row->addStretch();
    row->addWidget(openBackup);
    backupLayout->addLayout(row);
    backupLayout->addWidget(m_backup.otherRadio);
    row = new QHBoxLayout;
    row->addWidget(m_backup.combo, 1);
    row->addWidget(m_backup.browse);
    backupLayout->addLayout(row);
    layout->addWidget(backupGroup);

    m_autoBackup = Check(QStringLiteral("起動時にバックアップを作成"), QStringLiteral("autoBackupCheck"),
                         settings.backupAuto != 0, this);
    m_onceDay = Check(QStringLiteral("自動バックアップを１日１回とする"), QStringLiteral("onceDayCheck"),
                      settings.backupOnceDay != 0, this);
    m_weekday = Check(QStringLiteral("曜日別のバックアップを行う"), QStringLiteral("weekdayCheck"),
                      settings.backupWeekday != 0, this);
    layout->addWidget(m_autoBackup);
    layout->addWidget(m_onceDay);
    layout->addWidget(m_weekday);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CDataFileDlg::OnOk);

    // The casts give the list one pointer type, which the loop needs to deduce it. m_weekday is
    // absent because no other control depends on it.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(m_autoBackup), static_cast<QAbstractButton*>(m_data.defaultRadio),
          static_cast<QAbstractButton*>(m_data.otherRadio),
          static_cast<QAbstractButton*>(m_backup.defaultRadio),
          static_cast<QAbstractButton*>(m_backup.otherRadio)})
        connect(b, &QAbstractButton::toggled, this, &CDataFileDlg::ApplyEnabling);
    connect(m_data.browse, &QPushButton::clicked, this, [this] { Browse(m_data.combo); });
    connect(m_backup.browse, &QPushButton::clicked, this, [this] { Browse(m_backup.combo); });
    connect(openData, &QPushButton::clicked, this, &CDataFileDlg::OpenDataFolder);
    connect(openBackup, &QPushButton::clicked, this, &CDataFileDlg::OpenBackupFolder);
    // The radios and boxes got their state before the connections existed, so no signal has set
    // the enabling yet.
    ApplyEnabling();
}

// The folder box and its browse button follow the "other folder" radio of their row, and once a
// day makes sense only with automatic backup on. Disabling changes no value: OnOk still stores the
// tick of m_onceDay and the text of a disabled combo.
void CDataFileDlg::ApplyEnabling()
{
    for (const FolderRow* row : {&m_data, &m_backup}) {
        row->combo->setEnabled(row->otherRadio->isChecked());
        row->browse->setEnabled(row->otherRadio->isChecked());
    }
    m_onceDay->setEnabled(m_autoBackup->isChecked());
}

// Serves both rows. It changes just the text of the combo; the history grows in OnOk, so folders
// picked and then cancelled leave no trace.
void CDataFileDlg::Browse(QComboBox* combo)
{
    const QString chosen = m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), combo->currentText());
    if (!chosen.isEmpty())
        combo->setEditText(ShownFolderText(QDir::toNativeSeparators(chosen)));
}

void CDataFileDlg::OpenDataFolder()
{
    // Comes before the folder is opened; OpenBackupFolder shows no such message.
    m_prompts.Message(Str::CloseBeforeFileWork, MsgIcon::Information);
    QString folder;
    if (m_data.defaultRadio->isChecked()) {
        folder = DefaultDataFolder();
        // mkpath also succeeds when the folder already exists, so this fails only if it cannot be
        // created.
        if (!QDir().mkpath(folder)) {
            m_prompts.Message(Str::CannotOpenFolder, MsgIcon::Warning);
            return;
        }
    } else {
        folder = m_data.combo->currentText().trimmed();
        // An empty box opens nothing and shows no message. Without this test it would be reported
        // as an invalid folder name, because an empty path is not a directory.
        if (folder.isEmpty())
            return;
        if (!QFileInfo(folder).isDir()) {
            m_prompts.Message(Str::FolderNameInvalid, MsgIcon::Warning);
            m_data.combo->setFocus();
            return;
        }
    }
    // File managers differ in how a file is selected; opening the folder shows the data file in it.
    if (!m_prompts.OpenUrl(QUrl::fromLocalFile(folder)))
        m_prompts.Message(Str::CannotOpenFolder, MsgIcon::Warning);
}

// The default choice leads to the same folder as the default for the data, created if needed.
// Otherwise the typed folder must already exist.
void CDataFileDlg::OpenBackupFolder()
{
    QString folder;
    if (m_backup.defaultRadio->isChecked()) {
        folder = DefaultDataFolder();
        if (!QDir().mkpath(folder)) {
            m_prompts.Message(Str::CannotOpenFolder, MsgIcon::Warning);
            return;
        }
    } else {
        folder = m_backup.combo->currentText().trimmed();
        if (folder.isEmpty())
            return;
        if (!QFileInfo(folder).isDir()) {
            m_prompts.Message(Str::FolderNameInvalid, MsgIcon::Warning);
            m_backup.combo->setFocus();
            return;
        }
    }
    if (!m_prompts.OpenUrl(QUrl::fromLocalFile(folder)))
        m_prompts.Message(Str::CannotOpenFolder, MsgIcon::Warning);
}

// Cleans the typed folder into *folder and returns false, with a message, when it cannot be used.
// The check applies only while the "other folder" radio is checked; under the default choice the
// text is still handed over, even if it is empty or names a folder that is gone.
bool CDataFileDlg::TakeFolder(const FolderRow& row, QString* folder)
{
    *folder = CleanFolderText(row.combo->currentText());
    if (row.otherRadio->isChecked()) {
        // Empty is tested first, since it would also fail isDir() and get the less fitting
        // message.
        const int problem = folder->isEmpty()             ? int(Str::EnterFolderName)
                            : !QFileInfo(*folder).isDir() ? int(Str::FolderNameInvalid)
                                                          : 0;
        if (problem) {
            m_prompts.Message(problem, MsgIcon::Warning);
            row.combo->setFocus();
            return false;
        }
    }
    // Reached only on success, so a refused text stays as typed for the user to correct.
    row.combo->setEditText(ShownFolderText(*folder));
    return true;
}

// Both folders must pass before the first setting is written, so a bad backup folder cannot leave
// the copy half changed. The || stops at the first failure, which keeps it to one message per
// click.
void CDataFileDlg::OnOk()
{
    QString dataFolder, backupFolder;
    if (!TakeFolder(m_data, &dataFolder) || !TakeFolder(m_backup, &backupFolder))
        return;
    m_settings.backupAuto = m_autoBackup->isChecked();
    m_settings.backupOnceDay = m_onceDay->isChecked();
    m_settings.backupWeekday = m_weekday->isChecked();
    m_settings.fileLocationDefault = m_data.defaultRadio->isChecked();
    m_settings.backupLocationDefault = m_backup.defaultRadio->isChecked();
    m_settings.fileLocation = dataFolder;
    m_settings.backupLocation = backupFolder;
    // Both texts go to their histories on every accepted OK, whichever radio is checked.
    PushFolderHistory(m_settings.fileLocationHist, dataFolder);
    PushFolderHistory(m_settings.backupLocationHist, backupFolder);
    accept();
}

// Returns true when the caller has to act on the data location: after any OK in startup mode,
// otherwise only if the location was changed. Cancelling returns false and leaves the settings
// untouched. Other changes, such as a new backup folder, are stored but still give false.
bool ShowDataSettings(IUserPrompts& prompts, CAppSettings& settings, bool startupMode, QWidget* parent)
{
    CDataFileDlg dialog(prompts, settings, parent);
    if (prompts.Run(dialog) != QDialog::Accepted)
        return false;
    // Must be worked out before the assignment below, after which both sides would be equal. The
    // folder text counts even under the default choice: changing it from /a to /b gives true
    // although the default radio stays checked.
    const bool locationChanged = dialog.Settings().fileLocationDefault != settings.fileLocationDefault ||
                                 dialog.Settings().fileLocation != settings.fileLocation;
    settings = dialog.Settings();
    return startupMode || locationChanged;
}
