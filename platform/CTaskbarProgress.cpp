#include "platform/CTaskbarProgress.h"

#include <algorithm>

// On Linux no portable taskbar-progress service exists, so only the state is kept.
void CTaskbarProgress::SetState(State state)
{
    m_state = state;
    if (state == State::NoProgress)
        m_value = 0;
}

void CTaskbarProgress::SetValue(int percent)
{
    m_value = std::clamp(percent, 0, 100);
}
