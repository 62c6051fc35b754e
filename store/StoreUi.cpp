/*
 * Expands a message template in one left-to-right pass, so a percent sign inside an argument is
 * copied as is, not expanded again.
 */
#include "store/StoreUi.h"

#include "res/MarluneStrings.h"

QString FormatMessage(int stringId, const QStringList& args)
{
    const QString text = MarluneString(stringId);
    QString out;
    out.reserve(text.size());
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar spec = text.at(i + 1);
            if (spec == QLatin1Char('s') || spec == QLatin1Char('d')) {
                // Placeholders beyond the last argument become empty text.
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            if (spec == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        // A percent sign that ends the text or precedes another character stays literal.
        out += c;
    }
    return out;
}
