// The frame's view of the command numbers, which live with the other shared resources.
#pragma once

#include "res/CommandIds.h"

namespace Cmd
{
// Accelerators that are deliberately bound to nothing, so their keys reach no other handler.
inline constexpr int kNoAction[] = {32768, 32814, 32841, 32880, 57667, 57681};
} // namespace Cmd
