/*
 * Paints a plain substitute page in three fills: a pale strip, a grey line across it and the body
 * colour below.
 */
#include "app/CEmptyEntryPage.h"

#include "diary/CTabBand.h"
#include "diary/IDiaryHost.h"

#include <QPainter>

CEmptyEntryPage::CEmptyEntryPage(std::function<int()> backColour, QWidget* parent)
    : QWidget(parent), m_backColour(std::move(backColour))
{
    setObjectName(QStringLiteral("emptyEntryPage"));
}

void CEmptyEntryPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int band = CTabBand::kHeight + 3;
    p.fillRect(QRect(0, 0, width(), band), QColor(240, 240, 255));
    // The strip is three rows taller than CTabBand::kHeight, and the line takes the middle one.
    p.fillRect(QRect(0, CTabBand::kHeight + 1, width(), 1), QColor(128, 128, 128));
    p.fillRect(QRect(0, band, width(), height() - band), ColorFromRef(uint32_t(m_backColour())));
}
