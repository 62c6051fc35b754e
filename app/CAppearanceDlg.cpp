/*
 * Lets the user edit the display settings and collects the result in the dialog's own copy of the
 * record. The constructor fills the controls from the settings and keeps the title defaults and
 * the body colour in members, since the buttons only show them. The colour handlers change these
 * members and call ShowColours to bring the buttons up to date; ApplyEnabling follows the check
 * boxes and radio buttons. OnOk checks the typed numbers first, then writes the controls and both
 * members into the copy and accepts.
 */
#include "app/CAppearanceDlg.h"

#include "app/DialogHelpers.h"
#include "app/UserPrompts.h"
#include "diary/CColorSettingDlg.h"
#include "diary/CTitleColorButton.h"
#include "diary/IDiaryHost.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

namespace
{
constexpr uint32_t kYellowBody = 0xE6FFFF;
constexpr uint32_t kBlueBody = 0xFFFFF5;
constexpr uint32_t kGreyBody = 0xF7F7F7;
constexpr int kMaxTransparency = 99;

// "本文の背景色設定": a box filled with the body background colour.
class CColourBox : public QAbstractButton
{
public:
    explicit CColourBox(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setText(QStringLiteral("本文の背景色設定"));
        setToolTip(text());
        setAccessibleName(text());
    }
    void SetColour(uint32_t colour)
    {
        m_colour = colour;
        update();
    }
    QSize sizeHint() const override { return {60, 22}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ColorFromRef(m_colour));
        p.setPen(QColor(128, 128, 128));
        // A one-pixel pen paints one pixel beyond the rectangle's width and height, so a box of 60
        // by 22 is drawn as 59 by 21 to keep its right and bottom edges visible.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (hasFocus())
            p.drawRect(r.adjusted(2, 2, -3, -3));
    }

private:
    uint32_t m_colour = 0;
};

// The transparency edit with its up-down: any number may be typed (OK checks it), the arrows step
// by 1 within 0 to 99.
class CTransparencySpin : public QSpinBox
{
public:
    explicit CTransparencySpin(QWidget* parent) : QSpinBox(parent)
    {
        // The range is wider than what is accepted, so that a typed 150 or -5 stays in the field
        // and OnOk can refuse it with a message; a range of 0 to 99 would not let such a number
        // stand. Three characters are enough for -99 and 999.
        setRange(-99, 999);
        lineEdit()->setMaxLength(3);
    }
    // Clamped to the accepted range, not to the wider one: from 150 one step down gives 99, and
    // from -5 one step up gives 0.
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, 0, kMaxTransparency)); }

protected:
    // Without this the arrows would follow the wider range: at 99 the up arrow would look usable
    // although stepBy can't go further.
    StepEnabled stepEnabled() const override
    {
        StepEnabled e = StepNone;
        if (value() > 0)
            e |= StepDownEnabled;
        if (value() < kMaxTransparency)
            e |= StepUpEnabled;
        return e;
    }
};

QCheckBox* Check(const QString& text, const char* name, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    // Set before the caller can connect a signal, so filling in a stored value triggers no handler
    // of the dialog.
    box->setChecked(checked);
    return box;
}

QRadioButton* Radio(const QString& text, const char* name, bool checked, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setChecked(checked);
    return radio;
}

// Empty or non-numeric text counts as 0.
int NumberIn(const QString& text)
{
    return text.trimmed().toInt();
}
} // namespace

// Schemes 2 (grey) and 3 (white) share a body colour; 0 and numbers outside 1 to 3 give yellow.
uint32_t CAppearanceDlg::SchemeBodyColour(int styleColour)
{
    switch (styleColour) {
    case 1:
        return kBlueBody;
    case 2:
    case 3:
        return kGreyBody;
    default:
        return kYellowBody;
    }
}

// m_settings is a copy, so the caller's record stays untouched whatever is changed here. The title
// defaults and the body colour are taken from the settings at once and live in their own members
// until OnOk puts them back.
CAppearanceDlg::CAppearanceDlg(IUserPrompts& prompts, const CAppSettings& settings, Hooks hooks,
                               QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_settings(settings),
      m_hooks(std::move(hooks)), m_titleDefaults{uint32_t(settings.titleColor32),
                                                 settings.titleBackcolSpec != 0,
                                                 uint32_t(settings.titleBackColor),
                                                 uint8_t(settings.titleBlink), true},
      m_bodyColour(uint32_t(settings.mainBackColor))
{
    setObjectName(QStringLiteral("appearanceDialog"));
    setWindowTitle(QStringLiteral("表示の設定"));
    const CAppSettings& s = settings;
    auto* layout = new QVBoxLayout(this);

    m_weekday = Check(QStringLiteral("タブに曜日を含める(&W)"), "weekdayCheck", s.tabWeekday != 0, this);
    m_textInSidebar =
        Check(QStringLiteral("サイドバーに本文を表示(&B)"), "textInSidebarCheck", s.textInSidebar != 0, this);
    m_noViewer = Check(QStringLiteral("画像の表示に内蔵ビューアを使用しない(&V)"), "noInternalViewerCheck",
                       s.noUseInternalPicViewer != 0, this);
    m_maxDisp = Check(QStringLiteral("画像を常にデスクトップサイズに合わせて表示(&D)"),
                      "pictureMaxDisplayCheck", s.picAlwaysMaxDisp != 0, this);
    for (QWidget* w : {m_weekday, m_textInSidebar, m_noViewer, m_maxDisp})
        layout->addWidget(w);

    // Kept in the dialog but not offered: they pass their settings through unchanged.
    m_saturday =
        Check(QStringLiteral("土曜日に色を付ける"), "saturdayCheck", s.enableSaturdayColor != 0, this);
    m_transparent =
        Check(QStringLiteral("付箋を半透明にする"), "tagTransparentCheck", s.tagTransparent != 0, this);
    m_thumbnails =
        Check(QStringLiteral("サイドバーに添付ファイルを表示"), "thumbnailCheck", s.dispThumbnail != 0, this);
    auto* sideGroup = new QGroupBox(QStringLiteral("サイドバーの位置"), this);
    auto* sideLayout = new QHBoxLayout(sideGroup);
    // Radio buttons with the same parent exclude each other, so each set gets its own group box;
    // with the dialog as common parent, choosing a side would uncheck the choice in the other
    // sets.
    m_left = Radio(QStringLiteral("左"), "sidebarLeftRadio", s.daybarLeft != 0, sideGroup);
    m_right = Radio(QStringLiteral("右"), "sidebarRightRadio", s.daybarLeft == 0, sideGroup);
    sideLayout->addWidget(m_left);
    sideLayout->addWidget(m_right);
    auto* bodyGroup = new QGroupBox(this);
    auto* bodyLayout = new QHBoxLayout(bodyGroup);
    m_systemColour =
        Radio(QStringLiteral("OSの設定を使用"), "systemColourRadio", s.mainColorSpecify == 0, bodyGroup);
    m_specifyColour =
        Radio(QStringLiteral("色を指定"), "specifyColourRadio", s.mainColorSpecify != 0, bodyGroup);
    bodyLayout->addWidget(m_systemColour);
    bodyLayout->addWidget(m_specifyColour);
    m_blinkInterval = new QLineEdit(QString::number(s.titleBlinkInterval), this);
    m_blinkInterval->setObjectName(QStringLiteral("blinkIntervalEdit"));
    m_blinkInterval->setMaxLength(4);
    SetLatinOnlyInput(m_blinkInterval, LatinInput::Digits);
    auto* shrink =
        Check(QStringLiteral("画像サイズが画面サイズを超える場合、縮小表示する"), "shrinkCheck", false, this);
    for (QWidget* w : {static_cast<QWidget*>(m_saturday), static_cast<QWidget*>(m_transparent),
                       static_cast<QWidget*>(m_thumbnails), static_cast<QWidget*>(sideGroup),
                       static_cast<QWidget*>(bodyGroup), static_cast<QWidget*>(m_blinkInterval),
                       static_cast<QWidget*>(shrink)})
        w->hide();

    m_transparencyGroup = new QGroupBox(QStringLiteral("付箋透明度設定"), this);
    m_transparencyGroup->setObjectName(QStringLiteral("transparencyGroup"));
    auto* tLayout = new QHBoxLayout(m_transparencyGroup);
    m_individual = Radio(QStringLiteral("個別設定(&I)"), "individualRadio", s.tagTransparentSetAll == 0,
                         m_transparencyGroup);
    m_setAll = Radio(QStringLiteral("一括設定(&A)"), "setAllRadio", s.tagTransparentSetAll != 0,
                     m_transparencyGroup);
    m_rate = new CTransparencySpin(m_transparencyGroup);
    m_rate->setObjectName(QStringLiteral("transparencyEdit"));
    m_rate->setValue(s.tagTransparentRate);
    SetLatinOnlyInput(m_rate);
    auto* rateLabel = new QLabel(QStringLiteral("透明度(&T)"), m_transparencyGroup);
    rateLabel->setBuddy(m_rate);
    tLayout->addWidget(m_individual);
    tLayout->addWidget(m_setAll);
    tLayout->addSpacing(12);
    tLayout->addWidget(rateLabel);
    tLayout->addWidget(m_rate);
    tLayout->addWidget(new QLabel(QStringLiteral("%"), m_transparencyGroup));
    tLayout->addStretch();
    layout->addWidget(m_transparencyGroup);

    auto* schemeGroup = new QGroupBox(QStringLiteral("背景色"), this);
    auto* schemeLayout = new QHBoxLayout(schemeGroup);
    const char* schemeNames[4] = {"yellowRadio", "blueRadio", "greyRadio", "whiteRadio"};
    const QString schemeTexts[4] = {QStringLiteral("黄(&Y)"), QStringLiteral("青(&L)"),
                                    QStringLiteral("グレー(&G)"), QStringLiteral("白(&H)")};
    // A number outside 0 to 3 falls back to 0, so that one radio button is checked in any case: a
    // stored 7 shows as yellow, and OK then saves 0.
    const int styleColour = s.styleColor >= 0 && s.styleColor <= 3 ? s.styleColor : 0;
    for (int i = 0; i < 4; ++i) {
        m_schemes[i] = Radio(schemeTexts[i], schemeNames[i], i == styleColour, schemeGroup);
        schemeLayout->addWidget(m_schemes[i]);
        // A scheme brings its body colour along; the colour button can change it afterwards.
        connect(m_schemes[i], &QRadioButton::clicked, this, [this, i] {
            // clicked comes from the user, not from setChecked, so opening the dialog keeps a body
            // colour chosen by hand. Clicking the scheme that is already checked also comes here
            // and puts its own body colour back.
            m_bodyColour = SchemeBodyColour(i);
            ShowColours();
        });
    }
    schemeLayout->addStretch();
    layout->addWidget(schemeGroup);

    auto* colourGroup = new QGroupBox(QStringLiteral("色の設定"), this);
    auto* cLayout = new QHBoxLayout(colourGroup);
    m_titleButton = new CTitleColorButton(colourGroup);
    m_titleButton->setObjectName(QStringLiteral("titleDefaultsButton"));
    m_titleButton->setText(MarluneString(Str::TitleDefaultsButton));
    m_titleButton->setMinimumSize(150, 26);
    auto* box = new CColourBox(colourGroup);
    box->setObjectName(QStringLiteral("bodyColourButton"));
    box->setMinimumSize(60, 26);
    // Held through a base class, since CColourBox is known only in this file; ShowColours casts it
    // back, so nothing but a CColourBox may be stored here.
    m_bodyButton = box;
    auto* bodyLabel = new QLabel(QStringLiteral("本文の背景色"), colourGroup);
    QPushButton* defaults =
        NamedButton(QStringLiteral("デフォルトに戻す(&R)"), QStringLiteral("defaultsButton"), colourGroup);
    cLayout->addWidget(m_titleButton);
    cLayout->addSpacing(12);
    cLayout->addWidget(bodyLabel);
    cLayout->addWidget(box);
    cLayout->addStretch();
    cLayout->addWidget(defaults);
    layout->addWidget(colourGroup);

    auto* weatherGroup = new QGroupBox(QStringLiteral("天気"), this);
    auto* wLayout = new QHBoxLayout(weatherGroup);
    m_weather =
        Check(QStringLiteral("天気を表示する(&E)"), "weatherCheck", s.weatherEnable != 0, weatherGroup);
    m_weatherEdit =
        NamedButton(QStringLiteral("選択肢の編集(&C)..."), QStringLiteral("weatherEditButton"), weatherGroup);
    wLayout->addWidget(m_weather);
    wLayout->addStretch();
    wLayout->addWidget(m_weatherEdit);
    layout->addWidget(weatherGroup);

    // The click goes to OnOk, not straight to accept, so that a wrong number can keep the dialog
    // open.
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CAppearanceDlg::OnOk);
    connect(m_titleButton, &QAbstractButton::clicked, this, &CAppearanceDlg::ChooseTitleDefaults);
    connect(m_bodyButton, &QAbstractButton::clicked, this, &CAppearanceDlg::ChooseBodyColour);
    connect(defaults, &QPushButton::clicked, this, &CAppearanceDlg::RestoreDefaults);
    connect(m_weatherEdit, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.editWeather)
            m_hooks.editWeather();
    });
    // Unlike clicked, toggled also reports changes made by code and the button that loses its
    // check, so the enabled state can't lag behind. The casts give the list one element type.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(m_transparent), static_cast<QAbstractButton*>(m_weather),
          static_cast<QAbstractButton*>(m_specifyColour), static_cast<QAbstractButton*>(m_individual),
          static_cast<QAbstractButton*>(m_setAll), static_cast<QAbstractButton*>(m_systemColour)})
        connect(b, &QAbstractButton::toggled, this, &CAppearanceDlg::ApplyEnabling);
    // Both hooks are needed, one for the moment and one for the phase. With the dialog as context
    // object, Qt ends the connection when the dialog is destroyed, even if the timer lives on.
    if (m_hooks.blinkTimer && m_hooks.blinkPhase)
        connect(m_hooks.blinkTimer, &QTimer::timeout, this,
                [this] { m_titleButton->SetBlinkPhase(m_hooks.blinkPhase()); });
    // The controls got their values before the signals were connected, so both calls are needed to
    // bring the buttons and the enabled states in line at the start.
    ShowColours();
    ApplyEnabling();
}

// The transparency group needs layeredWindows and the hidden check box m_transparent, which holds
// the stored tagTransparent: if that is 0, the whole group is disabled. The rate also needs
// m_setAll. Disabling a control doesn't change its check mark, so OnOk still saves the stored
// choices.
void CAppearanceDlg::ApplyEnabling()
{
    const bool layered = m_hooks.layeredWindows;
    m_transparent->setEnabled(layered);
    const bool transparent = layered && m_transparent->isChecked();
    m_transparencyGroup->setEnabled(transparent);
    m_individual->setEnabled(transparent);
    m_setAll->setEnabled(transparent);
    m_rate->setEnabled(transparent && m_setAll->isChecked());
    m_weatherEdit->setEnabled(m_weather->isChecked());
}

int CAppearanceDlg::SelectedScheme() const
{
    // Starts at 1 because 0 is also the answer when no button is checked.
    for (int i = 1; i < 4; ++i)
        if (m_schemes[i]->isChecked())
            return i;
    return 0;
}

void CAppearanceDlg::ShowColours()
{
    m_titleButton->SetColours(m_titleDefaults);
    static_cast<CColourBox*>(m_bodyButton)->SetColour(m_bodyColour);
}

void CAppearanceDlg::ChooseBodyColour()
{
    // A missing hook gives an invalid QColor, so the colour stays as it is, just as when the hook
    // returns no valid one.
    const QColor chosen = m_hooks.pickColour ? m_hooks.pickColour(ColorFromRef(m_bodyColour)) : QColor();
    if (!chosen.isValid())
        return;
    m_bodyColour = RefFromColor(chosen);
    ShowColours();
}

void CAppearanceDlg::ChooseTitleDefaults()
{
    CColorSettingDlg dialog(m_titleDefaults, m_hooks.pickColour, this);
    if (m_prompts.Run(dialog) != QDialog::Accepted)
        return;
    m_titleDefaults = dialog.Colours();
    m_titleDefaults.coloursSet = true;
    ShowColours();
}

void CAppearanceDlg::RestoreDefaults()
{
    // Depends on the selected scheme: with blue chosen the body goes to 0xFFFFF5. The scheme and
    // the other controls stay, and nothing is saved until OK. The title values below match the
    // initialisers in CAppSettings.
    m_bodyColour = SchemeBodyColour(SelectedScheme());
    m_titleDefaults = {0x000000, false, 0xFFFFFF, 0, true};
    ShowColours();
}

void CAppearanceDlg::OnOk()
{
    // Reads the text itself, not value(), so the check sees what stands in the field. Empty text
    // gives 0 and passes; 150 and -5 are refused.
    const int rate = m_rate->text().trimmed().toInt();
    if (rate < 0 || rate > kMaxTransparency) {
        m_prompts.Message(Str::WrongTransparency, MsgIcon::Warning);
        m_rate->setFocus();
        m_rate->selectAll();
        return;
    }
    const int interval = NumberIn(m_blinkInterval->text());
    if (interval <= 0) {
        m_prompts.Message(Str::WrongBlinkInterval, MsgIcon::Warning);
        m_blinkInterval->setFocus();
        m_blinkInterval->selectAll();
        return;
    }
    // Both checks come before the first write, so a refused OK leaves the copy as it was.
    // isChecked() is stored as 0 or 1, so a flag that was loaded as 5 is saved as 1.
    CAppSettings& s = m_settings;
    s.tabWeekday = m_weekday->isChecked();
    s.textInSidebar = m_textInSidebar->isChecked();
    s.noUseInternalPicViewer = m_noViewer->isChecked();
    s.picAlwaysMaxDisp = m_maxDisp->isChecked();
    s.tagTransparentSetAll = m_setAll->isChecked();
    s.tagTransparentRate = rate;
    s.styleColor = SelectedScheme();
    s.titleColor32 = int(m_titleDefaults.titleColour);
    s.titleBackcolSpec = m_titleDefaults.backgroundSet;
    s.titleBackColor = int(m_titleDefaults.backgroundColour);
    s.titleBlink = m_titleDefaults.blink;
    s.mainBackColor = int(m_bodyColour);
    s.weatherEnable = m_weather->isChecked();
    s.enableSaturdayColor = m_saturday->isChecked();
    s.tagTransparent = m_transparent->isChecked();
    s.dispThumbnail = m_thumbnails->isChecked();
    s.daybarLeft = m_left->isChecked();
    s.mainColorSpecify = m_specifyColour->isChecked();
    s.titleBlinkInterval = interval;
    accept();
}
