// What the drawing part's commands share beside the context: the body font of the window.
#pragma once

#include <QFont>

// The body editor's default font (FONT/NAME, FONT/HEIGHT) for plain bodies.
QFont BodyFont();
