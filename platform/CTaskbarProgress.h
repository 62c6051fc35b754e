// Progress shown on the program's taskbar button while a long operation runs. Desktops without such
// an interface get nothing; the state is still kept so that callers and tests can see it.
#pragma once

class QWidget;

class CTaskbarProgress
{
public:
    enum class State { NoProgress, Normal };

    explicit CTaskbarProgress(QWidget* window) : m_window(window) {}
    void SetState(State state);
    void SetValue(int percent);
    State CurrentState() const { return m_state; }
    int Value() const { return m_value; }

private:
    QWidget* m_window;
    State m_state = State::NoProgress;
    int m_value = 0;
};
