#include "app/CProgressWnd.h"

#include "app/Dpi.h"
#include "res/MarluneStrings.h"

#include <QApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

CProgressWnd::CProgressWnd(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         (owner ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint)),
      m_owner(owner), m_taskbar(owner)
{
    setObjectName(QStringLiteral("progressWindow"));
    // Input to the other windows waits while the work runs; only this window takes clicks.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(ScaleByDpi(300), ScaleByDpi(112));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setGeometry((width() - ScaleByDpi(253)) / 2, ScaleByDpi(16), ScaleByDpi(253), ScaleByDpi(15));
    m_cancel = new QPushButton(MarluneString(Str::CancelButton), this);
    m_cancel->setObjectName(QStringLiteral("progressCancelButton"));
    m_cancel->setGeometry((width() - ScaleByDpi(90)) / 2, ScaleByDpi(48), ScaleByDpi(90), ScaleByDpi(26));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

CProgressWnd::~CProgressWnd() = default;

void CProgressWnd::Open(const QString& caption)
{
    m_cancelled = false;
    setWindowTitle(caption);
    m_bar->setValue(0);
    const QRect area =
        m_owner ? m_owner->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
    if (m_owner)
        if (auto* bar = m_owner->findChild<QMenuBar*>())
            bar->setEnabled(false);
    m_taskbar.SetState(CTaskbarProgress::State::Normal);
    show();
    QCoreApplication::processEvents();
}

int CProgressWnd::SetPos(int percent)
{
    m_bar->setValue(percent);
    m_taskbar.SetValue(percent);
    // The window is modal, so this runs paints, timers and this window's own clicks; input meant for
    // other windows is refused by the modality instead of reaching half-finished work.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_cancelled ? Cancelled : Continue;
}

void CProgressWnd::Close()
{
    hide();
    m_taskbar.SetState(CTaskbarProgress::State::NoProgress);
    if (m_owner)
        if (auto* bar = m_owner->findChild<QMenuBar*>())
            bar->setEnabled(true);
}
