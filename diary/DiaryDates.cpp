/*
 * Converts between diary dates and their fixed-width Japanese titles, where a month or day of 0
 * stands for a whole year or month.
 */
#include "diary/DiaryDates.h"

#include <QDate>

namespace
{
int Number(const QString& text, int from, int count)
{
    bool ok = false;
    const int n = text.mid(from, count).toInt(&ok);
    return ok ? n : 0;
}
} // namespace

QString DiaryWeekday(const DiaryDate& date)
{
    const QDate d(date.year, date.month, date.day);
    if (!d.isValid())
        return {};
    static const char16_t kNames[] = u"日月火水木金土";
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder moves Sunday to index
    // 0.
    return QString(QChar(kNames[d.dayOfWeek() % 7]));
}

QString MakeDiaryTitle(const DiaryDate& date)
{
    if (date.month == 0)
        return QString::asprintf("%04d", date.year) + QStringLiteral("年");
    if (date.day == 0)
        return QString::asprintf("%04d", date.year) + QStringLiteral("年") +
               QString::asprintf("%02d", date.month) + QStringLiteral("月");
    // An impossible day leaves the brackets empty: 30 February ends in "30日()".
    return QString::asprintf("%04d", date.year) + QStringLiteral("年") +
           QString::asprintf("%02d", date.month) + QStringLiteral("月") +
           QString::asprintf("%02d", date.day) + QStringLiteral("日(") + DiaryWeekday(date) +
           QStringLiteral(")");
}

DiaryDate ParseDiaryTitle(const QString& title)
{
    DiaryDate date;
    date.year = Number(title, 0, 4);
    // The day is looked for only after the month mark was found, and the size tests keep at() in
    // range.
    if (title.size() > 7 && title.at(7) == QChar(u'月')) {
        date.month = Number(title, 5, 2);
        if (title.size() > 10 && title.at(10) == QChar(u'日'))
            date.day = Number(title, 8, 2);
    }
    return date;
}

QString DiaryLink(const DiaryDate& date)
{
    return QStringLiteral("【日記:") + date.SlashText() + QStringLiteral("】");
}
