/*
 * Edits a copy of an entry's colours and previews them on a sample label. The two colour buttons
 * write straight into m_colours, while the background switch and the blink kind live in the check
 * boxes until Colours() merges them into the result. A new colour or background switch goes to
 * UpdateSample() directly; blinking reaches it through PollPhase(), which the timer calls once
 * SetBlinkSource() has supplied a phase.
 */
#include "diary/CColorSettingDlg.h"

#include "diary/IDiaryHost.h"
#include "res/MarluneStrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

CColorSettingDlg::CColorSettingDlg(const EntryColours& colours,
                                   std::function<QColor(const QColor&)> pickColour, QWidget* parent)
    : QDialog(parent), m_colours(colours), m_pick(std::move(pickColour)), m_phaseTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("colourDialog"));
    setWindowTitle(QStringLiteral("色の設定"));
    m_sample = new QLabel(MarluneString(Str::ColourSample), this);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(120, 30);
    // The sample's background is set as the Window colour of its palette, which a label does not
    // paint by itself.
    m_sample->setAutoFillBackground(true);
    auto* text = new QPushButton(QStringLiteral("文字色"), this);
    text->setObjectName(QStringLiteral("textColourButton"));
    m_background = new QPushButton(QStringLiteral("背景色"), this);
    m_background->setObjectName(QStringLiteral("backColourButton"));
    m_backgroundOn = new QCheckBox(QStringLiteral("背景色を設定する"), this);
    m_backgroundOn->setObjectName(QStringLiteral("backgroundOn"));
    m_blinkText = new QCheckBox(QStringLiteral("文字を点滅させる"), this);
    m_blinkText->setObjectName(QStringLiteral("blinkText"));
    m_blinkBoth = new QCheckBox(QStringLiteral("文字と背景を点滅させる"), this);
    m_blinkBoth->setObjectName(QStringLiteral("blinkBoth"));
    // The boxes are set before their signals are connected, so no slot runs on a half-built
    // dialog.
    m_backgroundOn->setChecked(colours.backgroundSet);
    m_blinkText->setChecked(colours.blink == 1);
    m_blinkBoth->setChecked(colours.blink == 2);
    m_background->setEnabled(colours.backgroundSet);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_sample, 0, 0, 1, 2);
    grid->addWidget(text, 1, 0);
    grid->addWidget(m_background, 1, 1);
    grid->addWidget(m_backgroundOn, 2, 0, 1, 2);
    grid->addWidget(m_blinkText, 3, 0, 1, 2);
    grid->addWidget(m_blinkBoth, 4, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(MarluneString(Str::CancelButton));
    grid->addWidget(buttons, 5, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The target points into m_colours, which lives as long as the dialog. A missing m_pick or a
    // cancelled choice gives an invalid colour and leaves the target as it was.
    auto pick = [this](uint32_t* target) {
        const QColor c = m_pick ? m_pick(ColorFromRef(*target)) : QColor();
        if (c.isValid())
            *target = RefFromColor(c);
        UpdateSample();
    };
    connect(text, &QPushButton::clicked, this, [this, pick] { pick(&m_colours.titleColour); });
    connect(m_background, &QPushButton::clicked, this, [this, pick] { pick(&m_colours.backgroundColour); });
    connect(m_backgroundOn, &QCheckBox::toggled, this, [this](bool on) {
        m_background->setEnabled(on);
        UpdateSample();
    });
    // The two blink kinds exclude each other; neither ticked means no blinking.
    connect(m_blinkText, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_blinkBoth->setChecked(false);
    });
    connect(m_blinkBoth, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_blinkText->setChecked(false);
    });
    // Unticking a box in the on phase brings the steady colours back at once, without waiting for
    // the timer.
    connect(m_blinkText, &QCheckBox::toggled, this, &CColorSettingDlg::PollPhase);
    connect(m_blinkBoth, &QCheckBox::toggled, this, &CColorSettingDlg::PollPhase);
    m_phaseTimer->setInterval(50);
    connect(m_phaseTimer, &QTimer::timeout, this, &CColorSettingDlg::PollPhase);
    UpdateSample();
}

void CColorSettingDlg::SetBlinkSource(std::function<bool()> phase)
{
    // The source is called about every 50 ms while a box is ticked, so whatever it refers to has
    // to outlive that use. An empty one stops the timer, and the poll below then ends a running on
    // phase.
    m_phaseSource = std::move(phase);
    if (m_phaseSource)
        m_phaseTimer->start();
    else
        m_phaseTimer->stop();
    PollPhase();
}

void CColorSettingDlg::PollPhase()
{
    const bool blinking = m_blinkText->isChecked() || m_blinkBoth->isChecked();
    // The order matters: calling an empty std::function throws, so the source is tested before it
    // is asked.
    const bool on = blinking && m_phaseSource && m_phaseSource();
    if (on == m_phase)
        return;
    m_phase = on;
    UpdateSample();
}

void CColorSettingDlg::UpdateSample()
{
    QColor text = ColorFromRef(m_colours.titleColour);
    // An unticked background shows as white, while the stored colour is kept for a later tick.
    QColor back = m_backgroundOn->isChecked() ? ColorFromRef(m_colours.backgroundColour) : QColor(Qt::white);
    // In the on phase blinking text takes the background's colour; blinking both swaps the two.
    if (m_phase && m_blinkText->isChecked())
        text = back;
    else if (m_phase && m_blinkBoth->isChecked())
        std::swap(text, back);
    // With red text on yellow, the on phase gives yellow on yellow when the text blinks, and
    // yellow text on red when both do.
    QPalette p = m_sample->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    m_sample->setPalette(p);
}

EntryColours CColorSettingDlg::Colours() const
{
    // Starting from the stored copy passes on the fields that have no control here, and the
    // background colour even while it is switched off.
    EntryColours c = m_colours;
    c.backgroundSet = m_backgroundOn->isChecked();
    c.blink = m_blinkBoth->isChecked() ? 2 : m_blinkText->isChecked() ? 1 : 0;
    return c;
}
