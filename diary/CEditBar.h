// The format bar: font name and size boxes, bold, italic, underline and strike-out toggles, and the
// text colour button with its palette. It asks for formats through FormatRequested; the diary
// manager applies them to the active entry's selection.
#pragma once

#include <QColor>
#include <QImage>
#include <QVariant>
#include <QWidget>

class CCmdBtn;
class CFontBox;
class IDiaryHost;
struct SelectionFormatInfo;

class CEditBar : public QWidget
{
    Q_OBJECT
public:
    explicit CEditBar(IDiaryHost& host, QWidget* parent = nullptr);

    // The installed families that cover Japanese, without the vertical-writing ones.
    static QStringList JapaneseFamilies();
    static const QStringList& SizeItems();

    CFontBox* NameBox() const { return m_name; }
    CFontBox* SizeBox() const { return m_size; }
    CCmdBtn* Button(int id) const;
    QColor CurrentColour() const { return m_colour; }
    // The format bar's command `id` (a toggle or the colour button), as if its button was clicked.
    void Trigger(int id);
    // Opens the palette below the colour button.
    void OpenPalette();

    QSize sizeHint() const override;
    void Refresh(const SelectionFormatInfo& format);
    void RefreshWithoutEntry(const QString& fontName, int fontHeight);
    // The colour scheme's texture, tiled from the main window's top-left corner.
    void SetScheme(const QColor& base, int bandAlpha);
    // The texture tile of a scheme (base colour and band strength).
    static QImage SchemeTexture(const QColor& base, int bandAlpha);

Q_SIGNALS:
    void FormatRequested(int id, const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void ApplySize(const QString& text);
    void SetEnabledAll(bool enabled);
    void Choose(const QColor& colour, bool remember);

    IDiaryHost& m_host;
    CFontBox* m_name;
    CFontBox* m_size;
    CCmdBtn* m_bold;
    CCmdBtn* m_italic;
    CCmdBtn* m_underline;
    CCmdBtn* m_strike;
    CCmdBtn* m_colourButton;
    CCmdBtn* m_arrow;
    QColor m_colour;
    QColor m_schemeBase;
    QImage m_texture;
};
