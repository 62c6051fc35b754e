/*
 * Edits copies of the program settings and of the data file's header values, which the caller
 * reads back after OK. The constructor fills the widgets from the values passed in, including some
 * hidden ones that only carry their setting along. OnOk checks both number fields first and then
 * writes every widget back into the copies, so a refusal or Cancel leaves the copies as they were.
 */
#include "app/CStartSettingDlg.h"

#include "app/DialogHelpers.h"
#include "app/UserPrompts.h"
#include "app/WebSearch.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace
{
// The smallest picture size OnOk accepts from an enabled edit. That edit takes four characters, so
// a typed size runs from 100 to 9999.
constexpr int kMinPictureSize = 100;

QCheckBox* Check(const QString& text, const char* name, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// No validator is set here, so OnOk has to cope with any text, empty text included. The width
// grows with the length: 36 pixels for two characters, 56 for four.
QLineEdit* NumberEdit(const char* name, int value, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(QString::number(value), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setFixedWidth(16 + 10 * maxLength);
    SetLatinOnlyInput(edit, LatinInput::Digits);
    return edit;
}

// Selects the edit's text after its message; the dialog stays open.
void Refuse(IUserPrompts& prompts, int messageId, QLineEdit* edit)
{
    prompts.Message(messageId, MsgIcon::Warning);
    edit->setFocus();
    edit->selectAll();
}
} // namespace

CStartSettingDlg::CStartSettingDlg(IUserPrompts& prompts, const CAppSettings& settings,
                                   const HeaderValues& header, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_settings(settings), m_header(header)
{
    setObjectName(QStringLiteral("otherSettingsDialog"));
    setWindowTitle(QStringLiteral("その他の設定"));
    const CAppSettings& s = settings;
    auto* layout = new QVBoxLayout(this);

    m_todayOpen =
        Check(QStringLiteral("起動時に今日の日記を開く(&O)"), "todayOpenCheck", s.todayOpen != 0, this);
    m_imeEnable =
        Check(QStringLiteral("起動時にIMEを有効にする(&I)"), "imeEnableCheck", s.imeEnable != 0, this);
    m_onThisDay = Check(MarluneString(Str::OnThisDayAtStartCheck), "onThisDayAtStartCheck",
                        s.onThisDayAtStart != 0, this);
    layout->addWidget(m_todayOpen);
    layout->addWidget(m_imeEnable);
    layout->addWidget(m_onThisDay);
    auto* row = new QHBoxLayout;
    auto* before = new QLabel(QStringLiteral("翌朝(&H)"), this);
    m_hour = NumberEdit("todayRangeEdit", s.todayRange, 2, this);
    // The label's Alt+H shortcut moves the focus to its buddy, so without this the shortcut would
    // lead nowhere.
    before->setBuddy(m_hour);
    row->addWidget(before);
    row->addWidget(m_hour);
    row->addWidget(new QLabel(QStringLiteral("時までは今日として扱う"), this));
    row->addStretch();
    layout->addLayout(row);

    auto* focusGroup = new QGroupBox(QStringLiteral("日記を開いた直後のカーソル位置"), this);
    auto* focusLayout = new QHBoxLayout(focusGroup);
    m_focusTitle = new QRadioButton(QStringLiteral("タイトル(&T)"), focusGroup);
    m_focusTitle->setObjectName(QStringLiteral("focusTitleRadio"));
    // Radio buttons with the same parent exclude each other, so this one needs no member: OnOk
    // reads "body" from m_focusTitle being off.
    auto* focusBody = new QRadioButton(QStringLiteral("本文(&B)"), focusGroup);
    focusBody->setObjectName(QStringLiteral("focusBodyRadio"));
    (s.firstFocusTitle ? m_focusTitle : focusBody)->setChecked(true);
    focusLayout->addWidget(m_focusTitle);
    focusLayout->addWidget(focusBody);
    focusLayout->addStretch();
    layout->addWidget(focusGroup);

    m_autoResize =
        Check(QStringLiteral("自動的に画像サイズを調整する(&P)"), "autoResizeCheck", header.autoResize, this);
    // The pointer is reused for a second row; the first row already belongs to the main layout.
    row = new QHBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("最大サイズ(&M)"), this);
    m_maxSize = NumberEdit("maxPictureSizeEdit", header.maxPictureSize, 4, this);
    sizeLabel->setBuddy(m_maxSize);
    auto* help = new QLabel(QStringLiteral("<a href=\"help\">ヘルプ</a>"), this);
    help->setObjectName(QStringLiteral("pictureSizeHelpLink"));
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The "help" target in the label is only a marker. The real address is looked up at the click,
    // so it is the one current at that moment.
    connect(help, &QLabel::linkActivated, this,
            [this] { m_prompts.OpenUrl(QUrl(CurrentWebAddresses().pictureSizeHelp)); });
    row->addWidget(m_autoResize);
    row->addSpacing(12);
    row->addWidget(sizeLabel);
    row->addWidget(m_maxSize);
    row->addWidget(help);
    row->addStretch();
    layout->addLayout(row);

    m_plainText =
        Check(QStringLiteral("プレーンテキストモード(推奨)(&X)"), "plainTextCheck", header.plainText, this);
    layout->addWidget(m_plainText);

    // Kept in the dialog but not offered: they pass their settings through unchanged.
    m_sepBefore =
        Check(QStringLiteral("区切り線の前に改行を入れる"), "sepBeforeCheck", s.sepBeforeLine != 0, this);
    m_sepAfter =
        Check(QStringLiteral("区切り線の後に改行を入れる"), "sepAfterCheck", s.sepAfterLine != 0, this);
    m_oneClick = Check(QStringLiteral("ワンクリックで日記を開く"), "oneClickCheck", s.viewMode != 0, this);
    m_autoClose =
        Check(QStringLiteral("無編集の日記を自動で閉じる"), "autoCloseCheck", s.autoClose != 0, this);
    // This group and the colour list below are not connected to any setting, and OnOk does not
    // read them.
    auto* formatGroup = new QGroupBox(QStringLiteral("日記の保存形式"), this);
    auto* formatLayout = new QHBoxLayout(formatGroup);
    auto* decorated = new QRadioButton(QStringLiteral("装飾有効(推奨)"), formatGroup);
    decorated->setChecked(true);
    formatLayout->addWidget(decorated);
    auto* oldColours = new QComboBox(this);
    oldColours->setAccessibleName(QStringLiteral("タイトルの色の初期値"));
    for (int i = 0; i < 16; ++i)
        oldColours->addItem(QString::number(OldTitleColour(i), 16));
    // These widgets are in no layout, so without hide() they would appear over the others in the
    // dialog's top left corner. The casts give the list one element type, which the loop needs to
    // deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_sepBefore), static_cast<QWidget*>(m_sepAfter),
                       static_cast<QWidget*>(m_oneClick), static_cast<QWidget*>(m_autoClose),
                       static_cast<QWidget*>(formatGroup), static_cast<QWidget*>(oldColours)})
        w->hide();

    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CStartSettingDlg::OnOk);
    // toggled reports only later changes, so the next line sets the starting state by hand.
    connect(m_autoResize, &QCheckBox::toggled, m_maxSize, &QWidget::setEnabled);
    m_maxSize->setEnabled(m_autoResize->isChecked());
}

void CStartSettingDlg::OnOk()
{
    // Empty or non-numeric text counts as 0.
    const int hour = m_hour->text().trimmed().toInt();
    // Hours from 0 to 23 pass: 24 is refused, and an emptied field counts as 0 and is accepted.
    if (hour < 0 || hour > 23)
        return Refuse(m_prompts, Str::WrongHour, m_hour);
    // With the edit enabled, "99" or an empty field is refused and "100" passes. With it disabled,
    // a number of 100 or more is still taken from the edit.
    int maxSize = m_maxSize->text().trimmed().toInt();
    // A disabled edit cannot be corrected, so there a bad size keeps the stored one instead.
    if (maxSize < kMinPictureSize && m_maxSize->isEnabled())
        return Refuse(m_prompts, Str::PictureSizeTooSmall, m_maxSize);
    // Reached only with the edit disabled. The stored size is kept as it is, even when it is
    // itself below the minimum.
    if (maxSize < kMinPictureSize)
        maxSize = m_header.maxPictureSize;
    // From here nothing can be refused, so the copies are never half updated. Settings without a
    // widget in this dialog keep the value they were copied with.
    CAppSettings& s = m_settings;
    s.todayOpen = m_todayOpen->isChecked();
    s.imeEnable = m_imeEnable->isChecked();
    s.onThisDayAtStart = m_onThisDay->isChecked();
    s.todayRange = hour;
    s.firstFocusTitle = m_focusTitle->isChecked();
    s.sepBeforeLine = m_sepBefore->isChecked();
    s.sepAfterLine = m_sepAfter->isChecked();
    s.viewMode = m_oneClick->isChecked();
    s.autoClose = m_autoClose->isChecked();
    // Filled by position, in the order of HeaderValues: plain text, auto resize, size. Swapping
    // the two bools would still compile.
    m_header = {m_plainText->isChecked(), m_autoResize->isChecked(), maxSize};
    accept();
}
