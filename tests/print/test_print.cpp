// The print painter on a PDF: page numbers, one-inch margins, the body's own text in a Japanese
// face, and no page for an empty body. The PDF is read back with poppler's pdftotext.
#include "platform/JapaneseFaces.h"
#include "print/BodyPrinter.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Box edges are in points with y growing downward from the top of the page, so a small yMax means
// the word sits near the top edge.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// The pages and words of a PDF with their boxes in points (pdftotext -bbox).
std::vector<Page> ReadPdf(const QString& path)
{
    // When pdftotext fails, this records a non-fatal failure and returns no pages. Callers that go
    // on to assert a page count stop there; the long-body test instead sees its lines as missing.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // waitForFinished is false both when the program cannot be started and when 20 seconds pass,
    // so the exit code is looked at only for a process that ended.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Page> pages;
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    // The word's text is captured as it stands in the markup, so an escaped character such as an
    // ampersand would stay escaped. The test bodies contain none.
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Cutting at the closing tag leaves at most one page header in each chunk, together with that
    // page's words. The tail after the last page has no header and is skipped below.
    for (const QString& chunk : html.split(QStringLiteral("</page>"))) {
        const auto pm = pageRe.match(chunk);
        if (!pm.hasMatch())
            continue;
        Page page{pm.captured(1).toDouble(), pm.captured(2).toDouble(), {}};
        for (auto it = wordRe.globalMatch(chunk); it.hasNext();) {
            const auto w = it.next();
            page.words.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(),
                                  w.captured(3).toDouble(), w.captured(4).toDouble(), w.captured(5)});
        }
        pages.push_back(page);
    }
    return pages;
}

QString PdfPath(const char* name)
{
    return testenv::NewDir(QStringLiteral("print")) + QLatin1Char('/') + QLatin1String(name);
}

// The writer is local, so it is destroyed on return and the PDF is finished before a caller reads
// the path. Resolution and paper size are set before painting starts.
int Print(const QTextDocument& body, const QString& path, int dpi)
{
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    return print::PrintBody(body, writer);
}

// The parameter is the device resolution in dots per inch.
class PrintPainterTest : public ::testing::TestWithParam<int>
{
};

TEST_P(PrintPainterTest, ThreePagesCarryTheirNumbersInTheTopMarginAndTheTextInsideOneInch)
{
    QTextDocument body;
    body.setDefaultFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    QStringList lines;
    // At about 45 lines a page, 110 lines fill two pages and leave some 20 for a third. Padding to
    // three digits (7 becomes 007) makes each line unique, and with no spaces in it a line is read
    // back as a single word.
    for (int i = 0; i < 110; ++i) // about 45 lines a page at 12 points
        lines << QStringLiteral("日記%1行目").arg(i, 3, 10, QLatin1Char('0'));
    body.setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor bold(&body);
    bold.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(f);

    const QString path = PdfPath("three.pdf");
    ASSERT_EQ(Print(body, path, GetParam()), 3);
    const std::vector<Page> pages = ReadPdf(path);
    ASSERT_EQ(pages.size(), 3u);
    // A PDF point is 1/72 inch, so the margin is 72 units. The one point of slack absorbs small
    // differences in the glyph boxes.
    constexpr double kInch = 72.0, kSlack = 1.0;
    QStringList bodyWords;
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        QString numberLine;
        for (const Word& w : page.words) {
            // A word belongs to the margin when its bottom edge is above the one-inch line. The
            // pieces "--", "2" and "--" are joined with spaces to "-- 2 --" and kept out of
            // bodyWords, which would otherwise exceed the line count.
            if (w.yMax < kInch) { // in the top margin: only the page number
                numberLine += w.text + QLatin1Char(' ');
                EXPECT_GT(w.yMin, 0.0);
                continue;
            }
            bodyWords << w.text;
            EXPECT_GE(w.xMin, kInch - kSlack) << w.text.toStdString();
            // On A4, about 595 points wide, the right limit comes to 595 - 72 + 1 = 524.
            EXPECT_LE(w.xMax, page.width - kInch + kSlack) << w.text.toStdString();
            EXPECT_LE(w.yMax, page.height - kInch + kSlack) << w.text.toStdString();
        }
        // Pages are numbered from 1 while the index starts at 0.
        EXPECT_EQ(numberLine.trimmed(), QStringLiteral("-- %1 --").arg(i + 1));
    }
    // Every line reached the paper once, as real text in a Japanese face.
    EXPECT_EQ(bodyWords.size(), lines.size());
    EXPECT_EQ(bodyWords.first(), QStringLiteral("日記000行目"));
    EXPECT_EQ(bodyWords.last(), QStringLiteral("日記109行目"));
}

// The number stays inside the margin whatever the device's resolution.
INSTANTIATE_TEST_SUITE_P(Resolutions, PrintPainterTest, ::testing::Values(300, 1200));

TEST(PrintPainter, EmptyBodyStartsNoPage)
{
    const QString path = PdfPath("empty.pdf");
    QTextDocument body;
    {
        // The inner scope destroys the writer first, so the check below sees the file in its final
        // state.
        QPdfWriter writer(path);
        EXPECT_EQ(print::PrintBody(body, writer), 0);
    }
    // Either no file or a file of zero bytes passes; what matters is that no PDF content was
    // written.
    EXPECT_TRUE(!QFile::exists(path) || QFile(path).size() == 0);
}

TEST(PrintPainter, UnwritableFileIsReported)
{
    QTextDocument body;
    body.setPlainText(QStringLiteral("本文"));
    // The parent folders do not exist and QPdfWriter does not create them. Constructing the writer
    // does not report this, so the error has to come from PrintBody, as -1 and not the 0 of an
    // empty body.
    QPdfWriter writer(testenv::NewDir() + QStringLiteral("/missing/folder/x.pdf"));
    EXPECT_EQ(print::PrintBody(body, writer), -1);
}
TEST(CliPrint, WritesTheEntrysPagesToAPdfAndNothingForAnEmptyBody)
{
    const QString dir = testenv::NewDir(QStringLiteral("cliprint")) + QStringLiteral("/data");
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(testenv::RunCli(dir,
                              {QStringLiteral("put"), QStringLiteral("2024-05-01"),
                               QStringLiteral("--body-file"), QStringLiteral("-")},
                              QStringLiteral("桜の花が咲いた。\n二行目").toUtf8())
                  .exitCode,
              0);
    // This entry exists but has only a title, which makes it the empty-body case further down.
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("put"), QStringLiteral("2024-05-02"),
                                    QStringLiteral("--title"), QStringLiteral("題だけ")})
                  .exitCode,
              0);
    // The output lands beside the data folder, not inside it.
    const QString pdf = dir + QStringLiteral("/../out.pdf");
    const testenv::CliRun r = testenv::RunCli(
        dir, {QStringLiteral("print"), QStringLiteral("2024-05-01"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"pages\":1"))) << r.out.toStdString();
    const std::vector<Page> pages = ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 1u);
    QStringList words;
    // The page number's words are collected too, so the checks look for the body lines among the
    // words instead of comparing the whole list.
    for (const Word& w : pages[0].words)
        words << w.text;
    EXPECT_TRUE(words.contains(QStringLiteral("桜の花が咲いた。")))
        << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("二行目")));

    const QString none = dir + QStringLiteral("/../none.pdf");
    // An entry without a body is a success with zero pages and no file. The date after it was
    // never stored, and printing that one exits with 1.
    const testenv::CliRun empty = testenv::RunCli(
        dir, {QStringLiteral("print"), QStringLiteral("2024-05-02"), QStringLiteral("--pdf"), none});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.contains(QStringLiteral("\"pages\":0"))) << empty.out.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(testenv::RunCli(
                  dir, {QStringLiteral("print"), QStringLiteral("2024-05-03"), QStringLiteral("--pdf"), none})
                  .exitCode,
              1);
}
// Every line of a long body lands on exactly one page: a line the layout moved to the next page is
// not also drawn, clipped, at the foot of the one before.
struct LongBodyCase {
    int lines;
    // A double, because sizes such as 10.5 occur in the table.
    double points;
    const char* face;
    QPageSize::PageSizeId paper;
    int dpi;
};

class LongBodies : public ::testing::TestWithParam<LongBodyCase>
{
};

TEST_P(LongBodies, EveryLineIsOnExactlyOnePage)
{
    const LongBodyCase c = GetParam();
    QTextDocument body;
    // The QFont constructor takes only a whole point size, so 1 is a placeholder until
    // setPointSizeF sets the real one.
    body.setDefaultFont(QFont(QString::fromUtf8(c.face), 1));
    QFont font = body.defaultFont();
    font.setPointSizeF(c.points);
    body.setDefaultFont(font);
    QStringList lines;
    for (int i = 1; i <= c.lines; ++i)
        lines << QStringLiteral("L%1x").arg(i);
    body.setPlainText(lines.join(QLatin1Char('\n')));
    const QString path = PdfPath("long.pdf");
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(c.dpi);
        writer.setPageSize(QPageSize(c.paper));
        pages = print::PrintBody(body, writer);
    }
    // With a single page there would be no page break to test, and this also stops on the 0 and -1
    // results.
    ASSERT_GT(pages, 1);
    // Counts run over the whole document, so a line drawn at the foot of one page and again at the
    // top of the next gets 2.
    std::map<QString, int> seen;
    for (const Page& page : ReadPdf(path))
        for (const Word& w : page.words)
            if (w.text.startsWith(QLatin1Char('L')))
                ++seen[w.text];
    int twice = 0, missing = 0;
    for (const QString& line : lines) {
        // count is asked first because operator[] would add an entry for a missing line.
        const int n = seen.count(line) ? seen[line] : 0;
        twice += n > 1;
        missing += n == 0;
        EXPECT_EQ(n, 1) << line.toStdString();
        // Stops after the fourth bad line, so a broken layout does not print thousands of
        // failures.
        if (twice + missing > 3)
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LongBodies,
                         ::testing::Values(LongBodyCase{5000, 12, "ＭＳ Ｐゴシック", QPageSize::A4, 1200},
                                           LongBodyCase{5950, 12, "ＭＳ Ｐゴシック", QPageSize::A4, 1200},
                                           LongBodyCase{3000, 10.5, "ＭＳ 明朝", QPageSize::B5, 1200},
                                           LongBodyCase{3000, 17, "DejaVu Sans", QPageSize::Letter, 300},
                                           LongBodyCase{2000, 9, "ＭＳ Ｐゴシック", QPageSize::A5, 600}));

// Past what the text layout can place (its positions wrap after about 33 million device pixels) the
// body is refused before a page is started, instead of giving a short or empty PDF.
TEST(PrintPainter, ABodyTooLongToLayOutIsRefused)
{
    QTextDocument body;
    body.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QStringList lines;
    // At 9600 dpi a 12-point font is 12 / 72 * 9600 = 1600 pixels high, so 30000 lines need at
    // least about 48 million pixels, past the limit. At 1200 dpi the same font height gives only
    // about 6 million.
    for (int i = 0; i < 30000; ++i)
        lines << QStringLiteral("L%1").arg(i);
    body.setPlainText(lines.join(QLatin1Char('\n')));
    const QString path = PdfPath("huge.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(9600); // eight times the pixels of 1200 dpi: the limit comes sooner
        writer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_EQ(print::PrintBody(body, writer), print::kTooLarge);
    }
    EXPECT_TRUE(!QFile::exists(path) || QFile(path).size() == 0);
}

// The PDF goes to a new file beside the target and replaces it once whole: a failure leaves the old
// file, and a link at the target is replaced, never written through.
struct CliPrintSetup {
    // The constructor uses EXPECT because the fatal ASSERT macros return from the function and
    // cannot be used in a constructor.
    CliPrintSetup()
    {
        root = testenv::NewDir(QStringLiteral("cliprint-safe"));
        dir = root + QStringLiteral("/data");
        EXPECT_EQ(testenv::RunCli(dir, {QStringLiteral("init")}).exitCode, 0);
        QStringList lines;
        // The body is long so that its PDF outgrows the 48k file system of the full-disk test.
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("長い本文の%1行目").arg(i);
        EXPECT_EQ(testenv::RunCli(dir,
                                  {QStringLiteral("put"), QStringLiteral("2024-05-01"),
                                   QStringLiteral("--body-file"), QStringLiteral("-")},
                                  lines.join(QLatin1Char('\n')).toUtf8())
                      .exitCode,
                  0);
    }
    testenv::CliRun Print(const QString& pdf) const
    {
        return testenv::RunCli(
            dir, {QStringLiteral("print"), QStringLiteral("2024-05-01"), QStringLiteral("--pdf"), pdf});
    }
    // root holds the print targets and dir is the data folder below it. Listing only the files in
    // root therefore leaves the data out.
    QString root, dir;
};

// The marker keeps a file that cannot be opened apart from one that is empty, which gives an empty
// array.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST(CliPrint, ALinkAtTheTargetIsReplacedAndAFifoOrDeviceRefused)
{
    const CliPrintSetup s;
    const QString victim = s.root + QStringLiteral("/victim.txt");
    const QString link = s.root + QStringLiteral("/link.pdf");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    // The link is the print target and points at victim.txt. Writing through it would change the
    // victim's text, which is compared after the run.
    ASSERT_TRUE(QFile::link(victim, link));
    const testenv::CliRun r = s.Print(link);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Bytes(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(Bytes(link).startsWith("%PDF"));

    const QString fifo = s.root + QStringLiteral("/pipe.pdf");
    // Opening a FIFO for writing blocks until a reader appears, and there is none here. The
    // elapsed time below shows that the command refused instead of waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // On Linux, /dev/full accepts an open but fails each write with "no space left", so it stands
    // for a target that is a device.
    for (const QString& special : {fifo, QStringLiteral("/dev/full")}) {
        QElapsedTimer timer;
        timer.start();
        const testenv::CliRun refused = s.Print(special);
        EXPECT_EQ(refused.exitCode, 1) << special.toStdString();
        EXPECT_TRUE(refused.err.contains(special)) << refused.err.toStdString();
        EXPECT_LT(timer.elapsed(), 20000);
    }
    // The three are victim.txt, link.pdf and the FIFO. QDir::System is needed to list the FIFO,
    // and QDir::Hidden would reveal a temporary file with a leading dot.
    EXPECT_EQ(QDir(s.root).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3) // no leftovers
        << QDir(s.root).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ').toStdString();
}

TEST(CliPrint, AFullDiskFailsAndKeepsTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs root and tmpfs";
    const CliPrintSetup s;
    const QString full = s.root + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(full));
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QString pdf = full + QStringLiteral("/out.pdf");
    {
        // The scope closes the file, so the old contents are on disk before the command runs.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old pdf");
    }
    const testenv::CliRun r = s.Print(pdf);
    // The file and the folder listing are read before the unmount, since the contents of a tmpfs
    // vanish with it. The expectations on them follow afterwards.
    const QByteArray after = Bytes(pdf);
    const QStringList left = QDir(full).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ::umount2(QFile::encodeName(full).constData(), MNT_DETACH);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    // A failed print must not report a page count as a successful one does.
    EXPECT_FALSE(r.out.contains(QStringLiteral("\"pages\""))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(pdf)) << r.err.toStdString();
    EXPECT_EQ(after, QByteArray("old pdf"));
    // The old file is the only one left, so the partly written new file was removed as well.
    EXPECT_EQ(left, QStringList{QStringLiteral("out.pdf")});
}
} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QGuiApplication is constructed, which picks the platform plugin;
    // offscreen lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Runs before RUN_ALL_TESTS so that the substitutes are in place when the tests create their
    // fonts.
    InstallJapaneseFaceSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
