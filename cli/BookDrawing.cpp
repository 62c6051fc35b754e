// marlune-cli book: a period of the diary as a PDF book or a folder of web pages.
#include "book/HtmlBook.h"
#include "book/PdfBook.h"
#include "book/SafeOutput.h"
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "cli/DrawingCommands.h"
#include "holiday/CCheckHoliday.h"
#include "platform/JapaneseFaces.h"
#include "res/MarluneStrings.h"
#include "store/Progress.h"

#include <QJsonObject>

namespace
{
// Turns the command line into BookOptions, opens the store read-only and has either WritePdfBook
// or WriteHtmlBook write the period. The options and the target are checked before the store is
// opened, so a mistake there ends the command before any passphrase prompt. The writer's status
// then decides the end: Done prints the page, entry and picture figures as JSON, the others are
// thrown as a CliError with exit code 1.
int Book(CCliContext& c, QStringList args)
{
    const QString from = TakeOption(args, QStringLiteral("--from"));
    const QString to = TakeOption(args, QStringLiteral("--to"));
    const QString pdf = TakeOption(args, QStringLiteral("--pdf"));
    const QString html = TakeOption(args, QStringLiteral("--html"));
    const QString pictures = TakeOption(args, QStringLiteral("--pictures"));
    const QString page = TakeOption(args, QStringLiteral("--page"));
    const QString title = TakeOption(args, QStringLiteral("--title"));
    const bool noNotes = TakeFlag(args, QStringLiteral("--no-notes"));
    ExpectNoMore(args);
    if (from.isEmpty())
        throw UsageError(QStringLiteral("--from"));
    if (to.isEmpty())
        throw UsageError(QStringLiteral("--to"));
    // Equal means that both or neither was given; exactly one target is wanted.
    if (pdf.isEmpty() == html.isEmpty())
        throw UsageError(QStringLiteral("--pdf / --html"));

    book::BookOptions options;
    options.fromKey = ParseKey(from, false);
    // A month takes in all its days: 2024-03 gives 20240300 as the lower bound and 20240399 as the
    // upper one.
    options.toKey = ParseKey(to, true);
    // Null means the option is absent; an empty value is not null and is looked up as a name.
    if (!pictures.isNull() && !book::PicturesFromName(pictures, &options.pictures))
        throw UsageError(pictures);
    if (!page.isNull() && !book::PaperFromName(page, &options.paper))
        throw UsageError(page);
    options.title = title;
    options.notes = !noNotes;
    const QString target = pdf.isEmpty() ? html : pdf;
    if (!(pdf.isEmpty() ? book::FolderTargetFree(target) : book::FileTargetFree(target)))
        throw CliError{Str::BookTargetRefused, {target}, 1, target};

    // The options keep only a pointer to this object, so it has to live until the writer returns.
    CCheckHoliday holidays;
    if (holidays.Load(CCheckHoliday::ProgramFolderPath()))
        options.holidays = &holidays; // a book without holiday names is still a book
    InstallJapaneseFaceSubstitutes();
    options.bodyFont = BodyFont();
    CDiaryStore& s = c.OpenStore(true);
    CNoProgress progress;
    const book::BookOutcome r = pdf.isEmpty() ? book::WriteHtmlBook(s, options, html, progress)
                                              : book::WritePdfBook(s, options, pdf, progress);
    switch (r.status) {
    case book::BookStatus::Done:
        break;
    case book::BookStatus::Nothing:
        throw CliError{Str::BookNothing, {}, 1, from + QStringLiteral("..") + to};
    case book::BookStatus::TargetRefused:
        throw CliError{Str::BookTargetRefused, {target}, 1, target};
    case book::BookStatus::Cancelled:
    case book::BookStatus::WriteFailed:
        throw CliError{Str::BookWriteFailed, {target}, 1, target};
    }
    QJsonObject o;
    o[QStringLiteral("pages")] = r.figures.pages;
    o[QStringLiteral("entries")] = r.figures.entries;
    o[QStringLiteral("pictures")] = r.figures.pictures;
    PrintJson(o);
    return 0;
}

// Sets only the run pointer in the command table; the usage and the drawing flag listed under the
// same name stay.
const ProvideDrawingCommand kBook("book", Book); // its usage: DrawingCommands.cpp
} // namespace
