/*
 * Collects and checks the choices for an export, without writing any file itself. The constructor
 * builds the controls, ApplyEnabling greys those that do not apply, and Browse fills the folder
 * edit from a chooser. OnStart checks the folder first and the period second; when both pass it
 * fills m_folder and m_options together and accepts. The caller reads them through Folder() and
 * Options() afterwards.
 */
#include "app/CExportDlg.h"

#include "app/DialogHelpers.h"
#include "app/ExportPeriod.h"
#include "app/FolderHistory.h"
#include "app/UserPrompts.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Object names in the index order of m_dates: the start date at 0 to 2, the end date at 3 to 5.
const char* const kDateNames[6] = {"startYearEdit", "startMonthEdit", "startDayEdit",
                                   "endYearEdit",   "endMonthEdit",   "endDayEdit"};
} // namespace

CExportDlg::CExportDlg(IUserPrompts& prompts, const QString& folder, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("日記データのエクスポート"));
    auto* layout = new QVBoxLayout(this);

    QPushButton* browse = nullptr;
    m_folderEdit =
        AddFolderRow(this, layout, QStringLiteral("エクスポート先のフォルダ(&F)"), folder, &browse);

    auto* what = new QGroupBox(QStringLiteral("エクスポート対象"), this);
    auto* whatLayout = new QHBoxLayout(what);
    m_entries = new QCheckBox(QStringLiteral("日記本文"), what);
    m_entries->setObjectName(QStringLiteral("entriesCheck"));
    m_entries->setChecked(true);
    m_attachments = new QCheckBox(QStringLiteral("添付ファイル"), what);
    m_attachments->setObjectName(QStringLiteral("attachmentsCheck"));
    m_attachments->setChecked(true);
    whatLayout->addWidget(m_entries);
    whatLayout->addWidget(m_attachments);
    whatLayout->addStretch();
    layout->addWidget(what);

    auto* form = new QGroupBox(QStringLiteral("本文テキストの形式"), this);
    auto* formLayout = new QHBoxLayout(form);
    m_shiftJis = new QRadioButton(QStringLiteral("マルチバイト(Shift-JIS)"), form);
    m_shiftJis->setObjectName(QStringLiteral("shiftJisRadio"));
    // With the rich text button disabled and hidden, one of the two visible buttons stays checked,
    // so OnStart can read "not UTF-16" as Shift-JIS.
    m_shiftJis->setChecked(true);
    m_utf16 = new QRadioButton(QStringLiteral("UNICODE(UTF-16)"), form);
    m_utf16->setObjectName(QStringLiteral("utf16Radio"));
    // Rich text is not offered as an export form; the choice stays hidden.
    auto* rich = new QRadioButton(QStringLiteral("リッチテキスト"), form);
    rich->setObjectName(QStringLiteral("richTextRadio"));
    rich->setEnabled(false);
    rich->hide();
    formLayout->addWidget(m_shiftJis);
    formLayout->addWidget(m_utf16);
    formLayout->addStretch();
    layout->addWidget(form);

    auto* period = new QGroupBox(QStringLiteral("期間"), this);
    auto* periodLayout = new QVBoxLayout(period);
    m_period = new QCheckBox(QStringLiteral("期間の指定"), period);
    m_period->setObjectName(QStringLiteral("periodCheck"));
    periodLayout->addWidget(m_period);
    auto* row = new QHBoxLayout;
    const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(period);
        edit->setObjectName(QString::fromLatin1(kDateNames[i]));
        // Indexes 0 and 3 are the years, which get four digits; the others get two.
        const bool year = i % 3 == 0;
        edit->setMaxLength(year ? 4 : 2);
        edit->setFixedWidth(year ? 48 : 32);
        // The validator limits typing but lets an edit stay empty, and it knows no calendar: 99
        // passes as a month. Judging the date is left to CheckExportPeriod.
        edit->setValidator(new QIntValidator(0, year ? 9999 : 99, edit));
        SetLatinOnlyInput(edit, LatinInput::Digits);
        m_dates[size_t(i)] = edit;
        row->addWidget(edit);
        row->addWidget(new QLabel(units[i % 3], period));
        if (i == 2)
            row->addWidget(new QLabel(QStringLiteral("～"), period));
    }
    row->addStretch();
    periodLayout->addLayout(row);
    layout->addWidget(period);

    QPushButton* start =
        AddAcceptCancelRow(this, layout, QStringLiteral("開始"), QStringLiteral("startButton"));

    connect(start, &QPushButton::clicked, this, &CExportDlg::OnStart);
    connect(browse, &QPushButton::clicked, this, &CExportDlg::Browse);
    connect(m_period, &QCheckBox::toggled, this, &CExportDlg::ApplyEnabling);
    connect(m_entries, &QCheckBox::toggled, this, &CExportDlg::ApplyEnabling);
    // The checks set above came before the connections, so the starting state has to be applied by
    // hand: the date edits begin disabled.
    ApplyEnabling();
    m_folderEdit->setFocus();
}

void CExportDlg::ApplyEnabling()
{
    for (QLineEdit* edit : m_dates)
        edit->setEnabled(m_period->isChecked());
    m_shiftJis->setEnabled(m_entries->isChecked());
    m_utf16->setEnabled(m_entries->isChecked());
}

void CExportDlg::Browse()
{
    const QString chosen =
        m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), m_folderEdit->text().trimmed());
    // An empty answer means no folder was chosen; the typed text then stays.
    if (!chosen.isEmpty())
        m_folderEdit->setText(ShownFolderText(QDir::toNativeSeparators(chosen)));
}

void CExportDlg::OnStart()
{
    const QString folder = CleanFolderText(m_folderEdit->text());
    // FolderProblem returns 0 for a usable folder, otherwise the id of the message to show. The
    // dialog stays open with the focus on the folder.
    if (const int problem = FolderProblem(folder)) {
        m_prompts.Message(problem, MsgIcon::Warning);
        m_folderEdit->setFocus();
        return;
    }
    // Without a period this default-constructed result supplies the keys, so dates left in the
    // disabled edits have no effect.
    ExportPeriodResult period;
    if (m_period->isChecked()) {
        std::array<QString, 6> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = m_dates[i]->text();
        period = CheckExportPeriod(texts);
        if (period.messageId) {
            m_prompts.Message(period.messageId, MsgIcon::Warning);
            // The field is an index into m_dates, in the order the texts were passed: 4 is the end
            // month. Its text is selected so that typing replaces it.
            QLineEdit* edit = m_dates[size_t(period.field)];
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    // Nothing is stored before this point, so a refused start leaves m_folder and m_options as
    // they were.
    m_folder = folder;
    m_options.entries = m_entries->isChecked();
    m_options.attachments = m_attachments->isChecked();
    m_options.fromKey = period.fromKey;
    m_options.toKey = period.toKey;
    m_options.encoding = m_utf16->isChecked() ? TextEncoding::Utf16 : TextEncoding::ShiftJis;
    accept();
}
