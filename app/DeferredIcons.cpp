/*
 * Puts an icon engine in place of each standard icon that can be deferred. The engine keeps the
 * request (style, icon number, option, widget) and asks the base style once, at the first paint,
 * pixmap or size query; later queries use the kept icon. DeferStandardIcons installs the proxy
 * style that hands these engines out.
 */
#include "app/DeferredIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace
{
class CDeferredIconEngine : public QIconEngine
{
public:
    CDeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                        const QWidget* widget)
        : m_style(const_cast<QStyle*>(style)), m_which(which), m_hasOption(option != nullptr),
          m_widget(const_cast<QWidget*>(widget))
    {
        if (option)
            m_option = *option;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // A copy takes over the icon if it was already read; a copy made earlier reads its own at its
    // first use.
    QIconEngine* clone() const override { return new CDeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("CDeferredIconEngine"); }
    // Standard icons are never empty; answering without reading keeps the stand-in unread.
    bool isNull() override { return m_resolved && m_icon.isNull(); }

private:
    const QIcon& Icon()
    {
        if (!m_resolved) {
            // Set before the style is asked, so a missing style or an empty icon is not tried
            // again at every paint. If the style is gone, m_icon stays empty and isNull() then
            // says so.
            m_resolved = true;
            if (m_style)
                m_icon = m_style->standardIcon(m_which, m_hasOption ? &m_option : nullptr, m_widget.data());
        }
        return m_icon;
    }

    // Held weakly (QPointer takes no const objects): the style and the widget may go first.
    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_hasOption;
    QStyleOption m_option;
    QPointer<QWidget> m_widget;
    bool m_resolved = false;
    QIcon m_icon;
};
} // namespace

QIcon CDeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                       const QWidget* widget) const
{
    // The option is kept as a copy; one of a derived kind would lose its own fields in it.
    if ((option && option->type != QStyleOption::SO_Default) || !baseStyle())
        return QProxyStyle::standardIcon(which, option, widget);
    // QIcon takes ownership of the engine. The engine gets the base style, not this one: asking
    // this style again would only return another deferred icon, without end.
    return QIcon(new CDeferredIconEngine(baseStyle(), which, option, widget));
}

void DeferStandardIcons()
{
    // A second call would otherwise wrap the proxy in another proxy.
    if (dynamic_cast<CDeferredIconStyle*>(QApplication::style()))
        return;
    // A new instance is made by name because the proxy takes ownership of its base, while setStyle
    // disposes of the style it replaces. When the factory knows no such name, the current style
    // stays.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (base)
        QApplication::setStyle(new CDeferredIconStyle(base));
}
