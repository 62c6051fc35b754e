/*
 * Begin starts the clocks, Step opens the window once the delay has passed and from then on passes
 * the percentage to it, and End closes it. The destructor calls End, so work left early keeps no
 * window open.
 */
#include "app/DelayedProgress.h"

#include "app/CProgressWnd.h"
#include "res/MarluneStrings.h"

#include <QCoreApplication>

namespace
{
constexpr int kPumpEveryMs = 50;
}

CDelayedProgress::CDelayedProgress(CProgressWnd& window, int showAfterMs)
    : m_window(window), m_showAfterMs(showAfterMs)
{
}

CDelayedProgress::~CDelayedProgress()
{
    End();
}

void CDelayedProgress::Begin(int titleId)
{
    m_caption = MarluneString(titleId);
    m_running = true;
    m_started.start();
    m_lastPump.start();
    if (m_showAfterMs <= 0)
        Step(0);
}

// Can return false, the request to stop, only once the window is shown.
bool CDelayedProgress::Step(int percent)
{
    if (!m_running)
        return true;
    if (!m_shown && m_started.elapsed() >= m_showAfterMs) {
        m_window.Open(m_caption);
        m_shown = m_everShown = true;
    }
    if (m_shown)
        return m_window.SetPos(percent) == CProgressWnd::Continue;
    // Not shown yet: the window keeps painting, but clicks and keys wait until the work is done.
    if (m_lastPump.elapsed() >= kPumpEveryMs) {
        m_lastPump.restart();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void CDelayedProgress::End()
{
    if (m_shown)
        m_window.Close();
    // m_everShown is left alone, so WasShown() still answers after the end.
    m_shown = false;
    m_running = false;
}
