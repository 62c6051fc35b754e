// Lengths are given for 96 dots per inch and scaled to the screen's resolution, read once at start.
#pragma once

#include <QRect>

void SetScreenResolution(int dotsPerInch);
int ScreenResolution();
int ScaleByDpi(int length96);
int ScaleByDpi(int length96, int dotsPerInch);

// The main window's first rectangle: 1100 × 800 (scaled) centred on the work area, kept inside it.
// The rectangle is given as edges (left, top, right, bottom), as the settings store it.
struct WindowEdges {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowEdges&) const = default;
};
WindowEdges DefaultWindowEdges(const WindowEdges& workArea, int dotsPerInch);
WindowEdges EdgesOf(const QRect& rect);
QRect RectOf(const WindowEdges& edges);
