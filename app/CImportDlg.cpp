/*
 * Asks for a source folder and a text encoding and keeps both for the caller. The constructor
 * presets the controls from its arguments, Browse may replace the folder text, and OnStart copies
 * the controls into the members before accepting. Until then Folder() is empty and Encoding() is
 * Shift-JIS, whatever the controls show.
 */
#include "app/CImportDlg.h"

#include "app/DialogHelpers.h"
#include "app/FolderHistory.h"
#include "app/UserPrompts.h"
#include "app/WebSearch.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

CImportDlg::CImportDlg(IUserPrompts& prompts, const QString& folder, int textKind, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("日記データのインポート"));
    auto* layout = new QVBoxLayout(this);

    // Filled in by AddFolderRow through the pointer; it has to be set before the connect further
    // down.
    QPushButton* browse = nullptr;
    m_folderEdit = AddFolderRow(this, layout, QStringLiteral("インポート元のフォルダ(&F)"), folder, &browse);

    auto* form = new QGroupBox(QStringLiteral("本文テキストの形式"), this);
    auto* formLayout = new QHBoxLayout(form);
    // Radio buttons with the same parent exclude each other, so checking one is enough. A textKind
    // of 1 checks UTF-16, and any other value falls back to Shift-JIS.
    m_shiftJis = new QRadioButton(QStringLiteral("マルチバイト(Shift-JIS)"), form);
    m_shiftJis->setObjectName(QStringLiteral("shiftJisRadio"));
    auto* utf16 = new QRadioButton(QStringLiteral("UNICODE(UTF-16)"), form);
    utf16->setObjectName(QStringLiteral("utf16Radio"));
    (textKind == 1 ? utf16 : m_shiftJis)->setChecked(true);
    auto* rich = new QRadioButton(QStringLiteral("リッチテキスト"), form);
    rich->setObjectName(QStringLiteral("richTextRadio"));
    // Disabled, hidden and not put in the layout, so the user can pick only the other two. OnStart
    // relies on this: it tests Shift-JIS alone and takes everything else as UTF-16.
    rich->setEnabled(false);
    rich->hide();
    formLayout->addWidget(m_shiftJis);
    formLayout->addWidget(utf16);
    formLayout->addStretch();
    layout->addWidget(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* other = NamedButton(QStringLiteral("他のソフトのデータをインポート"),
                                     QStringLiteral("otherSoftwareButton"), this);
    buttons->addWidget(other);
    QPushButton* start =
        AddAcceptCancelRow(this, layout, QStringLiteral("開始"), QStringLiteral("startButton"), buttons);

    connect(start, &QPushButton::clicked, this, &CImportDlg::OnStart);
    connect(browse, &QPushButton::clicked, this, &CImportDlg::Browse);
    // The maker's page on taking in the data of other programs; the dialog stays open.
    connect(other, &QPushButton::clicked, this,
            [this] { m_prompts.OpenUrl(QUrl(CurrentWebAddresses().importHelp)); });
    m_folderEdit->setFocus();
}

void CImportDlg::Browse()
{
    // The current text goes along as the second argument. An empty result leaves the edit box
    // untouched.
    const QString chosen =
        m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), m_folderEdit->text().trimmed());
    if (!chosen.isEmpty())
        m_folderEdit->setText(ShownFolderText(QDir::toNativeSeparators(chosen)));
}

void CImportDlg::OnStart()
{
    // Both members are set before accept(), which ends the dialog, so the caller finds them ready.
    // An empty folder is accepted too.
    m_folder = m_folderEdit->text().trimmed();
    m_encoding = m_shiftJis->isChecked() ? TextEncoding::ShiftJis : TextEncoding::Utf16;
    accept();
}
