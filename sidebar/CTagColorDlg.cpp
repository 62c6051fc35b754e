/*
 * Lets the user pick a note's two colours, one of two blink kinds and an optional start and end
 * date for the blinking. Picked colours are written to the dialog's copy of the note at once,
 * whereas blink kind and dates live in the widgets and are read out by Note(). Every change of a
 * tick box runs UpdateControls(), which sets what is enabled and refreshes the sample. accept()
 * checks the dates before closing, so Note() is meant to be read after the dialog was accepted.
 */
#include "sidebar/CTagColorDlg.h"

#include "platform/InputMode.h"
#include "res/MarluneStrings.h"
#include "sidebar/CBlinkSample.h"
#include "sidebar/SidebarLook.h"
#include "sidebar/TagLogic.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Object names in the order of m_fields: indices 0 to 2 are the start date, 3 to 5 the end date.
// The loops and index tests below rely on this order.
const char* const kFieldNames[6] = {"fromYear", "fromMonth", "fromDay", "toYear", "toMonth", "toDay"};

// Gives an empty text for a date that is switched off or a part that is 0, so an unset 0/0/0 date
// shows as blank fields.
QString Number(int value, bool on)
{
    return on && value > 0 ? QString::number(value) : QString();
}
} // namespace

CTagColorDlg::CTagColorDlg(const StickyNote& note, std::function<QColor(const QColor&)> pickColour,
                           QWidget* parent)
    : QDialog(parent), m_note(note), m_pick(std::move(pickColour))
{
    setObjectName(QStringLiteral("tagColourDialog"));
    setWindowTitle(QStringLiteral("色の設定"));
    showMessage = [this](int id) { QMessageBox::warning(this, windowTitle(), MarluneString(id)); };

    m_sample = new CBlinkSample(this);
    m_sample->SetText(note.text.isEmpty() ? MarluneString(Str::ColourSample) : note.text);
    auto* textButton = new QPushButton(QStringLiteral("文字色"), this);
    textButton->setObjectName(QStringLiteral("textColourButton"));
    auto* backButton = new QPushButton(QStringLiteral("背景色"), this);
    backButton->setObjectName(QStringLiteral("backColourButton"));

    auto* blinkGroup = new QGroupBox(QStringLiteral("点滅設定"), this);
    m_blinkText = new QCheckBox(QStringLiteral("文字を点滅させる"), blinkGroup);
    m_blinkText->setObjectName(QStringLiteral("blinkText"));
    m_blinkBoth = new QCheckBox(QStringLiteral("文字と背景を点滅させる"), blinkGroup);
    m_blinkBoth->setObjectName(QStringLiteral("blinkBoth"));
    // The stored kind is 0 for none, 1 for text and 2 for text and background. The ticks are set
    // before the signals are connected, so no handler runs on a half-built dialog.
    m_blinkText->setChecked(note.blink == 1);
    m_blinkBoth->setChecked(note.blink == 2);
    m_periodToggle = new QPushButton(blinkGroup);
    m_periodToggle->setObjectName(QStringLiteral("periodToggle"));

    m_period = new QGroupBox(blinkGroup);
    m_period->setObjectName(QStringLiteral("period"));
    m_period->setFlat(true);
    m_fromOn = new QCheckBox(QStringLiteral("開始日"), m_period);
    m_fromOn->setObjectName(QStringLiteral("fromOn"));
    m_toOn = new QCheckBox(QStringLiteral("終了日"), m_period);
    m_toOn->setObjectName(QStringLiteral("toOn"));
    m_fromOn->setChecked(note.startEnabled);
    m_toOn->setChecked(note.endEnabled);
    const int values[6] = {note.start.year, note.start.month, note.start.day,
                           note.end.year,   note.end.month,   note.end.day};
    auto* periodGrid = new QGridLayout(m_period);
    for (int i = 0; i < 6; ++i) {
        auto* edit = new QLineEdit(Number(values[i], i < 3 ? note.startEnabled : note.endEnabled), m_period);
        edit->setObjectName(QLatin1String(kFieldNames[i]));
        // Each date starts with its year, so indices 0 and 3 get four digits and the others two.
        const bool year = i % 3 == 0;
        edit->setMaxLength(year ? 4 : 2);
        edit->setValidator(new QIntValidator(0, year ? 9999 : 99, edit));
        edit->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * (year ? 6 : 4));
        SetLatinOnlyInput(edit, LatinInput::Digits);
        m_fields[i] = edit;
    }
    // Row 0 takes fields 0, 1 and 2 for the start, row 1 takes 3, 4 and 5 for the end.
    for (int row = 0; row < 2; ++row) {
        periodGrid->addWidget(row == 0 ? m_fromOn : m_toOn, row, 0);
        periodGrid->addWidget(m_fields[row * 3], row, 1);
        periodGrid->addWidget(new QLabel(QStringLiteral("年"), m_period), row, 2);
        periodGrid->addWidget(m_fields[row * 3 + 1], row, 3);
        periodGrid->addWidget(new QLabel(QStringLiteral("月"), m_period), row, 4);
        periodGrid->addWidget(m_fields[row * 3 + 2], row, 5);
        periodGrid->addWidget(new QLabel(QStringLiteral("日"), m_period), row, 6);
    }

    auto* blinkLayout = new QGridLayout(blinkGroup);
    blinkLayout->addWidget(m_blinkText, 0, 0);
    blinkLayout->addWidget(m_periodToggle, 0, 1, Qt::AlignRight);
    blinkLayout->addWidget(m_blinkBoth, 1, 0, 1, 2);
    blinkLayout->addWidget(m_period, 2, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(MarluneString(Str::CancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &CTagColorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QGridLayout;
    top->addWidget(m_sample, 0, 0, 2, 1);
    top->addWidget(textButton, 0, 1);
    top->addWidget(backButton, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the dialog grows and shrinks with the period
    layout->addLayout(top);
    layout->addWidget(blinkGroup);
    layout->addWidget(buttons);

    // `target` points at a colour in m_note. A cancelled dialog, or no callback at all, yields an
    // invalid colour, which leaves the old one in place.
    auto pick = [this](uint32_t* target) {
        const QColor c = m_pick ? m_pick(sidebar::FromColorRef(*target)) : QColor();
        if (c.isValid())
            *target = sidebar::ToColorRef(c);
        UpdateSample();
    };
    connect(textButton, &QPushButton::clicked, this, [this, pick] { pick(&m_note.textColour); });
    connect(backButton, &QPushButton::clicked, this, [this, pick] { pick(&m_note.background); });
    // The two kinds exclude each other; neither ticked means no blinking.
    connect(m_blinkText, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_blinkBoth->setChecked(false);
        UpdateControls();
    });
    connect(m_blinkBoth, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_blinkText->setChecked(false);
        UpdateControls();
    });
    connect(m_fromOn, &QCheckBox::toggled, this, &CTagColorDlg::UpdateControls);
    connect(m_toOn, &QCheckBox::toggled, this, &CTagColorDlg::UpdateControls);
    // isHidden() reports the section's own state; isVisible() would also be false while the dialog
    // itself is not yet shown.
    connect(m_periodToggle, &QPushButton::clicked, this, [this] { ShowPeriod(m_period->isHidden()); });

    // A note that already has a date opens with the period unfolded. UpdateControls() must be
    // called here because the initial ticks were set before any connection existed.
    ShowPeriod(note.startEnabled || note.endEnabled);
    UpdateControls();
}

void CTagColorDlg::SetBlinkSource(std::function<bool()> phase)
{
    m_sample->SetBlinkSource(std::move(phase));
}

bool CTagColorDlg::PeriodShown() const
{
    return !m_period->isHidden();
}

// Folds or unfolds the dates and changes the toggle's caption to match. Folding does not clear the
// dates or their ticks, so they still count in accept() and Note().
void CTagColorDlg::ShowPeriod(bool shown)
{
    m_period->setVisible(shown);
    m_periodToggle->setText(MarluneString(shown ? 265 : 266));
    if (layout()) { // the dialog grows or shrinks now, not at the next event
        QWidget* group = m_period->parentWidget();
        // The inner layout is invalidated before the outer one, so that activate() works with the
        // group's new size and not a cached one.
        group->layout()->invalidate();
        group->updateGeometry();
        layout()->invalidate();
        layout()->activate();
    }
}

// Without a blink kind the whole period is disabled. With one, each date field follows its own
// tick: field 4, the end month, is enabled by m_toOn. Disabled fields keep their text, so ticking
// again brings the dates back.
void CTagColorDlg::UpdateControls()
{
    const bool kind = m_blinkText->isChecked() || m_blinkBoth->isChecked();
    m_periodToggle->setEnabled(kind);
    m_fromOn->setEnabled(kind);
    m_toOn->setEnabled(kind);
    for (int i = 0; i < 6; ++i)
        m_fields[i]->setEnabled(kind && (i < 3 ? m_fromOn : m_toOn)->isChecked());
    UpdateSample();
}

void CTagColorDlg::UpdateSample()
{
    const int kind = m_blinkBoth->isChecked() ? 2 : m_blinkText->isChecked() ? 1 : 0;
    m_sample->SetLook(sidebar::FromColorRef(m_note.textColour), sidebar::FromColorRef(m_note.background),
                      kind);
}

// The period is checked only when a blink kind is ticked; otherwise Note() drops both dates and
// their content does not matter.
void CTagColorDlg::accept()
{
    if (m_blinkText->isChecked() || m_blinkBoth->isChecked()) {
        tag::PeriodInput in;
        in.fromOn = m_fromOn->isChecked();
        in.fromYear = m_fields[0]->text();
        in.fromMonth = m_fields[1]->text();
        in.fromDay = m_fields[2]->text();
        in.toOn = m_toOn->isChecked();
        in.toYear = m_fields[3]->text();
        in.toMonth = m_fields[4]->text();
        in.toDay = m_fields[5]->text();
        // A message of 0 means no fault. The section is unfolded first, because a field in a
        // folded section could not be seen or take the focus. fault.field indexes m_fields
        // directly, so tag::CheckPeriod must number the fields in the same order.
        if (const tag::PeriodFault fault = tag::CheckPeriod(in); fault.message) {
            ShowPeriod(true);
            showMessage(fault.message);
            m_fields[fault.field]->setFocus();
            m_fields[fault.field]->selectAll();
            return;
        }
    }
    QDialog::accept();
}

// Builds the result from m_note and the widgets without changing either; text, font and the other
// values pass through as they came. With kind 1 and only a start of 2024/4/1 ticked, the result
// has that start enabled and an end of 0/0/0. With no kind ticked, both dates are switched off and
// cleared.
StickyNote CTagColorDlg::Note() const
{
    StickyNote n = m_note;
    n.blink = m_blinkBoth->isChecked() ? 2 : m_blinkText->isChecked() ? 1 : 0;
    // `first` is the index of the date's year, 0 for the start and 3 for the end; month and day
    // follow it.
    auto date = [this](int first) {
        return DiaryDate{m_fields[first]->text().toInt(), m_fields[first + 1]->text().toInt(),
                         m_fields[first + 2]->text().toInt()};
    };
    n.startEnabled = n.blink != 0 && m_fromOn->isChecked();
    n.start = n.startEnabled ? date(0) : DiaryDate{0, 0, 0};
    n.endEnabled = n.blink != 0 && m_toOn->isChecked();
    n.end = n.endEnabled ? date(3) : DiaryDate{0, 0, 0};
    return n;
}
