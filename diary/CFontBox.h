// The format bar's editable boxes (font name and font size): a list to choose from, completion of
// what is typed from the list, and Enter kept in the box.
#pragma once

#include <QComboBox>

class QMenu;

// The first of `items` that begins with `typed` (case ignored), or an empty string.
QString CompleteFrom(const QStringList& items, const QString& typed);
// The leading integer of a size text; 0 when there is none.
int LeadingNumber(const QString& text);

class CFontBox : public QComboBox
{
    Q_OBJECT
public:
    CFontBox(const QString& name, const QStringList& items, QWidget* parent);
    // Draws each list item in the face it names (the font-name box).
    void DrawItemsInOwnFace();
    // The box's own edit menu: cut, copy and paste within the box.
    QMenu* BuildEditMenu();

Q_SIGNALS:
    // Enter in the box, with the box's text.
    void Entered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Complete(const QString& typed);
    int m_lastKey = 0;
};
