// The body editor: inserts, links, the clipboard, plain-text mode and decorations through the store.
#include "diary/BodyText.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "store/CDiaryStore.h"
#include "tests/diary/DiaryTestHost.h"

#include <QLineEdit>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

namespace
{
// Works on the body editor of an open entry and on the link finder behind it. Most tests open
// kDay, put text into the view, send a key or command and compare BodyText. Tests of what is kept
// go on to close the entry and read it from the store or from a newly opened window, so that
// nothing left in the first window can satisfy them. FindLinkAt is tested on bare strings, without
// a window. The clipboard tests use the application's one shared clipboard, so each fills it
// before pasting.
const DiaryDate kDay{2024, 1, 5};
const QString kDashes19(19, u'-');

struct InsertCase {
    const char* name;
    bool timeline; // else continue writing
    QString body;
    QString result;
};
class InsertTest : public DiaryFixture, public ::testing::WithParamInterface<InsertCase>
{
};
// setPlainText leaves the caret at the start of the body, yet the result is expected at the end,
// so these two commands must work from the end of the text and not from the caret.
TEST_P(InsertTest, ReplacesTheTrailingBreaks)
{
    const InsertCase& c = GetParam();
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(c.body);
    QTest::keyClick(doc->View(), c.timeline ? Qt::Key_F11 : Qt::Key_F12);
    EXPECT_EQ(doc->View()->BodyText(), c.result);
    // The caret ends where writing goes on: after the inserted text.
    EXPECT_EQ(doc->View()->textCursor().position(), c.result.size());
}
// The timeline rule separates an entry from the text before it, so an empty body gets the time
// without dashes. Continuing turns the run of breaks at the end into one: "abc" with three breaks
// becomes "abc" with one. A body of nothing but breaks becomes empty, since there is no text to
// continue after.
INSTANTIATE_TEST_SUITE_P(
    Inserts, InsertTest,
    ::testing::Values(InsertCase{"TimelineAfterText", true, QStringLiteral("abc\n\n"),
                                 QStringLiteral("abc\n\n") + kDashes19 + QStringLiteral("\n21:07:03\n\n")},
                      InsertCase{"TimelineEmptyBody", true, {}, QStringLiteral("21:07:03\n\n")},
                      InsertCase{"ContinueAfterThreeBreaks", false, QStringLiteral("abc\n\n\n"),
                                 QStringLiteral("abc\n")},
                      InsertCase{"ContinueOnlyBreaks", false, QStringLiteral("\n\n"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

using BodyTest = DiaryFixture;

TEST_F(BodyTest, SeparatorIsOneUndoStepAndStampHasTheWeekday)
{
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(QStringLiteral("a"));
    // The separator goes in at the caret, which setPlainText left before the "a".
    doc->View()->moveCursor(QTextCursor::End);
    QTest::keyClick(doc->View(), Qt::Key_F9);
    EXPECT_EQ(doc->View()->BodyText(), QStringLiteral("a\n") + QString(30, u'-') + QStringLiteral("\n\n"));
    // One undo has to take away the break before the dashes, the 30 dashes and the two breaks
    // after them together.
    doc->View()->undo();
    EXPECT_EQ(doc->View()->BodyText(), QStringLiteral("a"));
    // The stamp follows the "a" directly, with no break of its own. 5 January 2024 is a Friday,
    // hence 金.
    QTest::keyClick(doc->View(), Qt::Key_F5);
    EXPECT_EQ(doc->View()->BodyText(), QStringLiteral("a2024/01/05(金) 21:07:03"));
}

// Every command that changes the body is one step of 元に戻す, after typing and after another
// command alike, whether it comes from its key or from the menu.
TEST_F(BodyTest, EachBodyCommandIsOneUndoStep)
{
    const int commands[] = {Cmd::Timeline,       Cmd::ContinueWriting, Cmd::LongSeparator,
                            Cmd::ShortSeparator, Cmd::InsertDateTime,  Cmd::LineBreak};
    CMarluneDoc* doc = Open(kDay);
    CMarluneView* view = doc->View();
    // Qt joins neighbouring insertions into one undo step, so a command that follows typing could
    // be undone together with the typed letters. The second round puts a command first, to show
    // that two commands do not merge either.
    for (const int id : commands)
        for (const bool typedFirst : {true, false}) {
            // Setting the whole text also clears the undo history, so no round can undo into the
            // one before it.
            view->setPlainText(QStringLiteral("abc\n\n"));
            view->moveCursor(QTextCursor::End);
            if (typedFirst)
                QTest::keyClicks(view, QStringLiteral("xy"));
            else
                view->HandleCommand(Cmd::ShortSeparator);
            // Taken after the "xy" or the separator, so an undo that goes too far shows up as a
            // difference.
            const QString before = view->BodyText();
            view->HandleCommand(id);
            // A command that changed nothing would pass the undo check below without proving
            // anything, so the test stops here.
            ASSERT_NE(view->BodyText(), before) << id;
            view->HandleCommand(Cmd::Undo);
            EXPECT_EQ(view->BodyText(), before) << id << (typedFirst ? " after typing" : " after a command");
            // The redo shows that the undone step was the command's own and can be brought back.
            view->HandleCommand(Cmd::Redo);
            EXPECT_NE(view->BodyText(), before) << id;
        }
}

struct LinkCase {
    const char* name;
    QString text;
    // A position between characters: 0 is before the first one, and the length of the text is
    // after the last.
    int caret;
    LinkHit::Kind kind;
    // False together with the kind Diary means that the brackets were recognised but the date in
    // them does not exist, as with month 13.
    bool valid;
    // Month 0 stands for a year note and day 0 for a month note. An attachment link without a date
    // leaves the date at its default, meaning the entry that contains it.
    DiaryDate date;
    int number;
};
class LinkTest : public ::testing::TestWithParam<LinkCase>
{
};
TEST_P(LinkTest, Recognises)
{
    const LinkCase& c = GetParam();
    const LinkHit hit = FindLinkAt(c.text, c.caret);
    EXPECT_EQ(hit.kind, c.kind);
    EXPECT_EQ(hit.valid, c.valid);
    // A web address has neither date nor number, and a link that is not valid has none worth
    // comparing.
    if (c.valid && c.kind != LinkHit::WebAddress) {
        EXPECT_EQ(hit.date, c.date);
        EXPECT_EQ(hit.number, c.number);
    }
}
// In the first case 【 is character 2 and the year starts at 6, so caret 6 lies inside the link. In
// DiaryYear caret 8 is just before the closing bracket and still counts, while 11 in CaretOutside
// is the end of the text, beyond it. A space or break between the brackets ends the search without
// a link. "2024/01-012" gives the month note {2024, 1, 0} and number 12.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    ::testing::Values(
        LinkCase{"DiaryMonthNote",
                 QStringLiteral("見て【日記:2024/02】ね"),
                 6,
                 LinkHit::Diary,
                 true,
                 {2024, 2, 0},
                 0},
        LinkCase{
            "DiaryDay", QStringLiteral("【日記:2024/02/29】"), 1, LinkHit::Diary, true, {2024, 2, 29}, 0},
        LinkCase{"DiaryYear", QStringLiteral("【日記:2024】"), 8, LinkHit::Diary, true, {2024, 0, 0}, 0},
        LinkCase{"DiaryMonth13", QStringLiteral("【日記:2024/13】"), 5, LinkHit::Diary, false, {}, 0},
        LinkCase{"BrokenBySpace", QStringLiteral("【日記:2024 /02】"), 3, LinkHit::None, false, {}, 0},
        LinkCase{"BrokenByBreak", QStringLiteral("【日記:2024\n/02】"), 3, LinkHit::None, false, {}, 0},
        LinkCase{"CaretOutside", QStringLiteral("【日記:2024】 x"), 11, LinkHit::None, false, {}, 0},
        LinkCase{"PictureOfADay",
                 QStringLiteral("【添付画像:2024/01/05-003】"),
                 10,
                 LinkHit::Picture,
                 true,
                 {2024, 1, 5},
                 3},
        LinkCase{"FileOfAMonthNote",
                 QStringLiteral("【添付ファイル:2024/01-012】"),
                 3,
                 LinkHit::File,
                 true,
                 {2024, 1, 0},
                 12},
        LinkCase{"PictureOfThisEntry", QStringLiteral("【添付画像:002】"), 2, LinkHit::Picture, true, {}, 2},
        LinkCase{"WebAddress",
                 QStringLiteral("see https://example.jp/a now"),
                 8,
                 LinkHit::WebAddress,
                 true,
                 {},
                 0},
        LinkCase{"ShortAddress", QStringLiteral("http://a.jp/"), 3, LinkHit::None, false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, DoubleClickOnDiaryLinkOpensThatEntry)
{
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(QStringLiteral("前月は【日記:2024/02】を参照"));
    // Calls the handler with a text position rather than sending a double click. The opening
    // bracket is character 3 and the year starts at 7, so 8 falls within the year.
    EXPECT_TRUE(doc->View()->OpenLinkAt(8));
    Settle();
    ASSERT_NE(manager->Find({2024, 2, 0}), nullptr);
    // An entry reached through a link is kept open, so opening the next one does not close it.
    EXPECT_TRUE(manager->Find({2024, 2, 0})->KeepOpen());
}

TEST_F(BodyTest, PlainTextModeBlocksFormattingAndWritesNoRichBody)
{
    // Set before the entry is opened, so the window is in plain-text mode from the start.
    host->store.SetPlainTextMode(true);
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(QStringLiteral("plain"));
    doc->View()->selectAll();
    QTest::keyClick(doc->View(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(doc->View()->SelectionFormat().bold);
    doc->View()->Copy();
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(CMarluneView::kMarluneFormat));
    // Closing saves the entry. The text must arrive in the plain body while no rich body appears
    // beside it.
    doc->CloseDiary();
    EXPECT_EQ(host->store.ReadPlainBodyText(kDay), QStringLiteral("plain"));
    EXPECT_FALSE(host->store.HasRichBody(kDay));
}

TEST_F(BodyTest, OwnClipboardFormatCarriesDecorations)
{
    CMarluneDoc* doc = Open(kDay);
    CMarluneView* view = doc->View();
    view->setPlainText(QStringLiteral("太字"));
    view->selectAll();
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    view->Copy();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(CMarluneView::kMarluneFormat));
    // Moving to the end also drops the selection. With it still in place the paste would replace
    // the text, and the body would read "太字" once.
    view->moveCursor(QTextCursor::End);
    view->Paste();
    EXPECT_EQ(view->BodyText(), QStringLiteral("太字太字"));
    view->selectAll();
    EXPECT_TRUE(view->SelectionFormat().bold);
}

TEST_F(BodyTest, PastedBitmapBecomesAnAttachment)
{
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(QStringLiteral("text"));
    QImage shot(40, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    shot.fill(Qt::darkCyan);
    QApplication::clipboard()->setImage(shot);
    // With an image and no text on the clipboard, the paste has nothing but the bitmap to work
    // with.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
    ASSERT_FALSE(QApplication::clipboard()->mimeData()->hasText());
    QTest::keyClick(doc->View(), Qt::Key_V, Qt::ControlModifier);
    // The picture goes to the entry's attachments and leaves no trace in the text. Both the store
    // and the open document must know of it.
    EXPECT_EQ(doc->View()->BodyText(), QStringLiteral("text"));
    EXPECT_TRUE(host->messages.isEmpty()) << host->messages.value(0);
    EXPECT_EQ(host->store.CountAttachments(kDay), 1);
    ASSERT_EQ(doc->Attachments().size(), 1u);
}

// Every format the format bar sets survives a save and a reopening.
struct FormatCase {
    const char* name;
    int id;
    // The type depends on the command: a bool for the styles, a QColor for the colour, a number
    // for the size and a string for the face.
    QVariant value;
    std::function<bool(const QTextCharFormat&)> check;
};
class FormatRoundTripTest : public DiaryFixture, public ::testing::WithParamInterface<FormatCase>
{
};
TEST_P(FormatRoundTripTest, SurvivesTheStore)
{
    const FormatCase& c = GetParam();
    CMarluneDoc* doc = Open(kDay);
    Type(doc, QStringLiteral("飾り"));
    doc->View()->selectAll();
    doc->View()->ApplyFormat(c.id, c.value);
    doc->CloseDiary();
    Settle();
    // The plain body cannot hold a format, so without a rich body the checks on the reopened entry
    // would have nothing to read.
    ASSERT_TRUE(host->store.HasRichBody(kDay));
    CMarluneDoc* again = Open(kDay);
    QTextCursor cursor(again->View()->document());
    // charFormat() describes the character before the cursor, so position 1 reads the first one.
    cursor.setPosition(1);
    EXPECT_TRUE(c.check(cursor.charFormat()));
    EXPECT_EQ(again->View()->BodyText(), QStringLiteral("飾り"));
}
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatRoundTripTest,
    ::testing::Values(
        FormatCase{"Bold", Cmd::Bold, true,
                   [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        FormatCase{"Italic", Cmd::Italic, true, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        FormatCase{"Underline", Cmd::Underline, true,
                   [](const QTextCharFormat& f) { return f.fontUnderline(); }},
        FormatCase{"Strike", Cmd::Strike, true, [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
        FormatCase{"Colour", Cmd::TextColour, QColor(0, 0, 255),
                   [](const QTextCharFormat& f) { return f.foreground().color() == QColor(0, 0, 255); }},
        FormatCase{"Size", Cmd::FontSizeBox, 13,
                   [](const QTextCharFormat& f) { return qFuzzyCompare(f.fontPointSize(), 13.0); }},
        FormatCase{"Face", Cmd::FontNameBox, QStringLiteral("IPAGothic"),
                   [](const QTextCharFormat& f) {
                       // The first family is the one that counts. value(0) gives an empty string
                       // for an empty list, so a lost face fails the check instead of crashing.
                       return f.fontFamilies().toStringList().value(0) == QStringLiteral("IPAGothic");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// The look of a decorated Japanese entry after a save and a reopening, for a person to check.
TEST_F(BodyTest, ScreenshotOfDecoratedEntry)
{
    CMarluneDoc* doc = Open(kDay, true);
    doc->Head()->TitleEdit()->setText(QStringLiteral("初詣と書き初め"));
    Type(doc, QStringLiteral("今日は神社へ初詣に行った。\n太字と斜体と下線と取消線、青い文字、大きな文字。"));
    QTextCursor c(doc->View()->document());
    // ApplyFormat works on the view's own selection, so the range built in the separate cursor has
    // to be handed over with setTextCursor first.
    auto format = [&](int from, int length, int id, const QVariant& value) {
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        doc->View()->setTextCursor(c);
        doc->View()->ApplyFormat(id, value);
    };
    // The first line has 13 characters at 0 to 12 and its break is 13, so the second starts at 14.
    // The offsets below count from there: 斜体 at 3, 下線 at 6, 取消線 at 9. Changing the text means
    // counting them again.
    const int line2 = 14;
    format(line2, 2, Cmd::Bold, true);
    format(line2 + 3, 2, Cmd::Italic, true);
    format(line2 + 6, 2, Cmd::Underline, true);
    format(line2 + 9, 3, Cmd::Strike, true);
    format(line2 + 13, 4, Cmd::TextColour, QColor(0, 0, 255));
    format(line2 + 18, 5, Cmd::FontSizeBox, 20);
    Open({2024, 1, 6}, true); // switching tabs saves
    // With all windows closed, the picture shows what the store gave back and not what was typed.
    manager->CloseAll();
    Settle();
    CMarluneDoc* again = Open(kDay, true);
    host->area->resize(640, 300);
    Settle();
    const QImage shot = host->area->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Kept only when asked for: MARLUNE_SCREENSHOT_DIR names a folder outside the test's own.
    const QString folder = qEnvironmentVariable("MARLUNE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/decorated-entry.png")));
    }
    EXPECT_EQ(again->Head()->Title(), QStringLiteral("初詣と書き初め"));
}
} // namespace
