// Reading "holiday.xml" and turning its rules into the holidays of one year.
#include "holiday/CCheckHoliday.h"

#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <climits>
#include <cmath>
#include <map>

namespace
{

// One element of the document, in document (pre-)order. The descendants of element i are the
// elements i + 1 .. end - 1, which is all "first descendant of that name" needs.
struct XmlElement {
    QString name;
    QString text; // the text of the element and all its descendants, in document order
    size_t end = 0;
    QXmlStreamAttributes attributes;
};

// Returns false when the document is not well-formed; a broken file then changes nothing.
bool ReadElements(QIODevice* device, std::vector<XmlElement>& elements)
{
    QXmlStreamReader xml(device);
    std::vector<size_t> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            open.push_back(elements.size());
            elements.push_back({xml.qualifiedName().toString(), QString(), 0, xml.attributes()});
            break;
        case QXmlStreamReader::EndElement:
            elements[open.back()].end = elements.size();
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            for (size_t index : open)
                elements[index].text += xml.text();
            break;
        default:
            break;
        }
    }
    return !xml.hasError();
}

const XmlElement* FirstDescendant(const std::vector<XmlElement>& elements, size_t parent, QLatin1String name)
{
    for (size_t i = parent + 1; i < elements[parent].end; ++i) {
        if (elements[i].name == name)
            return &elements[i];
    }
    return nullptr;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The file's numbers are read the way C's atoi reads them: leading blanks, an optional sign, decimal
// digits; the first other character ends the number and no digits at all gives 0. Out-of-range
// values saturate instead of wrapping.
int ParseNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        value = -value;
    return static_cast<int>(
        std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

// A bound of a derived holiday: "YYYY" (the first or last day of that year) or "YYYY-MM-DD".
// Anything else leaves that side open.
QDate ReadBound(const XmlElement& root, const char* name, bool end)
{
    const QString text = root.attributes.value(QLatin1String(name)).toString().trimmed();
    if (text.isEmpty())
        return QDate();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    bool ok = false;
    const int year = text.toInt(&ok);
    if (!ok || year < 1 || year > 9999)
        return QDate();
    return end ? QDate(year, 12, 31) : QDate(year, 1, 1);
}

bool Within(const QDate& date, const CCheckHoliday::Period& period)
{
    return (!period.from.isValid() || date >= period.from) && (!period.to.isValid() || date <= period.to);
}

// Builds a rule from one <holiday> element, or nothing when the element has to be skipped.
std::optional<CCheckHoliday::Rule> ReadRule(const std::vector<XmlElement>& elements, size_t holiday)
{
    auto value = [&](const char* name) -> const QString* {
        const XmlElement* element = FirstDescendant(elements, holiday, QLatin1String(name));
        return element ? &element->text : nullptr;
    };
    const QString* fromYear = value("fromYear");
    const QString* toYear = value("toYear");
    const QString* name = value("name");
    const QString* month = value("month");
    const QString* kind = value("kind");
    if (!fromYear || !toYear || !name || !month || !kind)
        return std::nullopt;

    CCheckHoliday::Rule rule;
    rule.fromYear = ParseNumber(*fromYear);
    rule.toYear = ParseNumber(*toYear);
    // Indentation around the name in a hand-edited file is not part of the name.
    rule.name = name->trimmed();
    rule.month = ParseNumber(*month);
    const int kindNumber = ParseNumber(*kind);
    if (rule.name.size() > CCheckHoliday::MaxNameLength || rule.month < 1 || rule.month > 12 ||
        kindNumber < 1 || kindNumber > 4)
        return std::nullopt;
    rule.kind = static_cast<CCheckHoliday::Kind>(kindNumber);

    if (rule.kind == CCheckHoliday::Kind::Fixed) {
        const QString* day = value("day");
        if (!day)
            return std::nullopt;
        rule.day = ParseNumber(*day);
    } else if (rule.kind == CCheckHoliday::Kind::NthMonday) {
        const QString* week = value("week");
        if (!week)
            return std::nullopt;
        rule.week = ParseNumber(*week);
    }
    return rule;
}

// The week-th Monday of the month, or an invalid date when the month has no such Monday.
QDate NthMonday(int year, int month, int week)
{
    const QDate first(year, month, 1);
    if (!first.isValid() || week < 1)
        return QDate();
    const QDate monday = first.addDays((Qt::Monday - first.dayOfWeek() + 7) % 7 + 7 * qint64(week - 1));
    return monday.month() == month ? monday : QDate();
}

// The equinox moves by about 0.242194 of a day a year and jumps back by a day in every leap year.
// The leap correction has to round down: truncating it toward zero, as the program once did, puts
// every equinox before 2000 a day early (1999's vernal equinox came out as 20 instead of 21 March).
// Within 1948..2099 the result matches the astronomical day in Japan except for the vernal
// equinox of 1960, which the shipped holiday.xml gives as a fixed date.
int EquinoxDay(int year, double base)
{
    const double years = year - 2000.0;
    return static_cast<int>(std::trunc(years * 0.242194 + base - std::floor(years * 0.25)));
}

const CCheckHoliday::Entry* FindIn(const std::vector<CCheckHoliday::Entry>& list, const QDate& date)
{
    // Two invalid QDates compare equal, so an impossible date must never be looked for or found.
    if (!date.isValid())
        return nullptr;
    for (const CCheckHoliday::Entry& entry : list) {
        if (entry.date.isValid() && entry.date == date)
            return &entry;
    }
    return nullptr;
}

void AddCapped(std::vector<CCheckHoliday::Entry>& list, CCheckHoliday::Entry entry)
{
    if (list.size() < static_cast<size_t>(CCheckHoliday::MaxYearEntries))
        list.push_back(std::move(entry));
}

} // namespace

QString CCheckHoliday::ProgramFolderPath()
{
    return ProgramDataFile(QStringLiteral("holiday.xml"));
}

bool CCheckHoliday::Load(const QString& path)
{
    // Kept from the Windows program: a path that does not fit MAX_PATH loads no rules.
    if (path.isEmpty() || QDir::toNativeSeparators(path).size() > MaxPathLength)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<XmlElement> elements;
    if (!ReadElements(&file, elements))
        return false;

    m_rules.clear();
    m_year.clear();
    m_cachedYear = -1;
    // The root's optional attributes bound the derived holidays; readers that do not know them
    // derive both in every year.
    m_substitutes = Period{};
    m_citizens = Period{};
    if (!elements.empty()) {
        m_substitutes = {ReadBound(elements.front(), "substituteFrom", false),
                         ReadBound(elements.front(), "substituteTo", true)};
        m_citizens = {ReadBound(elements.front(), "citizensFrom", false),
                      ReadBound(elements.front(), "citizensTo", true)};
    }
    // Only the first MaxRules <holiday> elements are looked at; a rejected one still uses up a place.
    int seen = 0;
    for (size_t i = 0; i < elements.size() && seen < MaxRules; ++i) {
        if (elements[i].name != QLatin1String("holiday"))
            continue;
        ++seen;
        if (std::optional<Rule> rule = ReadRule(elements, i))
            m_rules.push_back(std::move(*rule));
    }
    return true;
}

void CCheckHoliday::ComputeYear(int year) const
{
    m_year.clear();
    for (const Rule& rule : m_rules) {
        if (year < rule.fromYear || year > rule.toYear)
            continue;
        QDate date;
        switch (rule.kind) {
        case Kind::Fixed:
            date = QDate(year, rule.month, rule.day); // stays invalid for 31 April and the like
            break;
        case Kind::NthMonday:
            date = NthMonday(year, rule.month, rule.week);
            if (!date.isValid())
                continue;
            break;
        case Kind::VernalEquinox:
            date = QDate(year, 3, EquinoxDay(year, 20.69115));
            break;
        case Kind::AutumnalEquinox:
            date = QDate(year, 9, EquinoxDay(year, 23.09));
            break;
        }
        AddCapped(m_year, {date, Tag::Rule, rule.name});
    }

    // A holiday on a Sunday moves to the first following day that is not itself a rule holiday. Only
    // rule holidays are in the list yet, so a substitute never pushes another one along.
    std::vector<Entry> substitutes;
    for (const Entry& holiday : m_year) {
        if (!holiday.date.isValid() || holiday.date.dayOfWeek() != Qt::Sunday ||
            !Within(holiday.date, m_substitutes))
            continue;
        QDate day = holiday.date.addDays(1);
        while (FindIn(m_year, day))
            day = day.addDays(1);
        AddCapped(substitutes, {day, Tag::Substitute, QStringLiteral("振替休日")});
    }
    for (Entry& entry : substitutes)
        AddCapped(m_year, std::move(entry));

    // A weekday squeezed between two rule holidays becomes a holiday too; substitutes count as taken
    // days but never as one of the two enclosing holidays.
    std::vector<Entry> citizens;
    for (const Entry& holiday : m_year) {
        if (holiday.tag != Tag::Rule || !holiday.date.isValid())
            continue;
        const Entry* next = FindIn(m_year, holiday.date.addDays(2));
        if (!next || next->tag != Tag::Rule)
            continue;
        const QDate between = holiday.date.addDays(1);
        if (between.dayOfWeek() != Qt::Sunday && !FindIn(m_year, between) && Within(between, m_citizens))
            AddCapped(citizens, {between, Tag::Citizens, QStringLiteral("国民の休日")});
    }
    for (Entry& entry : citizens)
        AddCapped(m_year, std::move(entry));

    m_cachedYear = year;
}

const std::vector<CCheckHoliday::Entry>& CCheckHoliday::YearEntries(int year) const
{
    if (year != m_cachedYear)
        ComputeYear(year);
    return m_year;
}

std::optional<QString> CCheckHoliday::HolidayName(const QDate& date) const
{
    if (!date.isValid())
        return std::nullopt;
    const Entry* entry = FindIn(YearEntries(date.year()), date);
    return entry ? std::optional<QString>(entry->name) : std::nullopt;
}

bool CCheckHoliday::IsHoliday(const QDate& date) const
{
    return date.isValid() && FindIn(YearEntries(date.year()), date);
}

QStringList CCheckHoliday::ListYear(int year) const
{
    // One line per day with the name the queries would give (the first entry of that date). A
    // substitute that spills into January of the next year is left out: a query for that day looks
    // only at the next year's list.
    std::map<QDate, QString> days;
    for (const Entry& entry : YearEntries(year)) {
        if (entry.date.isValid() && entry.date.year() == year)
            days.try_emplace(entry.date, entry.name);
    }
    QStringList lines;
    for (const auto& [date, name] : days)
        lines.append(date.toString(Qt::ISODate) + u' ' + name);
    return lines;
}
