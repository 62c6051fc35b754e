// The format bar's boxes, its refresh from the active entry, and the colour palette.
#include "diary/CCmdBtn.h"
#include "diary/CColorSel.h"
#include "diary/CEditBar.h"
#include "diary/CFontBox.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "tests/diary/DiaryTestHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace
{
// Drives a real CEditBar with key and mouse events and checks both directions of its work: a
// choice in the bar reaches the selected text of the entry, and RefreshBars brings the selection's
// format back into the bar. BarFixture adds the bar to the host and manager of DiaryFixture. The
// manager gets a plain pointer while the fixture keeps ownership, so the bar is made after the
// base set-up and dropped before the base teardown.
struct BarFixture : DiaryFixture {
    void SetUp() override
    {
        DiaryFixture::SetUp();
        bar = std::make_unique<CEditBar>(*host);
        bar->resize(400, 25);
        bar->show();
        manager->SetBars(nullptr, bar.get());
    }
    void TearDown() override
    {
        bar.reset();
        DiaryFixture::TearDown();
    }
    std::unique_ptr<CEditBar> bar;
};

using SizeBoxTest = BarFixture;

TEST_F(SizeBoxTest, TypingCompletesFromTheListExceptAfterBackspace)
{
    QLineEdit* edit = bar->SizeBox()->lineEdit();
    edit->setFocus();
    edit->clear();
    QTest::keyClick(edit, Qt::Key_1);
    // The completed "0" stays selected, so the next key typed replaces it: "1" then "2" gives
    // "12", not "102".
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0"));
    // Backspace deletes the selected "0". Completing the remaining "1" again would bring "10"
    // straight back, and the user could never shorten the text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
}

struct SizeCase {
    const char* name;
    QString typed;
    double points; // the selection's size afterwards
};
class SizeEnterTest : public BarFixture, public ::testing::WithParamInterface<SizeCase>
{
};
// The size goes to the selection, so the text is selected before Return, and again afterwards
// because SelectionFormat reads the selection.
TEST_P(SizeEnterTest, EnterAppliesALeadingNumber)
{
    CMarluneDoc* doc = Open({2024, 1, 5});
    Type(doc, QStringLiteral("文字"));
    doc->View()->selectAll();
    QLineEdit* edit = bar->SizeBox()->lineEdit();
    edit->setFocus();
    edit->setText(GetParam().typed);
    QTest::keyClick(edit, Qt::Key_Return);
    doc->View()->selectAll();
    EXPECT_DOUBLE_EQ(doc->View()->SelectionFormat().points, GetParam().points);
}
// LeadingNumber gives 0 for "abc", so the last two cases both arrive at zero, which leaves the
// text at its 11 points.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeEnterTest,
                         ::testing::Values(SizeCase{"NotInTheList", QStringLiteral("13"), 13},
                                           SizeCase{"Zero", QStringLiteral("0"), 11},
                                           SizeCase{"NoNumber", QStringLiteral("abc"), 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarFixture, RefreshShowsTheSelectionAndGreysWithoutEntry)
{
    CMarluneDoc* doc = Open({2024, 1, 5});
    Type(doc, QStringLiteral("ab"));
    doc->View()->selectAll();
    doc->View()->ApplyFormat(Cmd::FontSizeBox, 0); // ignored
    QTextCharFormat f;
    // The box shows whole points, so 10.5 reads as "10". Merging through the cursor formats the
    // text without using the bar.
    f.setFontPointSize(10.5);
    f.setFontWeight(QFont::Bold);
    doc->View()->textCursor().mergeCharFormat(f);
    manager->RefreshBars();
    EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("10"));
    EXPECT_TRUE(bar->Button(Cmd::Bold)->IsPressedShown());
    const int repaints = bar->Button(Cmd::Bold)->Repaints();
    manager->RefreshBars();
    EXPECT_EQ(bar->Button(Cmd::Bold)->Repaints(), repaints); // nothing changed, nothing repainted

    doc->CloseDiary();
    Settle();
    manager->RefreshBars();
    // With no entry active the boxes fall back to 11 and the font of the settings instead of
    // keeping the closed entry's values.
    EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("11"));
    EXPECT_EQ(bar->NameBox()->currentText(), host->settings.fontName);
    EXPECT_TRUE(bar->Button(Cmd::Bold)->IsDisabled());
    EXPECT_FALSE(bar->SizeBox()->isEnabled());
}

// "自動" applies FONT/COLOR and leaves the button; a swatch becomes the button's colour.
struct PaletteCase {
    const char* name;
    int cell;
    QColor applied;
    bool remembered;
};
class PaletteTest : public BarFixture, public ::testing::WithParamInterface<PaletteCase>
{
};
TEST_P(PaletteTest, ChoiceAppliesColour)
{
    const PaletteCase& c = GetParam();
    // The setting holds the colour as 0x00BBGGRR: the low byte 0x99 is red 153, 0x66 is green 102
    // and 0x33 is blue 51.
    host->settings.fontColor = 0x00336699; // RGB 153,102,51
    QSignalSpy requests(bar.get(), &CEditBar::FormatRequested);
    const QColor before = bar->CurrentColour();
    Open({2024, 1, 5});
    // Without an entry a refresh greys the bar, so one is opened and shown before the palette.
    manager->RefreshBars();
    bar->OpenPalette();
    auto* palette = bar->findChild<CColorSel*>();
    ASSERT_NE(palette, nullptr);
    QTest::mouseClick(palette, Qt::LeftButton, {}, CColorSel::CellRect(c.cell).center());
    ASSERT_EQ(requests.size(), 1) << host->messages.size();
    EXPECT_EQ(requests.at(0).at(0).toInt(), Cmd::TextColour);
    EXPECT_EQ(requests.at(0).at(1).value<QColor>(), c.applied);
    // The strip and the stored setting must follow CurrentColour in both cases, also when the
    // automatic cell leaves it as it was.
    EXPECT_EQ(bar->CurrentColour(), c.remembered ? c.applied : before);
    EXPECT_EQ(bar->Button(Cmd::TextColour)->Strip(), bar->CurrentColour());
    EXPECT_EQ(host->settings.selectedColor, RefFromColor(bar->CurrentColour()));
}
INSTANTIATE_TEST_SUITE_P(Cells, PaletteTest,
                         ::testing::Values(PaletteCase{"Automatic", 0, QColor(153, 102, 51), false},
                                           PaletteCase{"BlueSwatch", 7, QColor(0, 0, 255), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontBox, CompletionIgnoresCase)
{
    const QStringList items{QStringLiteral("MS Gothic"), QStringLiteral("Meiryo")};
    // The match comes back in the list's spelling, and an empty string means no match.
    EXPECT_EQ(CompleteFrom(items, QStringLiteral("me")), QStringLiteral("Meiryo"));
    EXPECT_TRUE(CompleteFrom(items, QStringLiteral("x")).isEmpty());
    EXPECT_EQ(LeadingNumber(QStringLiteral("12pt")), 12);
    EXPECT_EQ(LeadingNumber(QStringLiteral("abc")), 0);
}
} // namespace

// The boxes' own edit menu: cut and copy only with a selection, paste only with text to paste,
// and each acts within the box.
TEST_F(SizeBoxTest, EditMenuCutsCopiesAndPastesWithinTheBox)
{
    QLineEdit* edit = bar->NameBox()->lineEdit();
    QGuiApplication::clipboard()->clear();
    edit->setText(QStringLiteral("xyzGothic")); // no face begins with it, so nothing completes
    edit->deselect();
    // The actions get their state when the menu is built, so a new one is built for each look. The
    // caller owns it.
    auto states = [&] {
        std::unique_ptr<QMenu> menu(bar->NameBox()->BuildEditMenu());
        std::vector<bool> enabled;
        for (QAction* a : menu->actions())
            enabled.push_back(a->isEnabled());
        return enabled;
    };
    EXPECT_EQ(states(), std::vector<bool>({false, false, false}));
    // Start 3 and length 6 select "Gothic" and leave "xyz".
    edit->setSelection(3, 6);
    EXPECT_EQ(states(), std::vector<bool>({true, true, false}));

    std::unique_ptr<QMenu> menu(bar->NameBox()->BuildEditMenu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->data().toInt(), Cmd::BoxCut);
    menu->actions()[0]->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("xyz"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Gothic"));
    EXPECT_EQ(states(), std::vector<bool>({false, false, true}));
    // The temporary pointer keeps the menu alive until trigger() has returned. The cut left the
    // caret after "xyz", so the paste restores the text.
    std::unique_ptr<QMenu>(bar->NameBox()->BuildEditMenu())->actions()[2]->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("xyzGothic"));
}
