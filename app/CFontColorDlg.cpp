/*
 * Embeds a font picker and a colour button in one modal-style form and hands back a font and a
 * colour. The constructor records two family names, the one passed in and the one the picker
 * settled on, and SelectedFont compares against them to tell an untouched face from a new choice.
 * The colour lives in m_colour, and SetColour keeps it and the button's swatch in step.
 */
#include "app/CFontColorDlg.h"

#include "app/DialogHelpers.h"
#include "app/JapaneseUi.h"
#include "platform/JapaneseFaces.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace
{
QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(36, 14);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
    // The 36 by 14 pixmap therefore needs a 35 by 13 rectangle, or the right and bottom edges
    // would fall outside it.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}
} // namespace

CFontColorDlg::CFontColorDlg(const QFont& font, const QColor& colour, QWidget* parent)
    : QDialog(parent), m_colour(colour), m_storedFamily(font.family())
{
    setObjectName(QStringLiteral("fontColorDialog"));
    setWindowTitle(QStringLiteral("フォント"));

    // The picker is embedded as a plain widget; its own buttons are replaced by this dialog's row.
    m_fonts = new QFontDialog(this);
    m_fonts->setObjectName(QStringLiteral("fontPicker"));
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog |
                        QFontDialog::ScalableFonts | QFontDialog::ProportionalFonts |
                        QFontDialog::MonospacedFonts);
    // A Windows face the system lacks is shown as the installed face drawn in its place.
    QFont shown = font;
    shown.setFamily(InstalledFace(font.family()));
    m_fonts->setCurrentFont(shown);
    // Read back from the picker, not taken from `shown`, because the picker may settle on another
    // family name. SelectedFont must compare with what the picker itself reports.
    m_shownFamily = m_fonts->currentFont().family();
    MakeFontPickerJapanese(*m_fonts);
    // Esc or Enter inside the picker ends this dialog, not just the embedded picker.
    connect(m_fonts, &QDialog::finished, this,
            [this](int result) { result == QDialog::Accepted ? accept() : reject(); });

    auto* colourLabel = new QLabel(QStringLiteral("色(&C):"), this);
    m_colourButton = new QPushButton(this);
    m_colourButton->setObjectName(QStringLiteral("fontColourButton"));
    m_colourButton->setIconSize(QSize(36, 14));
    m_colourButton->setIcon(Swatch(m_colour));
    colourLabel->setBuddy(m_colourButton);
    connect(m_colourButton, &QPushButton::clicked, this, &CFontColorDlg::ChooseColour);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &QDialog::accept);
}

QFont CFontColorDlg::SelectedFont() const
{
    QFont font = m_fonts->currentFont();
    // Only the family is put back; a changed size, weight or effect is kept. Picking another face
    // and then returning to the shown one also yields the stored name.
    if (font.family() == m_shownFamily)
        font.setFamily(m_storedFamily);
    return font;
}

void CFontColorDlg::SetColour(const QColor& colour)
{
    m_colour = colour;
    m_colourButton->setIcon(Swatch(colour));
}

void CFontColorDlg::ChooseColour()
{
    QColorDialog dialog(m_colour, this);
    dialog.setObjectName(QStringLiteral("fontColourDialog"));
    // Cancelling leaves both m_colour and the swatch as they were.
    if (dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid())
        SetColour(dialog.selectedColor());
}
