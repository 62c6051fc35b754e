// marlune-cli print: an entry's body on the pages the window program prints, written to a PDF.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "platform/JapaneseFaces.h"
#include "print/BodyPrinter.h"
#include "res/MarluneStrings.h"
#include "rtf/RtfReader.h"

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QSettings>
#include <QTextDocument>

namespace
{
// The body editor's default font (FONT/NAME, FONT/HEIGHT in tenths of a point) for plain bodies.
QFont BodyFont()
{
    // The size is stored in tenths: 95 gives 9.5 points, and a missing value gives 110, or 11
    // points. Zero, a negative number or text that is no number (toInt then yields 0) also falls
    // back to 11.
    QSettings profile;
    QFont font(profile.value(QStringLiteral("FONT/NAME"), QStringLiteral("ＭＳ Ｐゴシック")).toString());
    const int tenths = profile.value(QStringLiteral("FONT/HEIGHT"), 110).toInt();
    font.setPointSizeF(tenths > 0 ? tenths / 10.0 : 11.0);
    return font;
}

int Print(CCliContext& c, QStringList args)
{
    if (args.isEmpty())
        throw CliError{Str::CliBadArguments, {}, 2};
    const DiaryDate date = ParseDate(args.takeFirst());
    const QString pdf = TakeOption(args, QStringLiteral("--pdf"));
    ExpectNoMore(args);
    // Covers both an omitted --pdf and an empty one, before the store is opened.
    if (pdf.isEmpty())
        throw CliError{Str::CliBadArguments, {}, 2};
    CDiaryStore& s = c.OpenStore(true);
    if (s.FindEntryHead(date) == 0)
        throw CliError{Str::CliNoEntry};

    InstallJapaneseFaceSubstitutes();
    QTextDocument body;
    body.setDefaultFont(BodyFont());
    // The rich body is skipped in plain text mode. If there is none, or it cannot be read as RTF,
    // the plain text is used, and setPlainText replaces anything a failed read left in the
    // document.
    const std::optional<QByteArray> rich = s.GetPlainTextMode() ? std::nullopt : s.ReadRichBody(date);
    if (!rich || !rtf::readRtf(*rich, &body))
        body.setPlainText(s.ReadPlainBodyText(date).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // An empty body creates no writer, so no PDF is made. The command still succeeds, reporting 0
    // pages and an empty "pdf".
    int pages = 0;
    if (!body.isEmpty()) {
        QPdfWriter writer(pdf);
        writer.setTitle(QStringLiteral("No Title"));
        writer.setCreator(MarluneString(Str::MainTitle));
        writer.setPageSize(QPageSize(QPageSize::A4));
        pages = print::PrintBody(body, writer);
    }
    // A negative count is PrintBody's sign of failure, unlike the 0 of an empty body.
    if (pages < 0)
        throw CliError{Str::CliCannotWritePdf, {pdf}};
    QJsonObject o;
    o[QStringLiteral("date")] = date.DashText();
    o[QStringLiteral("pdf")] = pages > 0 ? pdf : QString();
    o[QStringLiteral("pages")] = pages;
    PrintJson(o);
    return 0;
}

const RegisterCommand kPrint("print", "print DATE --pdf FILE", Print);
} // namespace
