// The colour palette that drops down from the format bar: "自動", fifteen swatches and
// "その他の色...". It closes after a choice or when it loses the focus.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <functional>

class CColorSel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCells = 17;
    // `automatic` is FONT/COLOR; `pickOther` runs the system colour dialog (invalid when cancelled).
    CColorSel(const QColor& automatic, std::function<QColor()> pickOther, QWidget* owner);

    static QRect CellRect(int cell);
    static QColor SwatchColour(int cell);
    int CellAt(const QPoint& pos) const;
    int Hovered() const { return m_hover; }

Q_SIGNALS:
    // remember: the colour becomes the colour button's (swatches and the dialog, not "自動").
    void Chosen(const QColor& colour, bool remember);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent*) override {}

private:
    QColor m_automatic;
    std::function<QColor()> m_pickOther;
    int m_hover = -1;
};
