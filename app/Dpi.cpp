#include "app/Dpi.h"

#include <algorithm>

namespace
{
int g_resolution = 96;
}

void SetScreenResolution(int dotsPerInch)
{
    g_resolution = dotsPerInch > 0 ? dotsPerInch : 96;
}

int ScreenResolution()
{
    return g_resolution;
}

int ScaleByDpi(int length96, int dotsPerInch)
{
    // Two decimal places of the ratio are kept before truncating, as the sizes were measured that way.
    return int((long long)dotsPerInch * 100 * length96 / 96 / 100);
}

int ScaleByDpi(int length96)
{
    return ScaleByDpi(length96, g_resolution);
}

WindowEdges DefaultWindowEdges(const WindowEdges& work, int dotsPerInch)
{
    const int w = ScaleByDpi(1100, dotsPerInch);
    const int h = ScaleByDpi(800, dotsPerInch);
    const int cx = (work.right - work.left) / 2;
    const int cy = (work.bottom - work.top) / 2;
    return {std::max(cx - w / 2, work.left), std::max(cy - h / 2, work.top), std::min(w / 2 + cx, work.right),
            std::min(h / 2 + cy, work.bottom)};
}

WindowEdges EdgesOf(const QRect& rect)
{
    // Right and bottom are exclusive edges, as a window rectangle's are.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect RectOf(const WindowEdges& e)
{
    return QRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
}
