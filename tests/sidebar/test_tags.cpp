// The sticky notes' rules (placing, dragging, blinking, opacity, the blink period's checks) and the
// two note dialogs driven through their widgets.
#include "sidebar/CBlinkSample.h"
#include "sidebar/CHusenDlg.h"
#include "sidebar/CTagColorDlg.h"
#include "sidebar/TagLogic.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
const QRect kWindow(100, 50, 800, 600); // the main window: x 100..899, y 50..649
// With this size a note hangs wholly outside the window: its left is 100 - 60 = 40 on the left
// edge and 900, the first column past the window, on the right one.
const QSize kNote(60, 20);

// `position` counts ten-thousandths of the window's full height, not of the height less the note:
// 5000 gives 50 + 600 / 2 = 350. `right` picks the edge.
struct PlaceCase {
    const char* name;
    QRect reference;
    bool right;
    int position;
    QPoint expected;
};

class PlaceNoteTest : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(PlaceNoteTest, HangsOnItsEdgeInsideTheWindowHeight)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(tag::PlaceNote(c.reference, kNote, c.right, c.position), c.expected) << c.name;
}

// At 10000 the top would be 650, so it is pulled up to 650 - 20 = 630 to keep the note's bottom
// inside. In a window only 15 high that pull would end at 45, above the window, and the window's
// top, 50, wins. The tests are named by index because gtest allows no spaces in parameter names;
// the readable name is printed on failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceNoteTest,
    ::testing::Values(PlaceCase{"left top", kWindow, false, 0, {40, 50}},
                      PlaceCase{"right half way", kWindow, true, 5000, {900, 350}},
                      PlaceCase{"bottom kept inside", kWindow, false, 10000, {40, 630}},
                      PlaceCase{
                          "window shorter than the note", QRect(100, 50, 800, 15), true, 9000, {900, 50}}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

// `grab` is how far below the note's top the pointer holds it, so the wanted top is pointer y less
// `grab`. The last three fields are the expected result.
struct DragCase {
    const char* name;
    QPoint pointer;
    int grab;
    bool right;
    int position;
    QPoint topLeft;
};

class DragNoteTest : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(DragNoteTest, EdgeFollowsTheHalfAndTopFollowsThePointer)
{
    const DragCase& c = GetParam();
    const tag::DragPlace p = tag::DragNote(kWindow, kNote, c.pointer, c.grab);
    EXPECT_EQ(p.rightEdge, c.right) << c.name;
    EXPECT_EQ(p.position, c.position) << c.name;
    EXPECT_EQ(p.topLeft, c.topLeft) << c.name;
}

// The pointer's x only chooses the half: the window's middle is 100 + 800 / 2 = 500, which already
// counts as right, while 499 is left. The position comes from the top after it is kept inside: far
// below the window that is 630, and (630 - 50) * 10000 / 600 is cut to 9666, so a drag of this
// note never reaches 10000. Above the window the top stops at 50, which is position 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragNoteTest,
    ::testing::Values(DragCase{"along the left edge", {60, 360}, 10, false, 5000, {40, 350}},
                      DragCase{"across the middle", {500, 360}, 10, true, 5000, {900, 350}},
                      DragCase{"just left of the middle", {499, 360}, 10, false, 5000, {40, 350}},
                      DragCase{"above the window", {950, 0}, 10, true, 0, {900, 50}},
                      DragCase{"below the window", {20, 2000}, 10, false, 9666, {40, 630}}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST(TagBlink, PeriodOpenAtTheEndBlinksFromItsFirstDayOn)
{
    StickyNote note;
    note.blink = 1;
    note.startEnabled = true;
    // Both ends of the period are inclusive. While `endEnabled` is off nothing limits the period
    // upwards, hence the day in 2031.
    note.start = {2024, 5, 1};
    EXPECT_FALSE(tag::InBlinkPeriod(note, QDate(2024, 4, 30)));
    EXPECT_TRUE(tag::InBlinkPeriod(note, QDate(2024, 5, 1)));
    EXPECT_TRUE(tag::InBlinkPeriod(note, QDate(2031, 1, 1)));
    note.endEnabled = true;
    note.end = {2024, 5, 31};
    EXPECT_TRUE(tag::InBlinkPeriod(note, QDate(2024, 5, 31)));
    EXPECT_FALSE(tag::InBlinkPeriod(note, QDate(2024, 6, 1)));
}

TEST(TagOpacity, OneRateForAllOverridesTheNotesOwn)
{
    // The arguments are: transparency on at all, one rate for all, the shared rate, the note's own
    // rate. Rates are percentages of transparency, the result an alpha of 0 to 255: 40 gives 255 *
    // 60 / 100 = 153, and 90 gives 25.5, cut to 25. With the first argument off both rates are
    // ignored and the note is opaque.
    EXPECT_EQ(tag::NoteOpacity(true, true, 40, 0), 153);
    EXPECT_EQ(tag::NoteOpacity(true, true, 40, 90), 153);
    EXPECT_EQ(tag::NoteOpacity(true, false, 40, 90), 25);
    EXPECT_EQ(tag::NoteOpacity(true, false, 40, 0), 255);
    EXPECT_EQ(tag::NoteOpacity(false, true, 40, 90), 255);
}

TEST(TagText, NewNoteIsTitledByTheEntryOrItsDate)
{
    // An entry's title wins over the date. Without one the date is written only as far as it goes:
    // day 0 stands for a whole month and month 0 for a whole year, so those parts are dropped.
    EXPECT_EQ(tag::NewNoteText({2024, 5, 1}, QStringLiteral("遠足")), QStringLiteral("遠足"));
    EXPECT_EQ(tag::NewNoteText({2024, 5, 1}, {}), QStringLiteral("2024年05月01日"));
    EXPECT_EQ(tag::NewNoteText({2024, 5, 0}, {}), QStringLiteral("2024年05月"));
    EXPECT_EQ(tag::NewNoteText({2024, 0, 0}, {}), QStringLiteral("2024年"));
}

// `message` 0 means no fault, and `field` is then not compared. Fields count through the start's
// year, month and day as 0 to 2, and the end's year is 3.
struct PeriodCase {
    const char* name;
    tag::PeriodInput input;
    int message;
    int field;
};

// Ticks the start only, so the end's empty fields must not be reported. The parts are text, as
// typed in the dialog, so that empty ones can be tried too.
tag::PeriodInput From(const char* y, const char* m, const char* d)
{
    tag::PeriodInput in;
    in.fromOn = true;
    in.fromYear = QString::fromLatin1(y);
    in.fromMonth = QString::fromLatin1(m);
    in.fromDay = QString::fromLatin1(d);
    return in;
}

// Start 10 May, end 9 May: with equal years the period is reversed by a single day, and one year
// more for the end puts it right. The order check thus has to compare whole dates, not years
// alone.
tag::PeriodInput Both(const char* from, const char* to)
{
    tag::PeriodInput in = From(from, "5", "10");
    in.toOn = true;
    in.toYear = QString::fromLatin1(to);
    in.toMonth = QStringLiteral("5");
    in.toDay = QStringLiteral("9");
    return in;
}

class PeriodCheckTest : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(PeriodCheckTest, FirstFaultNamesMessageAndField)
{
    const PeriodCase& c = GetParam();
    const tag::PeriodFault f = tag::CheckPeriod(c.input);
    EXPECT_EQ(f.message, c.message) << c.name;
    if (c.message) {
        EXPECT_EQ(f.field, c.field) << c.name;
    }
}

// An empty part and an impossible one have different messages, for example 203 and 205 for the
// month. The day is checked against its own month and year, so 29 February passes in 2024 but not
// in 2023. A reversed period is reported on field 0, the start's year.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodCheckTest,
    ::testing::Values(PeriodCase{"nothing ticked", tag::PeriodInput{}, 0, 0},
                      PeriodCase{"good start", From("2024", "5", "1"), 0, 0},
                      PeriodCase{"empty year", From("", "5", "1"), 58113, 0},
                      PeriodCase{"year before 1900", From("1899", "5", "1"), 58114, 0},
                      PeriodCase{"empty month", From("2024", "", "1"), 203, 1},
                      PeriodCase{"month 13", From("2024", "13", "1"), 205, 1},
                      PeriodCase{"empty day", From("2024", "5", ""), 206, 2},
                      PeriodCase{"29 February of a common year", From("2023", "2", "29"), 207, 2},
                      PeriodCase{"29 February of a leap year", From("2024", "2", "29"), 0, 0},
                      PeriodCase{"end year wrong", Both("2024", "1800"), 58114, 3},
                      PeriodCase{"start after end", Both("2024", "2024"), 162, 0},
                      PeriodCase{"start before end", Both("2024", "2025"), 0, 0}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

// Finds the field by its object name, so renaming a widget in the dialog breaks these tests. The
// text is set directly, which works on a disabled field too; check `isEnabled` separately where it
// matters.
void Type(QWidget& root, const char* name, const QString& text)
{
    auto* edit = root.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// Looks up the common base class, so it serves push buttons and check boxes alike. `click()`
// toggles a checkable button and does nothing on a disabled one.
void Click(QWidget& root, const char* name)
{
    auto* button = root.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

TEST(TagColorDlg, PeriodFoldsAndAFaultKeepsTheDialogOpenWithFocusOnTheField)
{
    StickyNote note;
    note.text = QStringLiteral("遠足");
    CTagColorDlg dialog(note, nullptr);
    QList<int> messages;
    // Message ids are collected here instead of being shown, so the test can compare them and runs
    // on without anybody answering a box.
    dialog.showMessage = [&messages](int id) { messages.append(id); };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.PeriodShown());
    const int collapsedHeight = dialog.height();
    auto* fromYear = dialog.findChild<QLineEdit*>(QStringLiteral("fromYear"));
    EXPECT_FALSE(fromYear->isEnabled()); // no blink kind yet
    Click(dialog, "blinkText");
    Click(dialog, "periodToggle");
    EXPECT_TRUE(dialog.PeriodShown());
    const int expandedHeight = dialog.height();
    EXPECT_GT(expandedHeight, collapsedHeight);
    Click(dialog, "fromOn");
    EXPECT_TRUE(fromYear->isEnabled());
    Type(dialog, "fromYear", QStringLiteral("2024"));
    Type(dialog, "fromMonth", QStringLiteral("2"));
    Type(dialog, "fromDay", QStringLiteral("30"));
    Click(dialog, "okButton");
    // 30 February fails even in a leap year. The list holds exactly one id, so the clicks before
    // OK raised no message either.
    EXPECT_EQ(messages, QList<int>{207});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("fromDay"))->hasFocus());
    Type(dialog, "fromDay", QStringLiteral("29"));
    Click(dialog, "blinkBoth"); // the kinds exclude each other
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("blinkText"))->isChecked());
    Click(dialog, "periodToggle"); // folded, the dates stay as typed
    EXPECT_LT(dialog.height(), expandedHeight);
    // OK is pressed with the period folded: the dates must be taken over although their fields are
    // out of sight.
    Click(dialog, "okButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const StickyNote chosen = dialog.Note();
    EXPECT_EQ(chosen.blink, 2);
    EXPECT_TRUE(chosen.startEnabled);
    EXPECT_EQ(chosen.start, (DiaryDate{2024, 2, 29}));
    EXPECT_FALSE(chosen.endEnabled);
    // The end was never ticked and comes back as all zeros.
    EXPECT_EQ(chosen.end, (DiaryDate{0, 0, 0}));
}

struct HusenCase {
    const char* name;
    QString text;
    QString transparency;
    int message; // 0: accepted
};

class HusenDlgTest : public ::testing::TestWithParam<HusenCase>
{
};

TEST_P(HusenDlgTest, ChecksTextAndTransparencyOnOk)
{
    const HusenCase& c = GetParam();
    StickyNote note;
    // Differs from every case's text, so an accepted dialog must return what was typed and not the
    // note it was given.
    note.text = QStringLiteral("old");
    QList<int> messages;
    CHusenDlg::Options options;
    options.transparencyEnabled = true;
    options.showMessage = [&messages](int id) { messages.append(id); };
    CHusenDlg dialog(note, options);
    dialog.show();
    Type(dialog, "text", c.text);
    Type(dialog, "transparency", c.transparency);
    Click(dialog, "okButton");
    if (c.message == 0) {
        EXPECT_TRUE(messages.isEmpty()) << c.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog.Note().text, c.text);
        EXPECT_EQ(int(dialog.Note().transparency), c.transparency.toInt());
    } else {
        EXPECT_EQ(messages, QList<int>{c.message}) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name;
    }
}

// The text may have 1 to 20 characters, counted as characters and not as bytes, and the
// transparency ends at 99. The field itself has to let 21 characters in, otherwise message 114
// could never come.
INSTANTIATE_TEST_SUITE_P(
    Cases, HusenDlgTest,
    ::testing::Values(HusenCase{"20 characters", QString(20, QChar(0x3042)), QStringLiteral("99"), 0},
                      HusenCase{"21 characters", QString(21, QChar(0x3042)), QStringLiteral("0"), 114},
                      HusenCase{"empty", QString(), QStringLiteral("0"), 113},
                      HusenCase{"transparency 100", QStringLiteral("a"), QStringLiteral("100"), 191},
                      HusenCase{"transparency empty", QStringLiteral("a"), QString(), 191}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

} // namespace

namespace
{
// The columns of `image` (inside its one-pixel frame) that hold a dark pixel of black text.
std::vector<int> InkColumns(const QImage& image)
{
    // Filled from left to right, so the first and last elements are the text's outermost columns.
    // It stays empty when nothing dark is found.
    std::vector<int> columns;
    for (int x = 1; x < image.width() - 1; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                columns.push_back(x);
                // One dark pixel is enough; going on would list the column more than once.
                break;
            }
    return columns;
}
} // namespace

// The preview of the colour dialog shows a long note's beginning and an ellipsis, not a middle
// piece cut at both ends.
TEST(TagColorDlg, PreviewShowsALongTextFromItsStartWithAnEllipsis)
{
    const struct {
        const char* text;
        bool elided;
    } cases[] = {
        {"遠足", false},
        {"今日は朝から雨が降っていたので、一日中家で本を読んで過ごした。夕方には晴れた。", true},
        {"first line\nsecond line that is long enough to run past the preview's right edge", true},
    };
    for (const auto& c : cases) {
        StickyNote note;
        note.text = QString::fromUtf8(c.text);
        // Black on white gives `InkColumns` its contrast: its limit of 100 finds the strokes but
        // not the background.
        note.textColour = 0x000000;
        note.background = 0xFFFFFF;
        CTagColorDlg dialog(note, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* preview = dialog.findChild<CBlinkSample*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
        const QString shown = preview->ShownText();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << c.text;
        // The third text has a line break near its start, which must not reach the one-line
        // preview.
        EXPECT_FALSE(shown.contains(u'\n'));
        if (!c.elided) {
            EXPECT_EQ(shown, note.text);
        }
        const std::vector<int> ink = InkColumns(preview->grab().toImage());
        // Stops here when nothing was drawn, since `front()` and `back()` need at least one
        // element.
        ASSERT_FALSE(ink.empty()) << c.text;
        // Neither end of the text runs into the frame.
        EXPECT_GT(ink.front(), 2) << c.text;
        // Three columns stay clear on either side: in a preview 200 wide the ink may reach from 3
        // to 196.
        EXPECT_LT(ink.back(), preview->width() - 3) << c.text;
    }
}
