/*
 * An editable combo box that completes typed text from its own list. A key press in the line edit
 * passes through the event filter first, which records the key; the textEdited signal that follows
 * runs the completion, and that record decides whether it acts. Enter is turned into a signal and
 * goes no further. The matching and number parsing are free functions that need no widget.
 */
#include "diary/CFontBox.h"

#include "res/CommandIds.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>

namespace
{
// A face-name item drawn in its own face, 16 pixels high, on white; inverted while selected.
class COwnFaceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Hovering counts as selection, so the row under the pointer is inverted too.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        p->save();
        p->fillRect(option.rect, selected ? Qt::black : Qt::white);
        const QString face = index.data(Qt::DisplayRole).toString();
        QFont font(face);
        font.setPixelSize(16);
        p->setFont(font);
        p->setPen(selected ? Qt::white : Qt::black);
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    face);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A fixed 20 pixels leaves room around the 16 pixel text whatever face a row uses.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 20};
    }
};
} // namespace

QString CompleteFrom(const QStringList& items, const QString& typed)
{
    // An empty string is a prefix of every item, so without this the first item would be returned.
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
    // Cutting to six digits keeps toInt within range: "12pt" gives 12, "12345678" gives 123456.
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
    // textEdited fires for user edits only, so the setText in Complete does not start another
    // completion.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CFontBox::Complete);
    lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = BuildEditMenu();
        menu->exec(lineEdit()->mapToGlobal(at));
        // The menu is a child of the box, so without this one would pile up for each right click.
        menu->deleteLater();
    });
}

void CFontBox::DrawItemsInOwnFace()
{
    setItemDelegate(new COwnFaceDelegate(this));
}

QMenu* CFontBox::BuildEditMenu()
{
    QLineEdit* edit = lineEdit();
    auto* menu = new QMenu(QStringLiteral("コンボ"), this);
    menu->setObjectName(QStringLiteral("boxEditMenu"));
    auto add = [&](int id, const QString& text, bool enabled, auto act) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, edit, [edit, act] { (edit->*act)(); });
    };
    const bool selected = edit->hasSelectedText();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    add(Cmd::BoxCut, QStringLiteral("切り取り(&T)\tCtrl+X"), selected, &QLineEdit::cut);
    add(Cmd::BoxCopy, QStringLiteral("コピー(&C)\tCtrl+C"), selected, &QLineEdit::copy);
    add(Cmd::BoxPaste, QStringLiteral("貼り付け(&P)\tCtrl+V"), clipboard && !clipboard->text().isEmpty(),
        &QLineEdit::paste);
    return menu;
}

void CFontBox::Complete(const QString& typed)
{
    // After Backspace a completion would put back the tail just deleted.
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
    // The user's own letters are kept and only the rest is taken from the item: "ari" with "Arial"
    // becomes "arial" with "al" selected, so the next key overwrites the suggestion.
    edit->setText(typed + match.mid(typed.size()));
    edit->setSelection(int(typed.size()), int(match.size() - typed.size()));
}

bool CFontBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Recorded before the edit handles the key, so Complete sees the key that caused the
        // change.
        m_lastKey = key->key();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT Entered(currentText());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
