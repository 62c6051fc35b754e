/*
 * Works out the size, zoom level and scroll offset at which a picture is shown in a window. Fixed
 * levels come from a table, while the desktop level has no factor of its own, so WheelZoom is
 * given the real factors by its caller. Offsets are in picture pixels, and a negative one means an
 * empty border beside the picture.
 */
#include "diary/PictureZoom.h"

#include <algorithm>
#include <cmath>

namespace
{
// The two tables are read by the same index, and WheelZoom relies on the factors rising.
constexpr double kLevels[] = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};
constexpr ZoomName kLevelNames[] = {ZoomName::H4,   ZoomName::H2, ZoomName::H3_4, ZoomName::X1,
                                    ZoomName::X1_5, ZoomName::X2, ZoomName::X3,   ZoomName::X4};
} // namespace

const char* ZoomText(ZoomName zoom)
{
    switch (zoom) {
    case ZoomName::H4:
        return "h4";
    case ZoomName::H2:
        return "h2";
    case ZoomName::H3_4:
        return "h3_4";
    case ZoomName::X1:
        return "1x";
    case ZoomName::X1_5:
        return "1_5x";
    case ZoomName::X2:
        return "2x";
    case ZoomName::X3:
        return "3x";
    case ZoomName::X4:
        return "4x";
    case ZoomName::Desktop:
        break;
    }
    return "desktop";
}

double ZoomFactor(ZoomName zoom)
{
    for (size_t i = 0; i < std::size(kLevelNames); ++i)
        if (kLevelNames[i] == zoom)
            return kLevels[i];
    // Reached for Desktop. The 0 must not be passed on to ZoomOffset, which divides by the factor.
    return 0;
}

QSize FitSize(QSize picture, QSize workArea)
{
    const int ww = std::max(1, workArea.width() - 2), wh = std::max(1, workArea.height() - 2);
    if (picture.isEmpty())
        return {ww, wh};
    int w = ww;
    // The full width is tried first, then the full height. A 400 x 300 picture in a 1002 x 502
    // area would be 1000 x 750, too high, so it becomes 667 x 500.
    int h = int(std::lround(double(picture.height()) * ww / picture.width()));
    if (h > wh) {
        h = wh;
        w = int(std::lround(double(picture.width()) * wh / picture.height()));
    }
    return {std::clamp(w, 1, ww), std::clamp(h, 1, wh)};
}

ZoomName WheelZoom(ZoomName current, double factor, double desktopFactor, bool up)
{
    if (up) {
        // The small margin keeps rounding from finding the current level again. A fitted factor of
        // 0.6 goes up to 0.75 and down to 0.5.
        for (size_t i = 0; i < std::size(kLevels); ++i)
            if (kLevels[i] > factor + 0.001)
                return kLevelNames[i];
        return current;
    }
    for (size_t i = std::size(kLevels); i-- > 0;)
        if (kLevels[i] < factor - 0.001)
            return kLevelNames[i];
    // No fixed level is smaller here, so Desktop is the last step down, taken only if it really
    // shrinks the picture.
    if (current != ZoomName::Desktop && factor > desktopFactor)
        return ZoomName::Desktop;
    return current;
}

QPointF ZoomOffset(QPointF centre, QSize window, double factor, QSize picture)
{
    const double visibleW = window.width() / factor, visibleH = window.height() / factor;
    const auto axis = [](double c, double visible, double size) {
        // With 200 of 1000 pixels visible, a centre at 950 gives 850, held to 800. A picture of
        // 100 gives -50 and is centred.
        if (size > visible)
            return std::clamp(c - visible / 2, 0.0, size - visible);
        return -(visible - size) / 2;
    };
    return {axis(centre.x(), visibleW, picture.width()), axis(centre.y(), visibleH, picture.height())};
}

QPointF InitialOffset(QSize window, QSize picture)
{
    return {picture.width() > window.width() ? (picture.width() - window.width()) / 2.0 : 0.0,
            picture.height() > window.height() ? (picture.height() - window.height()) / 2.0 : 0.0};
}

QRect CentredIn(QSize size, const QRect& workArea)
{
    // The size is cut to the area first; otherwise the clamps below could get an upper bound under
    // the lower one.
    const QSize s = size.boundedTo(workArea.size());
    QRect r(QPoint(0, 0), s);
    r.moveCenter(workArea.center());
    // QRect's right edge is inclusive, hence the + 1: in an area from 0 to 99, a width of 40
    // allows a left of at most 60.
    r.moveLeft(std::clamp(r.left(), workArea.left(), workArea.right() - s.width() + 1));
    r.moveTop(std::clamp(r.top(), workArea.top(), workArea.bottom() - s.height() + 1));
    return r;
}
