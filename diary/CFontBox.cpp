#include "diary/CFontBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

QString CompleteFrom(const QStringList& items, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    for (const QString& item : items)
        if (item.startsWith(typed, Qt::CaseInsensitive))
            return item;
    return {};
}

int LeadingNumber(const QString& text)
{
    static const QRegularExpression kNumber(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = kNumber.match(text);
    return m.hasMatch() ? m.captured(1).left(6).toInt() : 0;
}

CFontBox::CFontBox(const QString& name, const QStringList& items, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // completion is our own, with the keys that suppress it
    addItems(items);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CFontBox::Complete);
}

void CFontBox::Complete(const QString& typed)
{
    if (m_lastKey == Qt::Key_Period || m_lastKey == Qt::Key_Backspace)
        return;
    QLineEdit* edit = lineEdit();
    if (edit->cursorPosition() != typed.size())
        return; // the caret is inside the text: the user's own selection stays
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    const QString match = CompleteFrom(items, typed);
    if (match.isEmpty())
        return;
    edit->setText(typed + match.mid(typed.size()));
    edit->setSelection(int(typed.size()), int(match.size() - typed.size()));
}

bool CFontBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        m_lastKey = key->key();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT Entered(currentText());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
