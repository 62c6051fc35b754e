#include "platform/InputMode.h"

#include <QAbstractSpinBox>
#include <QInputMethodQueryEvent>
#include <QLineEdit>

namespace
{
constexpr Qt::InputMethodHints kLatin = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

// Answers the platform's input-method queries for its widget with "not enabled". QLineEdit reports
// itself enabled for input methods whatever its WA_InputMethodEnabled attribute says, and that
// answer is what the IBus and Fcitx front ends ask before they take the keys; hints alone are
// ignored by Mozc.
class CInputMethodOff : public QObject
{
public:
    explicit CInputMethodOff(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::InputMethodQuery)
            return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        for (int bit = 0; bit < 32; ++bit) {
            const auto one = static_cast<Qt::InputMethodQuery>(1u << bit);
            if (query->queries() & one)
                query->setValue(one, one == Qt::ImEnabled ? QVariant(false) : widget->inputMethodQuery(one));
        }
        return true;
    }
};

void KeepInputMethodOut(QWidget* widget, Qt::InputMethodHints hints)
{
    widget->setInputMethodHints(hints);
    widget->setAttribute(Qt::WA_InputMethodEnabled, false);
    static const char kMarked[] = "marluneInputMethodOff";
    if (!widget->property(kMarked).toBool()) {
        widget->setProperty(kMarked, true);
        new CInputMethodOff(widget);
    }
}
} // namespace

void SetLatinOnlyInput(QLineEdit* edit, LatinInput kind)
{
    Qt::InputMethodHints hints = kLatin;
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
    KeepInputMethodOut(edit, hints);
}

void SetLatinOnlyInput(QAbstractSpinBox* box)
{
    KeepInputMethodOut(box, kLatin | Qt::ImhDigitsOnly);
    // The focus goes to the box's own line edit, which answers the input method itself.
    if (auto* edit = box->findChild<QLineEdit*>())
        KeepInputMethodOut(edit, kLatin | Qt::ImhDigitsOnly);
}
