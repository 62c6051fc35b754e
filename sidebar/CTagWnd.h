// One sticky note: a borderless window hanging outside the main window's left or right edge,
// showing one line in its own font and colours. It blinks within its period, can be dragged along
// an edge or across to the other one, and carries the menu "付箋Wnd".
#pragma once

#include "store/StoreTypes.h"

#include <QDate>
#include <QFont>
#include <QWidget>
#include <memory>

class ITagHost;
class QMenu;

class CTagWnd : public QWidget
{
    Q_OBJECT
public:
    CTagWnd(ITagHost& host, const StickyNote& note, QWidget* owner);

    const StickyNote& Note() const { return m_note; }
    const DiaryDate& Date() const { return m_note.date; }
    // Takes every field of `note` (the date stays): font, size and opacity follow.
    void SetNote(const StickyNote& note);
    // Moves the window to where its edge and position put it on `reference`.
    void Place(const QRect& reference);
    // The main blink timer's phase on `today`; true when the note repainted.
    bool SetBlinkPhase(bool phase, const QDate& today);
    bool PhaseOn() const { return m_phase; }
    // Writes the record; false when the write failed.
    bool Save();
    // Opacity from the translucency settings.
    void ApplyOpacity();
    // The menu "付箋Wnd" as it would open now (for the tests).
    std::unique_ptr<QMenu> MakeMenu();
    void RunCommand(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void MakeFont();
    void Resize();

    ITagHost& m_host;
    StickyNote m_note;
    QFont m_font;
    bool m_phase = false;
    bool m_dragging = false;
    QRect m_dragReference;
    int m_grabOffsetY = 0;
    bool m_pressEdge = false; // edge and position before the last press
    uint32_t m_pressPosition = 0;
};
