// The one progress window of long operations: a caption, a 0-100 bar and "キャンセル". It keeps the
// program painting while the work runs on the same thread, and mirrors the bar on the taskbar.
#pragma once

#include "platform/CTaskbarProgress.h"

#include <QWidget>

class QProgressBar;
class QPushButton;

class CProgressWnd : public QWidget
{
    Q_OBJECT
public:
    enum StepResult { Continue = 1, Cancelled = 2 };

    // `owner` is the main window it is centred over; without one it is centred on the screen and
    // stays on top.
    explicit CProgressWnd(QWidget* owner);
    ~CProgressWnd() override;

    void Open(const QString& caption);
    // Moves the bar and lets pending events run; Cancelled once the button has been pressed.
    int SetPos(int percent);
    void Close();
    bool IsCancelled() const { return m_cancelled; }
    const CTaskbarProgress& Taskbar() const { return m_taskbar; }

private:
    QWidget* m_owner;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    CTaskbarProgress m_taskbar;
    bool m_cancelled = false;
};
