/*
 * Edits a private copy of a sticky note, which the caller reads back through Note(). Colour, blink
 * and font choices go into that copy as soon as their own dialog is confirmed, while the text and
 * the transparency stay in their edits until TakeFields() checks them. Both OK and the
 * make-default button go through TakeFields(), so neither hands on unchecked fields. The font,
 * colour and message dialogs are reached through the callbacks in the options, and some of these
 * may be left empty.
 */
#include "sidebar/CHusenDlg.h"

#include "platform/InputMode.h"
#include "res/MarluneStrings.h"
#include "sidebar/CTagColorDlg.h"
#include "sidebar/SidebarLook.h"
#include "sidebar/TagLogic.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

CHusenDlg::CHusenDlg(const StickyNote& note, Options options, QWidget* parent)
    : QDialog(parent), m_note(note), m_options(std::move(options))
{
    setObjectName(QStringLiteral("husenDialog"));
    setWindowTitle(QStringLiteral("付箋の設定"));
    // A caller's own message function is kept. ChooseColours() hands the same function to the
    // colour dialog, so both dialogs report in one way.
    if (!m_options.showMessage)
        m_options.showMessage = [this](int id) {
            QMessageBox::warning(this, windowTitle(), MarluneString(id));
        };

    m_text = new QLineEdit(note.text, this);
    m_text->setObjectName(QStringLiteral("text"));
    auto* font = new QPushButton(QStringLiteral("フォント"), this);
    font->setObjectName(QStringLiteral("fontButton"));
    m_background = new QPushButton(QStringLiteral("背景色"), this);
    m_background->setObjectName(QStringLiteral("backColourButton"));
    m_transparency = new QLineEdit(QString::number(note.transparency), this);
    m_transparency->setObjectName(QStringLiteral("transparency"));
    m_transparency->setMaxLength(3);
    // The validator limits typing to digits but still lets 100 to 999 through; the real limit of
    // 99 is enforced in TakeFields().
    m_transparency->setValidator(new QIntValidator(0, 999, m_transparency));
    m_transparency->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6);
    SetLatinOnlyInput(m_transparency, LatinInput::Digits);
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("transparencyUp"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("transparencyDown"));
    down->setArrowType(Qt::DownArrow);
    auto* transparencyLabel = new QLabel(QStringLiteral("透明度"), this);
    transparencyLabel->setBuddy(m_transparency);
    // The edit, its arrows and its label are switched together. When they are off, TakeFields()
    // skips the field and the note keeps the rate it came with.
    for (QWidget* w : {static_cast<QWidget*>(m_transparency), static_cast<QWidget*>(up),
                       static_cast<QWidget*>(down), static_cast<QWidget*>(transparencyLabel)})
        w->setEnabled(m_options.transparencyEnabled);

    auto* makeDefault = new QPushButton(QStringLiteral("この設定を標準にする"), this);
    makeDefault->setObjectName(QStringLiteral("makeDefaultButton"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(MarluneString(Str::CancelButton));

    auto* textLabel = new QLabel(QStringLiteral("付箋上の文字(&T)"), this);
    textLabel->setBuddy(m_text);
    auto* grid = new QGridLayout(this);
    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 3);
    grid->addWidget(font, 1, 1);
    grid->addWidget(m_background, 1, 2);
    auto* transparencyRow = new QHBoxLayout;
    transparencyRow->addWidget(transparencyLabel);
    transparencyRow->addWidget(m_transparency);
    transparencyRow->addWidget(up);
    transparencyRow->addWidget(down);
    transparencyRow->addWidget(new QLabel(QStringLiteral("%"), this));
    transparencyRow->addStretch();
    grid->addLayout(transparencyRow, 2, 0, 1, 4);
    grid->addWidget(makeDefault, 3, 0, 1, 2);
    grid->addWidget(buttons, 3, 2, 1, 2);

    connect(font, &QPushButton::clicked, this, &CHusenDlg::ChooseFont);
    connect(m_background, &QPushButton::clicked, this, &CHusenDlg::ChooseColours);
    connect(up, &QToolButton::clicked, this, [this] { StepTransparency(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepTransparency(-1); });
    // The fields are taken first, so the defaults get what is on screen and not the values the
    // dialog opened with. The dialog stays open, and a later Cancel does not undo what was taken
    // into m_note; callers must check the dialog's result before using Note().
    connect(makeDefault, &QPushButton::clicked, this, [this] {
        if (TakeFields() && m_options.makeDefault)
            m_options.makeDefault(m_note);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CHusenDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ShowBackground();
}

// Steps from whatever is typed and limits the result to 0..99. An empty edit counts as 0, so up
// gives 1 and down stays at 0; a typed 150 drops to 99 with either arrow.
void CHusenDlg::StepTransparency(int delta)
{
    m_transparency->setText(QString::number(std::clamp(m_transparency->text().toInt() + delta, 0, 99)));
}

void CHusenDlg::ShowBackground()
{
    // The button shows the note's colours, as the owner-drawn button did.
    const QColor back = sidebar::FromColorRef(m_note.background);
    const QColor text = sidebar::FromColorRef(m_note.textColour);
    m_background->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; }").arg(back.name(), text.name()));
}

// Runs the font callback on a QFont built from the note and writes the result back only when it
// returns true. Without a callback the button does nothing.
void CHusenDlg::ChooseFont()
{
    if (!m_options.chooseFont)
        return;
    // Heights are pixels at 96 dpi; the font dialog speaks points.
    QFont font(m_note.face);
    // 72 points and 96 pixels make an inch, hence the factor 0.75: a height of 16 becomes 12
    // points. The lower limit of 1 keeps the size positive, which QFont requires.
    font.setPointSizeF(std::max(1, m_note.height) * 0.75);
    font.setWeight(QFont::Weight(std::clamp(int(m_note.weight), 100, 900)));
    font.setItalic(m_note.italic);
    if (!m_options.chooseFont(font))
        return;
    m_note.face = font.family().left(16);
    // The reverse conversion rounds to the nearest pixel: 12 points give 16, and 10 points give
    // 13.33, stored as 13.
    m_note.height = std::max(1, int(font.pointSizeF() / 0.75 + 0.5));
    m_note.weight = int(font.weight());
    m_note.italic = font.italic();
}

// Opens the colour dialog on a copy of the note and, if it is accepted, merges back just the
// colours, the blink kind and the period.
void CHusenDlg::ChooseColours()
{
    StickyNote shown = m_note;
    // The sample should show the text as typed now, which m_note does not hold until TakeFields()
    // has run.
    shown.text = m_text->text();
    CTagColorDlg dialog(shown, m_options.pickColour, this);
    dialog.showMessage = m_options.showMessage;
    if (m_options.blinkPhase)
        dialog.SetBlinkSource(m_options.blinkPhase);
    // runDialog replaces the modal exec() when given; either way the result must be a QDialog
    // code.
    const int result = m_options.runDialog ? m_options.runDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    // Fields are copied one by one because the dialog worked with the unchecked text; taking the
    // whole note would bring that text in past TakeFields().
    const StickyNote chosen = dialog.Note();
    m_note.textColour = chosen.textColour;
    m_note.background = chosen.background;
    m_note.blink = chosen.blink;
    m_note.startEnabled = chosen.startEnabled;
    m_note.start = chosen.start;
    m_note.endEnabled = chosen.endEnabled;
    m_note.end = chosen.end;
    ShowBackground();
}

// Checks the text and then the rate, and writes to m_note only after every check has passed, so a
// refusal leaves the note unchanged. A refusal shows its message and selects the faulty edit for
// retyping.
bool CHusenDlg::TakeFields()
{
    auto refuse = [this](int message, QLineEdit* edit) {
        m_options.showMessage(message);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    const QString text = m_text->text();
    if (text.isEmpty())
        return refuse(113, m_text);
    if (text.size() > tag::kMaxTextChars)
        return refuse(114, m_text);
    if (m_options.transparencyEnabled) {
        bool ok = false;
        const int rate = m_transparency->text().toInt(&ok);
        // An empty edit fails through ok, and 100 to 999, which the validator allows, fail the
        // upper limit.
        if (!ok || rate < 0 || rate > 99)
            return refuse(191, m_transparency);
        m_note.transparency = uint8_t(rate);
    }
    m_note.text = text;
    return true;
}

// A refused field keeps the dialog open, since the base accept() is what closes it.
void CHusenDlg::accept()
{
    if (TakeFields())
        QDialog::accept();
}
