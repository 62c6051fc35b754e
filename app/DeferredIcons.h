// The style's standard icons read when they are first drawn.
#pragma once

#include <QProxyStyle>

// Qt's standard icons are image files, and the first image a program reads makes Qt open every image
// format plug-in installed to ask what it reads: a cost the main window's toolbars would pay for their
// overflow buttons, which are seldom shown. This style hands out its base style's standard icons as
// stand-ins that take the real icon at their first use (drawn, sized or asked for a pixmap), so a
// window that shows none of them opens without reading an image.
class CDeferredIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts CDeferredIconStyle over the application's style (once; before any window is made).
void DeferStandardIcons();
