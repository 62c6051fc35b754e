// The holidays of a year, from the "holiday.xml" beside the program.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "holiday/CCheckHoliday.h"
#include "res/MarluneStrings.h"

namespace
{
int Holidays(CCliContext&, QStringList args)
{
    if (args.size() != 1)
        throw UsageError(args.value(1, QStringLiteral("YEAR")));
    const int year = ParseNumber(args.first(), 1, 9999);
    CCheckHoliday holidays;
    if (!holidays.Load(CCheckHoliday::ProgramFolderPath()))
        throw CliError{Str::CliCannotRead, {}, 1, CCheckHoliday::ProgramFolderPath()};
    // Each line of the list is "YYYY-MM-DD name".
    for (const QString& line : holidays.ListYear(year))
        PrintJson({{QStringLiteral("date"), line.left(10)}, {QStringLiteral("name"), line.mid(11)}});
    return 0;
}

const RegisterCommand kHolidays("holidays", "holidays YEAR", Holidays);
} // namespace
