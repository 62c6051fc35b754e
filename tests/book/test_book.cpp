// The book of a period: kinsoku on Qt's line breaking, the PDF read back with poppler (the bodies
// in order, pictures upright, fonts embedded), the HTML folder's escaping, and the safety of the
// target (cancel, a full disk, links). Small diaries made through the store's own saves.
#include "book/HtmlBook.h"
#include "book/Kinsoku.h"
#include "book/PdfBook.h"
#include "book/SafeOutput.h"
#include "holiday/CCheckHoliday.h"
#include "platform/JapaneseFaces.h"
#include "store/Progress.h"
#include "tests/support/CliRunner.h"
#include "tests/support/SmallDiary.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

namespace
{
// Writes small diaries as a PDF and as a folder of HTML pages, then checks the results from
// outside with poppler's programs, QImage and plain file reads. BookTest gives its tests a holiday
// table, options and an output folder; most of them call Fill to save the same four entries and
// then hand the store to a book writer. The line-breaking tests stand apart and need no diary.
// main sets the platform and creates the application before a test uses a font, an order the code
// depends on.
QString Tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also gives false when the program could not be started. ADD_FAILURE marks
    // the test as failed without leaving it, so the caller goes on with the output there is,
    // perhaps none.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes out white space, line ends and form feeds included, because pdftotext breaks its lines
// where the page does. The text looked for must go through here too, or a sentence wrapped on the
// page would not be found.
QString Squeezed(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// A file that cannot be opened reads as an empty text, so a check for something the page must
// contain fails when the page was not written.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Lists hidden and system entries too, so a temporary file or a dangling link left by a writer
// shows up. QDir sorts by name, and the expected lists in the tests are written in that order.
QStringList Leftovers(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// ---- kinsoku ----

struct BreakCase {
    const char* text;
    // This is the narrowest width tried; the test goes on to 60 pixels more. 150 pixels hold seven
    // full-width characters, 210 hold ten.
    int width; // pixels at a 20-pixel font
};

// The fixture is empty: it is there to carry the BreakCase parameter, which TEST_P needs a class
// for.
class KinsokuTest : public ::testing::TestWithParam<BreakCase>
{
};

// Qt keeps most rules itself; the long runs it cuts "anywhere" (digits, Latin words before 、」ゃ)
// are the cases the pass exists for. Every width from tight to loose is tried.
TEST_P(KinsokuTest, NoLineStartsOrEndsAgainstTheRules)
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(20);
    const QString text = QString::fromUtf8(GetParam().text);
    // Steps of 5 pixels, a quarter of a character, move the cut along the text. With nine kana
    // before 。, widths from 180 to 195 hold just those nine, and a plain cut there would put 。
    // first on the second line.
    for (int width = GetParam().width; width <= GetParam().width + 60; width += 5) {
        const QStringList lines = book::BreakLines(text, font, width);
        // Breaking may only divide the text: joined again, the lines must give it back with no
        // character lost, added or moved.
        EXPECT_EQ(lines.join(QString()), text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // An assertion that leaves the test, because at(0) and back() below need a line with
            // at least one character.
            ASSERT_FALSE(line.isEmpty());
            const std::string shown =
                std::to_string(width) + ": " + lines.join(QLatin1Char('|')).toStdString();
            // The first line is free at its start and the last one at its end, since no break was
            // made there. The case that begins with ー relies on this.
            EXPECT_TRUE(i == 0 || !book::CannotStartLine(line.at(0).unicode())) << shown;
            EXPECT_TRUE(i + 1 == lines.size() || !book::CannotEndLine(line.back().unicode())) << shown;
        }
    }
}

// In the rows of kana the sign under test stands ninth or tenth, so one of the widths puts the
// plain cut right before a closing sign or right after an opening one. A new row should keep that
// distance, or the sign may never meet a line's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, KinsokuTest,
    ::testing::Values(
        BreakCase{"あいうえおかきく、けこさしすせそ", 150}, BreakCase{"あいうえおかきくけ。こさしすせ", 150},
        BreakCase{"あいうえおかきくけ）こさしすせ", 150}, BreakCase{"あいうえおかきくけ」こさしすせ", 150},
        BreakCase{"あいうえおかきくけっこさしすせ", 150}, BreakCase{"あいうえおかきくけゃこさしすせ", 150},
        BreakCase{"あいうえおかきくけァこさしすせ", 150}, BreakCase{"あいうえおかきくけーこさしすせ", 150},
        BreakCase{"あいうえおかきく（けこさしすせ", 150}, BreakCase{"あいうえおかきく「けこさしすせ", 150},
        BreakCase{"ab0123456789012345、あいう", 150}, BreakCase{"あ0123456789012345678」あ", 150},
        BreakCase{"ab012345678901234567ゃ", 150}, BreakCase{"ー0123456789012345678（あ", 150},
        BreakCase{"https://example.jp/abcdefghijkl。次の文", 150}));

// The two classes are checked from both sides: an opening bracket may start a line and a closing
// sign may end one, so a function that says yes to everything fails here. A failing character is
// shown as its code number.
TEST(Kinsoku, TheCharacterClassesOfTheRules)
{
    for (const char32_t c :
         {U'、', U'。', U'）', U'」', U'ぁ', U'っ', U'ゃ', U'ァ', U'ッ', U'ー', U'々', U'！', U'？'})
        EXPECT_TRUE(book::CannotStartLine(c)) << uint32_t(c);
    for (const char32_t c : {U'（', U'「', U'『', U'【'})
        EXPECT_TRUE(book::CannotEndLine(c)) << uint32_t(c);
    for (const char32_t c : {U'あ', U'日', U'A', U'（', U'「'})
        EXPECT_FALSE(book::CannotStartLine(c)) << uint32_t(c);
    for (const char32_t c : {U'あ', U'、', U'）'})
        EXPECT_FALSE(book::CannotEndLine(c)) << uint32_t(c);
}

// ---- the books ----

class CancelAtOnce : public IProgress
{
public:
    void Begin(int) override {}
    // False asks the writer to stop, here at the first step it reports. ACancelLeavesNothing
    // expects both writers to answer with Cancelled.
    bool Step(int) override { return false; }
    void End() override {}
};

// gtest builds the fixture anew for each test, so a test can change the options without touching
// the next one.
class BookTest : public SmallDiaryTest
{
protected:
    void SetUp() override
    {
        SmallDiaryTest::SetUp();
        ASSERT_TRUE(holidays.Load(QStringLiteral(MARLUNE_HOLIDAY_XML)));
        // The options hold a pointer, so the holiday table has to outlive the writing of a book;
        // as a member of the same fixture it does. The PDF test looks for the name 元日 that comes
        // from it.
        options.holidays = &holidays;
        options.bodyFont = QFont(QStringLiteral("IPAPGothic"), 11);
        // The output goes to a new folder, so that Leftovers can compare its whole content with a
        // list of expected names.
        out = testenv::NewDir(QStringLiteral("book"));
    }

    // Three months, a holiday, a body long enough for several pages, a sideways photo.
    void Fill()
    {
        // The running number makes each of the 150 lines different, so that a lost, repeated or
        // misplaced line can be told from its neighbours in the text read back.
        QString longBody;
        for (int i = 1; i <= 150; ++i)
            longBody +=
                QStringLiteral("長い本文の%1行目です。句読点、括弧（かっこ）や「かぎ」が続きます。\r\n")
                    .arg(i);
        // Keep these in date order: the PDF test looks for each body after the one before it.
        // February and April stay empty, which lets the HTML test put an entry of its own between
        // January and March.
        bodies = {{{2015, 1, 1}, QStringLiteral("元日の本文。おせちを食べた。")},
                  {{2015, 1, 5}, longBody},
                  {{2015, 3, 3}, QStringLiteral("ひな祭りの本文。")},
                  {{2015, 5, 5}, QStringLiteral("写真の日の本文。")}};
        for (const auto& [date, body] : bodies)
            Save(date, QStringLiteral("題 %1").arg(date.day), body);
        // The photo is twice as wide as high, so its proportions alone show later whether the
        // quarter turn was carried out.
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        const QString photo = out + QStringLiteral("/wide.jpg");
        ASSERT_TRUE(wide.save(photo));
        ASSERT_TRUE(store.Attach(photo, {2015, 5, 5}, 1, nullptr, false));
        ASSERT_TRUE(store.SetAttachmentRotation({2015, 5, 5}, 1, 1)); // a quarter turn: stands upright
        // The tests that list the output folder expect nothing in it but what they made there.
        // With the source gone, the books have to take the picture from the store.
        QFile::remove(photo);
    }

    CCheckHoliday holidays;
    book::BookOptions options;
    QString out;
    // What Fill saved, kept for comparison with the book; it stays empty in the tests that save
    // their own entries.
    std::vector<std::pair<DiaryDate, QString>> bodies;
    CNoProgress progress;
};

TEST_F(BookTest, ThePdfGivesBackEveryBodyInOrderWithItsPicturesUpright)
{
    Fill();
    const QString pdf = out + QStringLiteral("/book.pdf");
    const book::BookOutcome r = book::WritePdfBook(store, options, pdf, progress);
    ASSERT_EQ(r.status, book::BookStatus::Done);
    EXPECT_EQ(r.figures.entries, 4);
    EXPECT_EQ(r.figures.pictures, 1);
    // The dash makes pdftotext write to standard output, where Tool picks the text up.
    const QString text = Squeezed(Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    // Line by line: a page's number may stand between two lines of a body.
    qsizetype at = 0;
    for (const auto& [date, body] : bodies)
        for (const QString& line : body.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype found = text.indexOf(Squeezed(line), at);
            // indexOf gives -1 when the line does not occur from the last find onwards. As at is 0
            // or more, a missing line and one printed too early fail the same way.
            ASSERT_GE(found, at) << date.DashText().toStdString() << ": " << line.toStdString();
            at = found;
        }
    EXPECT_TRUE(text.contains(QStringLiteral("元日"))); // the holiday's name
    EXPECT_TRUE(text.contains(QStringLiteral("2015年1月1日（木）")));
    // Each line once: the long body's lines are neither lost nor drawn twice at a page's end.
    EXPECT_EQ(text.count(QStringLiteral("長い本文の99行目")), 1);
    // pdfinfo prints a line such as "Pages:    12" among others. The text after "Pages:" is
    // trimmed and cut at its first line end, which leaves "12" for the comparison with the
    // writer's own count.
    EXPECT_EQ(r.figures.pages, Tool(QStringLiteral("pdfinfo"), {pdf})
                                   .section(QStringLiteral("Pages:"), 1)
                                   .trimmed()
                                   .section(QLatin1Char('\n'), 0, 0)
                                   .toInt());

    const QString fonts = Tool(QStringLiteral("pdffonts"), {pdf});
    // The first two lines are the column names and a row of dashes.
    for (const QString& line : fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // The column is counted from the right, because a font type may be one word or two, as in
        // "CID TrueType". After it come sub, uni and the two numbers of the object, which makes it
        // the fifth from the end.
        EXPECT_EQ(columns.value(columns.size() - 5), QStringLiteral("yes")) << line.toStdString(); // embedded
    }
    // pdfimages -list: "page num type width height ..."; the 400x200 photo turned stands 1:2.
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    // One attached photo must give one image; the assertion also guards images[0] below.
    ASSERT_EQ(images.size(), 1);
    const QStringList f = images[0].simplified().split(QLatin1Char(' '));
    EXPECT_LT(f[3].toInt(), f[4].toInt()) << images[0].toStdString();
}

// Paragraphs that wrap over many lines run across page ends: each line is on one page only, so the
// text read back from the book is each paragraph whole, once, in order.
TEST_F(BookTest, LongParagraphsRunAcrossPagesWithNoLineTwice)
{
    QStringList paragraphs;
    // A paragraph has no line end of its own: twelve times a sentence of 20 characters, 240 in all
    // after the heading words, so it has to wrap many times. The number at its head tells it from
    // the other 39.
    for (int i = 1; i <= 40; ++i)
        paragraphs << QStringLiteral("第%1段落。").arg(i) +
                          QStringLiteral("長い段落の文がページをまたいで続きます。").repeated(12);
    Save({2015, 7, 1}, QStringLiteral("長い段落"), paragraphs.join(QStringLiteral("\r\n")));
    const QString pdf = out + QStringLiteral("/book.pdf");
    const book::BookOutcome r = book::WritePdfBook(store, options, pdf, progress);
    ASSERT_EQ(r.status, book::BookStatus::Done);
    // With fewer pages the paragraphs would hardly meet a page's end, and the checks below would
    // prove little.
    ASSERT_GE(r.figures.pages, 5);
    // Each page without the number at its foot.
    QString text;
    // pdftotext ends a page with a form feed, so splitting there gives one piece of text for each
    // page.
    for (const QString& page :
         Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\f'))) {
        QStringList lines = page.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A last line of digits alone is taken for the page number. Left in, it would stand in the
        // middle of a paragraph that runs on to the next page, and the search for the whole
        // paragraph would fail.
        if (!lines.isEmpty() &&
            QRegularExpression(QStringLiteral("^\\s*\\d+\\s*$")).match(lines.last()).hasMatch())
            lines.removeLast();
        text += lines.join(QString());
    }
    text = Squeezed(text);
    qsizetype at = 0;
    for (const QString& paragraph : paragraphs) {
        const qsizetype found = text.indexOf(Squeezed(paragraph), at);
        ASSERT_GE(found, at) << paragraph.left(6).toStdString();
        // The search goes on behind the paragraph just found, so two paragraphs cannot share text
        // and their order is checked as well.
        at = found + Squeezed(paragraph).size();
    }
    // The phrase stands once in each sentence and not in the title: 40 paragraphs of 12 sentences
    // make 480. A line drawn on two pages would raise the count, a lost one lower it.
    EXPECT_EQ(text.count(QStringLiteral("ページをまたいで")), 40 * 12);
}

// A picture inside a decorated body is drawn within the page, and an entry's own background colour
// is behind its body in both forms of the book.
TEST_F(BookTest, BodyPicturesFitThePageAndTheEntryKeepsItsBackground)
{
    store.SetPlainTextMode(false);
    QImage wide(3000, 300, QImage::Format_RGB32); // 3000 px at 96 dpi: 31 inches, far wider than A4
    wide.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && wide.save(&buffer, "PNG"));
    EntryData e;
    e.date = {2015, 6, 1};
    e.title = QStringLiteral("色と絵");
    // The plain body differs from the rich text on purpose: the HTML is searched for "before" and
    // "after", words that stand only in the RTF.
    e.body = QStringLiteral("絵の前。\r\n \r\n絵の後。");
    // The goal sizes are in twips, 1440 to the inch: 45000 is 31.25 inches, the same as 3000
    // pixels at 96 dpi.
    e.rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 IPAPGothic;}}\\f0 before\\par{\\pict\\pngblip\\picw3000\\pich300"
            "\\picwgoal45000\\pichgoal4500 " +
            png.toHex() + "}\\par after\\par}";
    e.colours.coloursSet = true;
    e.colours.backgroundSet = true;
    e.colours.backgroundColour = 0x00CCEEFF; // 0x00BBGGRR: #ffeecc
    ASSERT_TRUE(store.SaveEntry(e));

    // This setting must not take away the picture within the body: one image is still expected in
    // the PDF and one in the HTML folder.
    options.pictures = book::PictureSize::None;
    const QString pdf = out + QStringLiteral("/book.pdf");
    ASSERT_EQ(book::WritePdfBook(store, options, pdf, progress).status, book::BookStatus::Done);
    // pdfimages -list: "page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...".
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 1);
    const QStringList f = images[0].simplified().split(QLatin1Char(' '));
    // Pixels divided by the pixels per inch on the page give the printed width: 3000 pixels at 450
    // ppi, for example, are 6.67 inches.
    const double shownInches = f[3].toDouble() / f[12].toDouble();
    EXPECT_LE(shownInches, 8.27) << images[0].toStdString(); // no wider than A4 paper itself
    EXPECT_GT(shownInches, 5.0) << images[0].toStdString();  // and still the width of the text

    // The entry's page, drawn small: the background colour covers a good part of it.
    const int page = Tool(QStringLiteral("pdfinfo"), {pdf})
                         .section(QStringLiteral("Pages:"), 1)
                         .trimmed()
                         .section(QLatin1Char('\n'), 0, 0)
                         .toInt();
    const QString prefix = out + QStringLiteral("/page");
    // At 20 dpi an A4 page is about 165 pixels wide, quick to count. With -singlefile the picture
    // is named prefix.png, without a page number.
    Tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
          prefix});
    const QImage shot(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(shot.isNull());
    int coloured = 0;
    // Counts exact matches, so the blended pixels at the edges of letters are left out. On a page
    // 165 pixels wide, more than 660 must match, as much as four full rows.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            coloured += shot.pixelColor(x, y) == QColor(0xff, 0xee, 0xcc);
    EXPECT_GT(coloured, shot.width() * 4) << "no background behind the body";

    const QString dir = out + QStringLiteral("/web");
    ASSERT_EQ(book::WriteHtmlBook(store, options, dir, progress).status, book::BookStatus::Done);
    const QString june = ReadAll(dir + QStringLiteral("/2015-06.html"));
    EXPECT_TRUE(june.contains(QStringLiteral("style=\"background-color:#ffeecc\"")));
    // The picture inside the body stands between its paragraphs as a file of its own.
    EXPECT_TRUE(june.contains(QStringLiteral("src=\"pictures/2015-06-01-body-1.png\"")));
    EXPECT_LT(june.indexOf(QStringLiteral("before")), june.indexOf(QStringLiteral("body-1.png")));
    EXPECT_LT(june.indexOf(QStringLiteral("body-1.png")), june.indexOf(QStringLiteral("after")));
    // The PDF fits the picture to the page by its resolution, while the HTML folder keeps the full
    // 3000 pixels.
    EXPECT_EQ(QImage(dir + QStringLiteral("/pictures/2015-06-01-body-1.png")).width(), 3000);
}

TEST_F(BookTest, TheContentsNameThePageEachMonthStartsOn)
{
    Fill();
    const QString pdf = out + QStringLiteral("/book.pdf");
    ASSERT_EQ(book::WritePdfBook(store, options, pdf, progress).status, book::BookStatus::Done);
    // Page 2 is the contents. Reading that page alone keeps the month headings of the entries out
    // of the search.
    const QString contents =
        Tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                           QStringLiteral("2"), pdf, QStringLiteral("-")});
    // The number printed beside a month is given back to pdftotext as the page to read. For
    // "2015年1月 3", page 3 of the file must begin with 2015年1月, so printed numbers have to agree
    // with the file's own, counted from 1.
    for (const char* month : {"2015年1月", "2015年3月", "2015年5月"}) {
        const QRegularExpression line(QString::fromUtf8(month) + QStringLiteral("\\s+(\\d+)"));
        const auto m = line.match(contents);
        ASSERT_TRUE(m.hasMatch()) << month << contents.toStdString();
        const QString page =
            Tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), m.captured(1), QStringLiteral("-l"),
                                               m.captured(1), pdf, QStringLiteral("-")});
        EXPECT_TRUE(page.trimmed().startsWith(QString::fromUtf8(month))) << month;
    }
}

TEST_F(BookTest, TheHtmlEscapesTheDiaryAndNamesItsOwnFiles)
{
    // Saved before Fill, so the entries go into the store out of date order; the links checked
    // below must follow the calendar nevertheless.
    Save({2015, 2, 1}, QStringLiteral("<script>alert(\"x\")</script>"),
         QStringLiteral("<img src=x onerror=alert(1)> & 'quote' \"dq\""));
    Fill();
    options.title = QStringLiteral("私の<b>本</b>");
    const QString dir = out + QStringLiteral("/web");
    const book::BookOutcome r = book::WriteHtmlBook(store, options, dir, progress);
    ASSERT_EQ(r.status, book::BookStatus::Done);
    EXPECT_EQ(r.figures.pictures, 1);
    const QString index = ReadAll(dir + QStringLiteral("/index.html"));
    const QString feb = ReadAll(dir + QStringLiteral("/2015-02.html"));
    // Title and entry text are both tried with markup. The two checks for text that must be there
    // come with the others, so a page that was not written fails as well.
    for (const QString& page : {index, feb}) {
        EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"ja\">")));
        EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        EXPECT_FALSE(page.contains(QStringLiteral("<script")));
        EXPECT_FALSE(page.contains(QStringLiteral("<img src=x")));
        EXPECT_FALSE(page.contains(QStringLiteral("<b>本")));
    }
    EXPECT_TRUE(feb.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;")));
    EXPECT_TRUE(feb.contains(
        QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &amp; &#39;quote&#39; &quot;dq&quot;")));
    // February stands between January and March, so its page must link to both.
    EXPECT_TRUE(feb.contains(QStringLiteral("href=\"2015-01.html\" rel=\"prev\"")));
    EXPECT_TRUE(feb.contains(QStringLiteral("href=\"2015-03.html\" rel=\"next\"")));
    EXPECT_TRUE(ReadAll(dir + QStringLiteral("/2015-05.html"))
                    .contains(QStringLiteral("src=\"pictures/2015-05-05-1.jpg\"")));
    // The turn is expected in the pixels of the written file, not merely in the page that shows
    // it.
    const QImage picture(dir + QStringLiteral("/pictures/2015-05-05-1.jpg"));
    EXPECT_LT(picture.width(), picture.height()); // upright
}

TEST_F(BookTest, ACancelLeavesNothing)
{
    Fill();
    CancelAtOnce cancel;
    EXPECT_EQ(book::WritePdfBook(store, options, out + QStringLiteral("/book.pdf"), cancel).status,
              book::BookStatus::Cancelled);
    EXPECT_EQ(book::WriteHtmlBook(store, options, out + QStringLiteral("/web"), cancel).status,
              book::BookStatus::Cancelled);
    // Fill removed its photo from this folder, so the list must be empty: no half-written book, no
    // folder, no temporary file.
    EXPECT_EQ(Leftovers(out), QStringList());
}

TEST_F(BookTest, AFullDiskLeavesNothingAndKeepsTheOldBook)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs root and tmpfs";
    Fill();
    const QString full = out + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(full));
    // 16 KB leave room for the short old book but not for a new one.
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QString pdf = full + QStringLiteral("/book.pdf");
    {
        // The block closes the file, so that its content is on the file system before the writer
        // meets it.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old book");
    }
    const book::BookStatus pdfStatus = book::WritePdfBook(store, options, pdf, progress).status;
    const book::BookStatus htmlStatus =
        book::WriteHtmlBook(store, options, full + QStringLiteral("/web"), progress).status;
    // The folder and the old book are read now because the content of a tmpfs is gone once it is
    // unmounted. The results are compared after that.
    const QStringList left = Leftovers(full);
    const QString old = ReadAll(pdf);
    ::umount2(QFile::encodeName(full).constData(), MNT_DETACH);
    EXPECT_EQ(pdfStatus, book::BookStatus::WriteFailed);
    EXPECT_EQ(htmlStatus, book::BookStatus::WriteFailed);
    EXPECT_EQ(left, QStringList{QStringLiteral("book.pdf")});
    EXPECT_EQ(old, QStringLiteral("old book"));
}

TEST_F(BookTest, ALinkAtTheTargetIsReplacedNotFollowed)
{
    Fill();
    const QString victim = out + QStringLiteral("/victim.pdf");
    const QString victimDir = out + QStringLiteral("/victim");
    ASSERT_TRUE(QDir().mkpath(victimDir));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
        QFile w(victimDir + QStringLiteral("/mine.txt"));
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("keep");
    }
    const QString pdf = out + QStringLiteral("/book.pdf");
    const QString web = out + QStringLiteral("/web");
    // Both targets are links to things the test owns. Writing through them would change victim.pdf
    // or fill the folder victim, which the checks below would show.
    ASSERT_TRUE(QFile::link(victim, pdf));
    ASSERT_TRUE(QFile::link(victimDir, web));
    ASSERT_EQ(book::WritePdfBook(store, options, pdf, progress).status, book::BookStatus::Done);
    ASSERT_EQ(book::WriteHtmlBook(store, options, web, progress).status, book::BookStatus::Done);
    EXPECT_FALSE(QFileInfo(pdf).isSymLink());
    EXPECT_FALSE(QFileInfo(web).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(web + QStringLiteral("/index.html")));
    EXPECT_EQ(ReadAll(victim), QStringLiteral("keep"));
    EXPECT_EQ(Leftovers(victimDir), QStringList{QStringLiteral("mine.txt")});
    // A folder of other things is never replaced; an earlier book is.
    EXPECT_EQ(book::WriteHtmlBook(store, options, victimDir, progress).status,
              book::BookStatus::TargetRefused);
    // A refusal must leave the folder as it was, with no page added beside mine.txt.
    EXPECT_EQ(Leftovers(victimDir), QStringList{QStringLiteral("mine.txt")});
    // By now web is a real folder holding a book, which makes it a target that may be written
    // again.
    EXPECT_EQ(book::WriteHtmlBook(store, options, web, progress).status, book::BookStatus::Done);
    // The full list shows that replacing the links and the earlier book left no temporary or
    // set-aside copy behind.
    EXPECT_EQ(Leftovers(out), (QStringList{QStringLiteral("book.pdf"), QStringLiteral("victim"),
                                           QStringLiteral("victim.pdf"), QStringLiteral("web")}));
}

TEST_F(BookTest, TheCommandLinePrintsOneJsonLine)
{
    Fill();
    // The tool opens the same data file in a process of its own and would find it in use while
    // this store is open.
    store.Close();
    const QString pdf = out + QStringLiteral("/cli.pdf");
    const testenv::CliRun r =
        testenv::RunCli(dir, {QStringLiteral("book"), QStringLiteral("--from"), QStringLiteral("2015-01"),
                              QStringLiteral("--to"), QStringLiteral("2015-12-31"), QStringLiteral("--pdf"),
                              pdf, QStringLiteral("--page"), QStringLiteral("a5"),
                              QStringLiteral("--pictures"), QStringLiteral("full")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Standard output must hold one line, so that a script can read it as a single JSON object.
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("entries")).toInt(), 4);
    EXPECT_EQ(o.value(QStringLiteral("pictures")).toInt(), 1);
    EXPECT_GT(o.value(QStringLiteral("pages")).toInt(), 5);
    EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A5)")));
    const testenv::CliRun bad =
        testenv::RunCli(dir, {QStringLiteral("book"), QStringLiteral("--from"), QStringLiteral("2015"),
                              QStringLiteral("--to"), QStringLiteral("2015"), QStringLiteral("--page"),
                              QStringLiteral("a3"), QStringLiteral("--pdf"), pdf});
    // Exit code 2 stands for arguments that cannot be used, here the page size a3.
    EXPECT_EQ(bad.exitCode, 2);
}
} // namespace

// A main of its own, because fonts and text layout need a QGuiApplication that lives as long as
// the tests run.
int main(int argc, char** argv)
{
    // Must come before the application is made, which reads the variable then; with "offscreen" no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallJapaneseFaceSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
