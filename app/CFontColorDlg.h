// The default body font: the font chooser with the text colour beside it, as one dialog, so that
// every setting of the default format (face, size, weight, effects, colour) is chosen in one place.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

class CFontColorDlg : public QDialog
{
    Q_OBJECT
public:
    CFontColorDlg(const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    // The chosen font. A face the system does not have is shown as the face drawn in its place;
    // when that stays chosen, the stored face name comes back unchanged.
    QFont SelectedFont() const;
    QColor SelectedColour() const { return m_colour; }
    void SetColour(const QColor& colour);
    QFontDialog* FontPicker() const { return m_fonts; }

private:
    void ChooseColour();

    QFontDialog* m_fonts;
    QPushButton* m_colourButton;
    QColor m_colour;
    QString m_storedFamily; // the face name as the settings hold it
    QString m_shownFamily;  // the face the picker selected for it
};
