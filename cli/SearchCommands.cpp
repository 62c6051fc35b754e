// marlune-cli search: the list search of the search window, one JSON line per hit in its order.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "res/MarluneStrings.h"
#include "search/CSearchEngine.h"
#include "store/Progress.h"

namespace
{
// Kinds 0 and 1 have names of their own. Every other value counts as an attachment, because Search
// reads kinds from 2 up as 2 plus the attachment's index.
QString KindName(int kind)
{
    return kind == 0   ? QStringLiteral("title")
           : kind == 1 ? QStringLiteral("body")
                       : QStringLiteral("attachment");
}

// Options and flags are taken out of args first, so what is left must be exactly the search text.
// All argument checks come before the store is opened, so a bad command line fails without
// touching the data file.
int Search(CCliContext& c, QStringList args)
{
    SearchConditions conditions;
    const QString andText = TakeOption(args, QStringLiteral("--and"));
    const QString orText = TakeOption(args, QStringLiteral("--or"));
    const bool without = TakeFlag(args, QStringLiteral("--not"));
    const QString from = ParseKey(TakeOption(args, QStringLiteral("--from")), false);
    const QString to = ParseKey(TakeOption(args, QStringLiteral("--to")), true);
    conditions.fold.distinguishCase = TakeFlag(args, QStringLiteral("--case"));
    conditions.fold.distinguishWidth = TakeFlag(args, QStringLiteral("--width"));
    conditions.fold.distinguishKana = TakeFlag(args, QStringLiteral("--kana"));
    // With nothing left the error names TEXT; with two or more arguments it names the second, the
    // first one too many.
    if (args.size() != 1)
        throw UsageError(args.value(1, QStringLiteral("TEXT")));
    // A null string means the option was not given, which is why these tests use isNull and not
    // isEmpty.
    if (!andText.isNull() && !orText.isNull())
        throw UsageError(QStringLiteral("--and/--or"));
    if (without && andText.isNull())
        throw UsageError(QStringLiteral("--not"));
    conditions.firstText = args.first();
    if (conditions.firstText.isEmpty())
        throw CliError{Str::EnterSearchText, {}, 2};
    conditions.andMode = !andText.isNull();
    conditions.orMode = !orText.isNull();
    conditions.secondText = conditions.andMode ? andText : orText;
    conditions.contain = !without;
    // One bound is enough to switch the period on; the other key then keeps its default from
    // SearchConditions. Equal keys pass the check below, so a single day is a valid range.
    conditions.period = !from.isEmpty() || !to.isEmpty();
    if (!from.isEmpty())
        conditions.fromKey = from;
    if (!to.isEmpty())
        conditions.toKey = to;
    if (conditions.fromKey > conditions.toKey)
        throw CliError{Str::FromAfterTo, {}, 2};
    conditions.Prepare();

    CDiaryStore& store = c.OpenStore(true);
    CSearchEngine engine(store);
    CNoProgress progress;
    std::vector<FindListInfo> hits;
    // Any result but Found ends in main's error handler before a line is printed, so a search
    // without hits is an error, not empty output.
    if (engine.BuildHitList(conditions, progress, &hits) != CSearchEngine::ListResult::Found)
        throw CliError{Str::TextNotFound};
    // Kind 5 prints as "attachment" with number 3. Titles and bodies print number 0, as the first
    // attachment does, so only the kind tells them apart.
    for (const FindListInfo& h : hits)
        PrintJson(QJsonObject{{QStringLiteral("date"), h.date.DashText()},
                              {QStringLiteral("kind"), KindName(h.kind)},
                              {QStringLiteral("number"), h.kind >= 2 ? h.kind - 2 : 0},
                              {QStringLiteral("excerpt"), h.text}});
    return 0;
}

const RegisterCommand
    kSearch("search",
            "search TEXT [--and TEXT | --or TEXT] [--not] [--from DATE] [--to DATE] [--case] "
            "[--width] [--kana]",
            Search);
} // namespace
