// The tab band at the top of every diary window: one tab for every open entry (the list is the main
// window's), pin and close marks, reordering by drag, the tab menu and three buttons.
#pragma once

#include <QFont>
#include <QWidget>

class CMarluneDoc;
class CTabBtn;
class IDiaryHost;

class CTabBand : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 23;
    static constexpr int kButtonsWidth = 50; // the three buttons at the right end
    static constexpr int kCloseMark = 14;    // the last pixels of a tab under the pointer
    // The captions' font; the host measures the tab widths with it.
    static QFont CaptionFont();

    CTabBand(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    // The tab at x, or -1.
    int TabAt(int x) const;
    // The left edge of a visible tab, or -1.
    int TabLeft(int index) const;
    void ScrollLeft();
    void ScrollRight();
    void EnsureCurrentVisible();
    void TogglePin(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    int TabsWidth() const { return width() - kButtonsWidth; }
    void ShowTabMenu(const QPoint& global);
    // The last pixels of tab `index` at x: a release there closes the tab's window.
    bool OnCloseMark(int index, int x) const;

    CMarluneDoc& m_doc;
    IDiaryHost& m_host;
    CTabBtn* m_left;
    CTabBtn* m_right;
    CTabBtn* m_close;
    int m_hover = -1;
    int m_pressed = -1;
    bool m_pressedWasCurrent = false;
    bool m_moved = false;
    bool m_pinToggledOnPress = false;
    bool m_scrolling = false;
};
