/*
 * Asks for the folder to merge from and whether merged entries are removed there, and hands both
 * back through getters. The constructor fills the widgets from the caller's values, Browse
 * rewrites the combo's text, and OnStart checks that text, stores the results and accepts. A
 * folder that fails the check keeps the dialog open with the members unchanged.
 */
#include "app/CMergeDlg.h"

#include "app/DialogHelpers.h"
#include "app/FolderHistory.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CMergeDlg::CMergeDlg(IUserPrompts& prompts, const QString& folder, const std::array<QString, 5>& history,
                     bool deleteFromSource, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_history(history), m_delete(deleteFromSource)
{
    setObjectName(QStringLiteral("mergeDialog"));
    setWindowTitle(QStringLiteral("日記データのマージ"));
    auto* layout = new QVBoxLayout(this);

    auto* label = new QLabel(QStringLiteral("マージする日記データが格納されているフォルダ(&F)"), this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("folderCombo"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(360);
    // Empty history slots are skipped. The edit text is set after this loop because adding the
    // first item to an empty combo box makes it current and overwrites the text.
    for (const QString& entry : history)
        if (!entry.isEmpty())
            m_combo->addItem(ShownFolderText(entry));
    m_combo->setEditText(ShownFolderText(folder));
    label->setBuddy(m_combo);
    QPushButton* browse = NamedButton(QStringLiteral("参照"), QStringLiteral("browseButton"), this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addWidget(m_combo, 1);
    row->addWidget(browse);
    layout->addLayout(row);

    m_deleteCheck = new QCheckBox(QStringLiteral("マージした日記、添付ファイルはマージ元から削除する"), this);
    m_deleteCheck->setObjectName(QStringLiteral("deleteSourceCheck"));
    m_deleteCheck->setChecked(deleteFromSource);
    layout->addWidget(m_deleteCheck);

    QPushButton* start =
        AddAcceptCancelRow(this, layout, QStringLiteral("開始"), QStringLiteral("startButton"));

    connect(start, &QPushButton::clicked, this, &CMergeDlg::OnStart);
    connect(browse, &QPushButton::clicked, this, &CMergeDlg::Browse);
    m_combo->setFocus();
}

void CMergeDlg::Browse()
{
    const QString chosen =
        m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), m_combo->currentText().trimmed());
    if (!chosen.isEmpty())
        m_combo->setEditText(ShownFolderText(QDir::toNativeSeparators(chosen)));
}

void CMergeDlg::OnStart()
{
    const QString folder = CleanFolderText(m_combo->currentText());
    // FolderProblem gives 0 for an acceptable folder, otherwise the number of the message to show.
    if (const int problem = FolderProblem(folder)) {
        m_prompts.Message(problem, MsgIcon::Warning);
        m_combo->setFocus();
        return;
    }
    m_combo->setEditText(ShownFolderText(folder));
    m_folder = folder;
    m_delete = m_deleteCheck->isChecked();
    // Works on the dialog's own copy of the history, so the caller's array stays as it was unless
    // it takes History() back.
    PushFolderHistory(m_history, folder);
    accept();
}
