#include "platform/InputMode.h"

#include <QLineEdit>

void SetLatinOnlyInput(QLineEdit* edit, LatinInput kind)
{
    Qt::InputMethodHints hints = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    switch (kind) {
    case LatinInput::Digits:
        hints |= Qt::ImhDigitsOnly;
        break;
    case LatinInput::Password:
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData;
        edit->setEchoMode(QLineEdit::Password);
        break;
    case LatinInput::Text:
        break;
    }
    edit->setInputMethodHints(hints);
}
