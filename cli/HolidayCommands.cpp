// The holidays of a year, from the "holiday.xml" beside the program.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "holiday/CCheckHoliday.h"
#include "res/MarluneStrings.h"

namespace
{
int Holidays(CCliContext&, QStringList args)
{
    bool ok = false;
    const int year = args.size() == 1 ? args.first().toInt(&ok) : 0;
    if (!ok || year < 1 || year > 9999)
        throw CliError{Str::CliBadArguments, {}, 2};
    CCheckHoliday holidays;
    if (!holidays.Load(CCheckHoliday::ProgramFolderPath()))
        throw CliError{Str::CliCannotRead};
    for (const QString& line : holidays.ListYear(year))
        PrintLine(line);
    return 0;
}

const RegisterCommand kHolidays("holidays", "holidays YEAR", Holidays);
} // namespace
