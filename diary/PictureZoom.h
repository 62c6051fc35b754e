// The picture viewer's zoom arithmetic apart from its window: the named zoom steps, the fit into
// the work area, the wheel's levels and the offsets that keep the picture centred or clamped.
#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>

enum class ZoomName { H4, H2, H3_4, X1, X1_5, X2, X3, X4, Desktop };

// "h4", "h2", ... "desktop".
const char* ZoomText(ZoomName zoom);
// The fixed factor of a zoom; 0 for "desktop", whose factor depends on the window.
double ZoomFactor(ZoomName zoom);

// The picture of `picture` pixels scaled into the work area less 2 pixels each way, aspect kept.
QSize FitSize(QSize picture, QSize workArea);

// The wheel's next zoom from `current` with factor `factor` (`desktopFactor`: the fit's factor);
// `up` zooms in. Returns `current` when there is no step.
ZoomName WheelZoom(ZoomName current, double factor, double desktopFactor, bool up);

// The image point at the window's top-left after a zoom: `centre` (image coordinates) stays in the
// middle of a `window`-sized view at `factor`; a picture smaller than the view is centred, a larger
// one clamped to its edges.
QPointF ZoomOffset(QPointF centre, QSize window, double factor, QSize picture);
// The offset of a new picture at "1x" in a window of `window` pixels: its middle shown.
QPointF InitialOffset(QSize window, QSize picture);
// `size` centred in `workArea` and clamped to it.
QRect CentredIn(QSize size, const QRect& workArea);
