#include "diary/CChildFrame.h"

#include "diary/CHeadView.h"
#include "diary/CMarluneView.h"
#include "diary/CPictureView.h"

#include <QVBoxLayout>

CChildFrame::CChildFrame(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("diaryFrame"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_head = new CHeadView(doc, host, this);
    m_pictures = new CPictureView(doc, host, this);
    m_body = new CMarluneView(doc, host, this);
    rows->addWidget(m_head);
    rows->addWidget(m_pictures);
    rows->addWidget(m_body, 1);
    // Tab past the last control of the head view lands in the picture row, or in the body while the
    // row is empty.
    setTabOrder(m_head, m_pictures);
    setTabOrder(m_pictures, m_body);
}

void CChildFrame::SetNoteLayout(bool note)
{
    m_head->SetNoteLayout(note);
}

QWidget* CChildFrame::PictureRow() const
{
    return m_pictures;
}
