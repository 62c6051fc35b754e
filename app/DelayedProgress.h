// The store's progress reports for the whole-diary commands: the progress window appears only once
// the work has run for a moment, so quick operations do not flash it; until then pending paints and
// timers still run, but no input reaches half-finished work.
#pragma once

#include "store/Progress.h"

#include <QElapsedTimer>
#include <QString>

class CProgressWnd;

class CDelayedProgress : public IProgress
{
public:
    static constexpr int kShowAfterMs = 500;

    explicit CDelayedProgress(CProgressWnd& window, int showAfterMs = kShowAfterMs);
    ~CDelayedProgress() override;
    void Begin(int titleId) override;
    bool Step(int percent) override;
    void End() override;
    bool WasShown() const { return m_everShown; }

private:
    CProgressWnd& m_window;
    int m_showAfterMs;
    QString m_caption;
    QElapsedTimer m_started;
    QElapsedTimer m_lastPump;
    bool m_running = false;
    bool m_shown = false;
    bool m_everShown = false;
};
