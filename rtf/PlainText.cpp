#include "rtf/PlainText.h"

#include <QTextDocument>

namespace rtf
{

QString plainText(const QTextDocument& document)
{
    QString text = document.toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // the start of a frame (a table, a cell)
        case 0xFDD1: // its end
            c = QLatin1Char('\n');
            break;
        case QChar::ObjectReplacementCharacter:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace rtf
