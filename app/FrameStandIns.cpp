/*
 * Builds a plain coloured panel that fills the sidebar's place and settles who deletes it.
 */
#include "app/FrameStandIns.h"

#include <QWidget>

CEmptySidebar::CEmptySidebar() : m_widget(new QWidget)
{
    m_widget->setObjectName(QStringLiteral("sidebarPlaceholder"));
    m_widget->setAutoFillBackground(true);
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, QColor(0xE8, 0xF0, 0xFA));
    m_widget->setPalette(palette);
}

CEmptySidebar::~CEmptySidebar()
{
    // A parent widget deletes its children, so only a panel never placed is deleted here.
    if (!m_widget->parent())
        delete m_widget;
}
