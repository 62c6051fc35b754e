/*
 * Gathers the choices for a book in one form and turns them into plain values only when the start
 * button is pressed. The constructor builds the widgets and sets the starting choices, and
 * ApplyEnabling greys out what the current choices do not use. Browse does no more than fill the
 * target edit, so a picked path and a typed one reach OnStart in the same way. OnStart checks the
 * target and the period, then fills m_options, m_html and m_target just before accept(), so a
 * caller reads them after the dialog was accepted.
 */
#include "app/CBookDlg.h"

#include "app/DialogHelpers.h"
#include "app/ExportPeriod.h"
#include "app/UserPrompts.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Start date first, then end date, each as year, month, day. m_dates has the same order, and so do
// the texts OnStart passes to CheckExportPeriod, whose field number is used as an index into
// m_dates.
const char* const kDateNames[6] = {"startYearEdit", "startMonthEdit", "startDayEdit",
                                   "endYearEdit",   "endMonthEdit",   "endDayEdit"};
} // namespace

CBookDlg::CBookDlg(IUserPrompts& prompts, int year, QWidget* parent) : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("bookDialog"));
    setWindowTitle(QStringLiteral("本にする"));
    auto* layout = new QVBoxLayout(this);

    auto* period = new QGroupBox(QStringLiteral("期間"), this);
    auto* periodLayout = new QVBoxLayout(period);
    m_period = new QCheckBox(QStringLiteral("期間の指定(&D)"), period);
    m_period->setObjectName(QStringLiteral("periodCheck"));
    m_period->setChecked(true);
    periodLayout->addWidget(m_period);
    auto* row = new QHBoxLayout;
    const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(period);
        edit->setObjectName(QString::fromLatin1(kDateNames[i]));
        // The remainder picks the date part: 0 and 3 are years, while i = 4 gives 1, the end
        // month, with two characters, the narrow width and the label from units[1].
        const bool isYear = i % 3 == 0;
        edit->setMaxLength(isYear ? 4 : 2);
        edit->setFixedWidth(isYear ? 48 : 32);
        // Limits typing to numbers of the right length and no more: a month of 13 still fits 0 to
        // 99. The dates as such are left to CheckExportPeriod in OnStart. The edit owns its
        // validator and deletes it.
        edit->setValidator(new QIntValidator(0, isYear ? 9999 : 99, edit));
        SetLatinOnlyInput(edit, LatinInput::Digits);
        // Both years get the same value, while the month and day boxes start empty.
        if (isYear)
            edit->setText(QString::number(year)); // the whole of this year
        m_dates[size_t(i)] = edit;
        row->addWidget(edit);
        row->addWidget(new QLabel(units[i % 3], period));
        // Index 2 is the start day, so the range mark stands between the two dates.
        if (i == 2)
            row->addWidget(new QLabel(QStringLiteral("～"), period));
    }
    row->addStretch();
    periodLayout->addLayout(row);
    layout->addWidget(period);

    auto* form = new QGroupBox(QStringLiteral("形式"), this);
    auto* formLayout = new QVBoxLayout(form);
    m_pdf = new QRadioButton(QStringLiteral("PDFの本(&P)"), form);
    m_pdf->setObjectName(QStringLiteral("pdfRadio"));
    // The two form radios share the group box as parent, which makes them exclude each other; the
    // picture radios have another parent and form their own set.
    m_pdf->setChecked(true);
    m_web = new QRadioButton(QStringLiteral("ウェブページのフォルダ(&W)"), form);
    m_web->setObjectName(QStringLiteral("htmlRadio"));
    formLayout->addWidget(m_pdf);
    formLayout->addWidget(m_web);
    auto* targetRow = new QHBoxLayout;
    auto* targetLabel = new QLabel(QStringLiteral("書き出し先(&F)"), form);
    m_targetEdit = new QLineEdit(form);
    m_targetEdit->setObjectName(QStringLiteral("targetEdit"));
    m_targetEdit->setMinimumWidth(320);
    // Without the buddy, the label's &F shortcut would not move the focus to the edit.
    targetLabel->setBuddy(m_targetEdit);
    QPushButton* browse = NamedButton(QStringLiteral("参照(&R)..."), QStringLiteral("browseButton"), form);
    targetRow->addWidget(targetLabel);
    targetRow->addWidget(m_targetEdit, 1);
    targetRow->addWidget(browse);
    formLayout->addLayout(targetRow);
    layout->addWidget(form);

    auto* look = new QGroupBox(QStringLiteral("内容"), this);
    auto* lookLayout = new QFormLayout(look);
    m_paper = new QComboBox(look);
    m_paper->setObjectName(QStringLiteral("paperCombo"));
    // The order is fixed: OnStart casts the index of the chosen item straight to book::Paper, so a
    // new size must take the same position here and in that enum.
    m_paper->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5")});
    lookLayout->addRow(QStringLiteral("用紙サイズ(&S)"), m_paper);
    auto* pictures = new QHBoxLayout;
    const QString pictureTexts[3] = {QStringLiteral("なし(&N)"), QStringLiteral("小さく(&T)"),
                                     QStringLiteral("ページ幅(&L)")};
    const char* const pictureNames[3] = {"noPicturesRadio", "thumbPicturesRadio", "fullPicturesRadio"};
    for (size_t i = 0; i < 3; ++i) {
        // The index carries the meaning when OnStart reads the choice: 0 is no pictures, 1 small
        // ones, 2 page width.
        m_pictures[i] = new QRadioButton(pictureTexts[i], look);
        m_pictures[i]->setObjectName(QString::fromLatin1(pictureNames[i]));
        pictures->addWidget(m_pictures[i]);
    }
    m_pictures[1]->setChecked(true);
    pictures->addStretch();
    lookLayout->addRow(QStringLiteral("写真"), pictures);
    m_notes = new QCheckBox(QStringLiteral("月と年のノートを含める(&O)"), look);
    m_notes->setObjectName(QStringLiteral("notesCheck"));
    m_notes->setChecked(true);
    lookLayout->addRow(QString(), m_notes);
    m_title = new QLineEdit(look);
    m_title->setObjectName(QStringLiteral("titleEdit"));
    // A year of 2024 gives "2024年の日記". Browse also uses this title as the name of the web page
    // folder.
    m_title->setText(QStringLiteral("%1年の日記").arg(year));
    lookLayout->addRow(QStringLiteral("表紙の題名(&I)"), m_title);
    layout->addWidget(look);

    QPushButton* start =
        AddAcceptCancelRow(this, layout, QStringLiteral("作成"), QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, &CBookDlg::OnStart);
    connect(browse, &QPushButton::clicked, this, &CBookDlg::Browse);
    connect(m_period, &QCheckBox::toggled, this, &CBookDlg::ApplyEnabling);
    // Watching one radio is enough, since choosing the web form unchecks m_pdf and so emits its
    // toggled signal too.
    connect(m_pdf, &QRadioButton::toggled, this, &CBookDlg::ApplyEnabling);
    // The boxes were checked before the signals were connected, so the first state has to be
    // applied by hand.
    ApplyEnabling();
    m_targetEdit->setFocus();
}

// Disabled boxes keep their contents, so unticking the period and ticking it again brings the
// typed dates back. OnStart ignores the date texts while the box is unticked.
void CBookDlg::ApplyEnabling()
{
    for (QLineEdit* edit : m_dates)
        edit->setEnabled(m_period->isChecked());
    m_paper->setEnabled(m_pdf->isChecked()); // web pages have no paper
}

// Asks for a file or a folder depending on the chosen form. Cancelling leaves the target edit as
// it was.
void CBookDlg::Browse()
{
    if (m_pdf->isChecked()) {
        QFileDialog dialog(this, QStringLiteral("PDFの本の保存先"), m_targetEdit->text().trimmed());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
        // A name entered without an extension gets one: "diary" comes back as "diary.pdf".
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked once, when the book is made
        if (m_prompts.Run(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            m_targetEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
        return;
    }
    // The book is a new folder inside the one chosen.
    const QString chosen =
        m_prompts.ChooseFolder(MarluneString(Str::SelectFolder), m_targetEdit->text().trimmed());
    // With the title "2024年の日記" and the chosen folder /home/u/books, the target becomes
    // /home/u/books/2024年の日記. A blank title falls back to "日記", since an empty name would point at
    // the chosen folder itself.
    if (!chosen.isEmpty())
        m_targetEdit->setText(QDir::toNativeSeparators(QDir(chosen).filePath(
            m_title->text().trimmed().isEmpty() ? QStringLiteral("日記") : m_title->text().trimmed())));
}

// Each failed check shows its message, puts the focus on the edit concerned and returns with the
// dialog still open. The result members are written after both checks, so a refused attempt
// changes none of them.
void CBookDlg::OnStart()
{
    const QString target = m_targetEdit->text().trimmed();
    if (target.isEmpty()) {
        m_prompts.Message(Str::BookNoTarget, MsgIcon::Warning);
        m_targetEdit->setFocus();
        return;
    }
    // Keeps its default keys when the period box is unticked, and those go into the options
    // unchanged.
    ExportPeriodResult period;
    if (m_period->isChecked()) {
        std::array<QString, 6> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = m_dates[i]->text();
        period = CheckExportPeriod(texts);
        // A non-zero messageId means the dates were refused, and field tells which box to correct.
        // Selecting its text lets the next key typed replace it.
        if (period.messageId) {
            m_prompts.Message(period.messageId, MsgIcon::Warning);
            QLineEdit* edit = m_dates[size_t(period.field)];
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    m_html = m_web->isChecked();
    // The edit shows native separators, while Qt paths use "/". On Windows "C:\books\a.pdf" is
    // stored as "C:/books/a.pdf".
    m_target = QDir::fromNativeSeparators(target);
    m_options.fromKey = period.fromKey;
    m_options.toKey = period.toKey;
    m_options.paper = book::Paper(m_paper->currentIndex());
    // The middle radio needs no test: small pictures are what remains when neither of the other
    // two is checked.
    m_options.pictures = m_pictures[0]->isChecked()   ? book::PictureSize::None
                         : m_pictures[2]->isChecked() ? book::PictureSize::Full
                                                      : book::PictureSize::Thumbs;
    m_options.notes = m_notes->isChecked();
    m_options.title = m_title->text().trimmed();
    accept();
}
