/*
 * A password line edit that emits characterTyped after the base class has handled a printable key,
 * so listeners read the updated text.
 */
#include "app/CPasswordTextBox.h"

#include "platform/InputMode.h"

#include <QKeyEvent>

CPasswordTextBox::CPasswordTextBox(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(kMaxLength);
    SetLatinOnlyInput(this, LatinInput::Password);
}

void CPasswordTextBox::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        Q_EMIT characterTyped();
}
