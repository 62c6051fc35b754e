// The document of an open entry: opening, saving on every trigger, closing, moving and deleting.
#include "diary/CChildFrame.h"
#include "diary/CDateChangeDlg.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/DiaryDates.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "tests/diary/DiaryTestHost.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

namespace
{
// Follows an entry from its title and date through saving, moving and deletion. The tests act
// through the manager or the document and then compare the store with the open windows, since the
// two must agree on what exists. The host stands in for the user: answers are queued before the
// call that asks, dialogScript plays the part of someone filling in a dialog, and the messages,
// questions and refreshes are recorded for checking afterwards. Settle runs before looking at the
// result of an action that may finish late.
const DiaryDate kDay{2024, 1, 5};
const DiaryDate kOther{2024, 1, 6};

struct TitleCase {
    const char* name;
    QString title;
    // Also used as input: the title made from it must parse back to the same date.
    DiaryDate date;
};
class ParseTitleTest : public ::testing::TestWithParam<TitleCase>
{
};
TEST_P(ParseTitleTest, ReadsTheDateBack)
{
    const DiaryDate d = ParseDiaryTitle(GetParam().title);
    EXPECT_EQ(d, GetParam().date) << d.Key().toStdString();
    EXPECT_EQ(ParseDiaryTitle(MakeDiaryTitle(GetParam().date)), GetParam().date);
}
// The parts a title lacks come back as 0, so a year note has month and day 0 and a month note has
// day 0. The weekday in brackets adds nothing to the date.
INSTANTIATE_TEST_SUITE_P(
    Titles, ParseTitleTest,
    ::testing::Values(TitleCase{"YearNote", QStringLiteral("2024年"), {2024, 0, 0}},
                      TitleCase{"MonthNote", QStringLiteral("2024年02月"), {2024, 2, 0}},
                      TitleCase{"LeapDay", QStringLiteral("2024年02月29日(木)"), {2024, 2, 29}},
                      TitleCase{"Day", QStringLiteral("1999年12月31日(金)"), {1999, 12, 31}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiaryTitle, DayTitleCarriesTheWeekday)
{
    // 5 January 2024 is a Friday. Month and day are padded to two digits, and a month note has no
    // weekday because it has no day.
    EXPECT_EQ(MakeDiaryTitle({2024, 1, 5}), QStringLiteral("2024年01月05日(金)"));
    EXPECT_EQ(MakeDiaryTitle({2024, 1, 0}), QStringLiteral("2024年01月"));
}

using DocumentTest = DiaryFixture;

// Each trigger saves the typed body without a question.
struct TriggerCase {
    const char* name;
    std::function<void(DiaryFixture&, CMarluneDoc*)> trigger;
};
class SaveTriggerTest : public DiaryFixture, public ::testing::WithParamInterface<TriggerCase>
{
};
TEST_P(SaveTriggerTest, SavesTheEntry)
{
    CMarluneDoc* doc = Open(kDay);
    Type(doc, QStringLiteral("今日は晴れ"));
    // If typing had not marked the entry as modified, the checks below would say nothing about the
    // trigger.
    ASSERT_TRUE(doc->IsModified());
    GetParam().trigger(*this, doc);
    Settle();
    // Read from the store and not through doc, because some triggers close the window and doc must
    // not be used after them.
    EXPECT_EQ(host->store.ReadPlainBodyText(kDay), QStringLiteral("今日は晴れ"));
    EXPECT_TRUE(host->questions.isEmpty());
    EXPECT_TRUE(host->refreshed.contains(kDay));
}
// Losing focus is produced by moving it between title and body. The ContextMenuOpens case calls
// SaveAllModified directly and opens no menu.
INSTANTIATE_TEST_SUITE_P(
    Triggers, SaveTriggerTest,
    ::testing::Values(
        TriggerCase{"CloseCommand",
                    [](DiaryFixture& f, CMarluneDoc*) { f.manager->HandleCommand(Cmd::CloseEntry); }},
        TriggerCase{"SaveCommand",
                    [](DiaryFixture& f, CMarluneDoc*) { f.manager->HandleCommand(Cmd::Save); }},
        TriggerCase{"BodyLosesFocus",
                    [](DiaryFixture&, CMarluneDoc* d) { d->Head()->TitleEdit()->setFocus(); }},
        TriggerCase{"TitleLosesFocus",
                    [](DiaryFixture&, CMarluneDoc* d) {
                        // The title has to hold the focus before it can lose it to the body.
                        d->Head()->TitleEdit()->setFocus();
                        d->View()->setFocus();
                    }},
        TriggerCase{"ContextMenuOpens", [](DiaryFixture& f, CMarluneDoc*) { f.manager->SaveAllModified(); }},
        TriggerCase{"OtherTabActivated",
                    [](DiaryFixture& f, CMarluneDoc*) { f.manager->OpenDiary(kOther, true); }},
        TriggerCase{"CloseAll", [](DiaryFixture& f, CMarluneDoc*) { f.manager->CloseAll(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, EmptiedEntryIsRemovedButColoursAloneKeepIt)
{
    ASSERT_TRUE(host->store.SaveEntry({kDay, QStringLiteral("旅行"), {}, {}, QStringLiteral("本文"), {}}));
    CMarluneDoc* doc = Open(kDay);
    // Title and body were the entry's whole content, so clearing both leaves nothing worth a
    // record.
    doc->Head()->TitleEdit()->clear();
    doc->View()->clear();
    // Drops the notices so far, so that the check below sees those of this save alone.
    host->refreshed.clear();
    const int rebuilds = host->rebuilds;
    doc->SaveIfModified();
    EXPECT_FALSE(host->store.HasEntryHead(kDay));
    // The day list is rebuilt from the store rather than told the day still has an entry.
    EXPECT_GT(host->rebuilds, rebuilds);
    EXPECT_FALSE(host->refreshed.contains(kDay));

    // Colours set through the dialog keep an entry without text.
    host->dialogScript = [](QDialog& d) {
        // The script sets the box and returns the result itself, without pressing a button. This
        // box is stored as blink 2.
        d.findChild<QCheckBox*>(QStringLiteral("blinkBoth"))->setChecked(true);
        return int(QDialog::Accepted);
    };
    // Nothing calls SaveIfModified afterwards, yet the head is in the store and the entry is
    // unmodified, so choosing colours must save by itself.
    doc->Head()->ChooseColours();
    QString title, weather;
    EntryColours colours;
    ASSERT_TRUE(host->store.ReadEntryHead(kDay, &title, &weather, &colours));
    EXPECT_TRUE(colours.coloursSet);
    EXPECT_EQ(colours.blink, 2);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocumentTest, LongTitleIsCutAt64WithMessage135)
{
    CMarluneDoc* doc = Open(kDay);
    doc->Head()->TitleEdit()->setText(QString(70, QChar(u'題')));
    doc->SaveIfModified();
    // One message and no more: cutting the title must not set off a second save that complains
    // again.
    EXPECT_EQ(host->messages, QList<int>{Str::TitleTooLong});
    // The edit field is cut as well as the stored title, so the window does not go on showing 70
    // characters where the store has 64.
    EXPECT_EQ(doc->Head()->Title().size(), 64);
    QString title, weather;
    EntryColours colours;
    ASSERT_TRUE(host->store.ReadEntryHead(kDay, &title, &weather, &colours));
    EXPECT_EQ(title, QString(64, QChar(u'題')));
}

TEST_F(DocumentTest, UneditedWindowsCloseWhenAnotherEntryOpens)
{
    Open(kDay);
    // Nothing was typed in the first window, so opening the second closes it and one tab is left.
    Open(kOther);
    EXPECT_EQ(manager->Find(kDay), nullptr);
    EXPECT_EQ(host->TabCount(), 1);

    // An edited window keeps itself open (and pins its tab).
    CMarluneDoc* edited = Open(kOther);
    Type(edited, QStringLiteral("a"));
    Open(kDay);
    ASSERT_NE(manager->Find(kOther), nullptr);
    EXPECT_TRUE(host->Tab(0).pinned);
    // The edit was saved when the other entry opened, though its own window stays open.
    EXPECT_EQ(host->store.ReadPlainBodyText(kOther), QStringLiteral("a"));
    EXPECT_EQ(manager->OpenCount(), 2);
}

TEST_F(DocumentTest, ReadOnlyDataFileDropsChangesSilently)
{
    ASSERT_TRUE(host->store.SaveEntry({kDay, {}, {}, {}, QStringLiteral("old"), {}}));
    host->store.Close();
    // Passing true opens the data file read-only, which the title field then shows.
    ASSERT_EQ(host->store.Open(true), CDiaryStore::Opened);
    CMarluneDoc* doc = Open(kDay);
    EXPECT_TRUE(doc->Head()->TitleEdit()->isReadOnly());
    // Inserting through a text cursor works even in a read-only editor, so the window holds a
    // change that closing has to discard.
    doc->View()->textCursor().insertText(QStringLiteral("new"));
    doc->CloseDiary();
    EXPECT_EQ(host->store.ReadPlainBodyText(kDay), QStringLiteral("old"));
    EXPECT_TRUE(host->messages.isEmpty());
}

// The date dialog: what is typed, and the message it leads to (0: the dialog closes).
struct MoveCase {
    const char* name;
    // Kept as text, so that a case can leave a field empty.
    QString year, month, day;
    int message;
    // Used for the question whether to replace a stored entry.
    QList<AskAnswer> answers;
};
class SaveUnderDateTest : public DiaryFixture, public ::testing::WithParamInterface<MoveCase>
{
};
TEST_P(SaveUnderDateTest, ChecksTheNewDate)
{
    const MoveCase& c = GetParam();
    // Two dates are taken in different ways: 2024/03/01 has a stored entry but no window, while
    // 2024/01/06 has a window. The first may be replaced after a question, the second is refused.
    ASSERT_TRUE(
        host->store.SaveEntry({{2024, 3, 1}, QStringLiteral("既存"), {}, {}, QStringLiteral("x"), {}}));
    Open(kOther, true); // a window for 2024/01/06
    CMarluneDoc* doc = Open(kDay, true);
    Type(doc, QStringLiteral("移動する本文"));
    host->answers = c.answers;
    bool accepted = false;
    host->dialogScript = [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("yearEdit"))->setText(c.year);
        d.findChild<QLineEdit*>(QStringLiteral("monthEdit"))->setText(c.month);
        d.findChild<QLineEdit*>(QStringLiteral("dayEdit"))->setText(c.day);
        // The click runs the dialog's own checks. If they refuse the date the dialog is not
        // accepted, and result() keeps its initial value, Rejected.
        d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // Noted inside the script, while the dialog still exists.
        accepted = d.result() == QDialog::Accepted;
        return d.result();
    };
    doc->SaveUnderDate();
    // AlreadyExists is put as a question with an answer, so it is not looked for among the
    // messages.
    if (c.message != 0 && c.message != Str::AlreadyExists) {
        EXPECT_EQ(host->messages, QList<int>{c.message});
    }
    const bool moved = c.message == 0 || c.answers.value(0) == AskAnswer::Ok;
    EXPECT_EQ(accepted, moved);
    // An empty field turns into 0 here, which does no harm because the target is used only after a
    // move, when all three fields held numbers.
    const DiaryDate target{c.year.toInt(), c.month.toInt(), c.day.toInt()};
    if (moved) {
        // The old date keeps what the window showed; the new one gets it too.
        EXPECT_EQ(host->store.ReadPlainBodyText(kDay), QStringLiteral("移動する本文"));
        // The window itself goes over to the new date, and its tab must follow.
        EXPECT_EQ(doc->Date(), target);
        EXPECT_EQ(host->store.ReadPlainBodyText(target), QStringLiteral("移動する本文"));
        EXPECT_EQ(host->Tab(host->CurrentTab()).date, target);
    } else {
        EXPECT_EQ(doc->Date(), kDay);
        // A refused date leaves the typed text unsaved in the window under its old date.
        EXPECT_TRUE(doc->IsModified());
    }
}
// Each refused input has one thing wrong, so the message shows which check caught it. 1899 is the
// last year below the limit. 29 February is refused for 2023 and accepted for 2024, a leap year.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SaveUnderDateTest,
    ::testing::Values(
        MoveCase{"YearEmpty", {}, QStringLiteral("1"), QStringLiteral("1"), Str::EnterYear, {}},
        MoveCase{"Year1899",
                 QStringLiteral("1899"),
                 QStringLiteral("1"),
                 QStringLiteral("1"),
                 Str::YearFrom1900,
                 {}},
        MoveCase{"MonthEmpty", QStringLiteral("2024"), {}, QStringLiteral("1"), Str::EnterMonth, {}},
        MoveCase{"Month13",
                 QStringLiteral("2024"),
                 QStringLiteral("13"),
                 QStringLiteral("1"),
                 Str::WrongMonth,
                 {}},
        MoveCase{"DayEmpty", QStringLiteral("2024"), QStringLiteral("2"), {}, Str::EnterDay, {}},
        MoveCase{"NoLeapDay",
                 QStringLiteral("2023"),
                 QStringLiteral("2"),
                 QStringLiteral("29"),
                 Str::WrongDay,
                 {}},
        MoveCase{"WindowOpen",
                 QStringLiteral("2024"),
                 QStringLiteral("1"),
                 QStringLiteral("6"),
                 Str::AlreadyOpen,
                 {}},
        MoveCase{"StoredCancel",
                 QStringLiteral("2024"),
                 QStringLiteral("3"),
                 QStringLiteral("1"),
                 Str::AlreadyExists,
                 {AskAnswer::Cancel}},
        MoveCase{"StoredReplace",
                 QStringLiteral("2024"),
                 QStringLiteral("3"),
                 QStringLiteral("1"),
                 Str::AlreadyExists,
                 {AskAnswer::Ok}},
        MoveCase{"FreeDay", QStringLiteral("2024"), QStringLiteral("2"), QStringLiteral("29"), 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers to the delete questions and what is left.
struct DeleteCase {
    const char* name;
    // Given out in the order in which the questions come.
    QList<AskAnswer> answers;
    // The exact list, so a question too many fails as well as one missing.
    QList<int> questions;
    bool entryGone;
    int attachmentsLeft;
    bool noteLeft;
};
class DeleteDiaryTest : public DiaryFixture, public ::testing::WithParamInterface<DeleteCase>
{
};
TEST_P(DeleteDiaryTest, AsksAndDeletes)
{
    const DeleteCase& c = GetParam();
    ASSERT_TRUE(host->store.SaveEntry({kDay, QStringLiteral("題"), {}, {}, QStringLiteral("本文"), {}}));
    const QString file = testenv::NewDir() + QStringLiteral("/note.txt");
    {
        // The block closes the file, and so writes its content out, before it is attached.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("attached");
    }
    ASSERT_TRUE(host->store.Attach(file, kDay, 1, nullptr, false));
    host->stickyNotes << kDay.Key();
    CMarluneDoc* doc = Open(kDay, true);
    // An unsaved edit on top of the stored text shows whether a deletion that was called off left
    // the window alone.
    Type(doc, QStringLiteral("追記"));
    host->answers = c.answers;
    manager->DeleteDiary(kDay);
    Settle();
    EXPECT_EQ(host->questions, c.questions);
    EXPECT_EQ(!host->store.HasEntryHead(kDay), c.entryGone);
    // The window must go together with the entry and stay when the entry stays.
    EXPECT_EQ(manager->Find(kDay) == nullptr, c.entryGone);
    EXPECT_EQ(host->store.CountAttachments(kDay), c.attachmentsLeft);
    EXPECT_EQ(host->HasStickyNote(kDay), c.noteLeft);
    if (!c.entryGone) { // nothing was touched, not even the unsaved edit
        EXPECT_TRUE(manager->Find(kDay)->IsModified());
    }
}
// No to the first question ends it. Cancel at the attachments calls off the whole deletion,
// although the first answer was Yes, whereas No there keeps the file and still deletes the entry.
// So {Yes, No, No} leaves one attachment and the sticky note, and three times Yes leaves neither.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteDiaryTest,
    ::testing::Values(DeleteCase{"FirstNo", {AskAnswer::No}, {Str::DeleteDay}, false, 1, true},
                      DeleteCase{"AttachmentsCancel",
                                 {AskAnswer::Yes, AskAnswer::Cancel},
                                 {Str::DeleteDay, Str::DayAttachments},
                                 false,
                                 1,
                                 true},
                      DeleteCase{"KeepAttachmentsAndNote",
                                 {AskAnswer::Yes, AskAnswer::No, AskAnswer::No},
                                 {Str::DeleteDay, Str::DayAttachments, Str::DaySticky},
                                 true,
                                 1,
                                 true},
                      DeleteCase{"Everything",
                                 {AskAnswer::Yes, AskAnswer::Yes, AskAnswer::Yes},
                                 {Str::DeleteDay, Str::DayAttachments, Str::DaySticky},
                                 true,
                                 0,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, NoteQuestionsNameTheNote)
{
    ASSERT_TRUE(host->store.SaveEntry({{2024, 2, 0}, {}, {}, {}, QStringLiteral("月"), {}}));
    ASSERT_TRUE(host->store.SaveEntry({{2024, 0, 0}, {}, {}, {}, QStringLiteral("年"), {}}));
    // One answer for each note: they have no attachments and no sticky note, so no further
    // question follows.
    host->answers = {AskAnswer::Yes, AskAnswer::Yes};
    EXPECT_TRUE(manager->DeleteDiary({2024, 2, 0}));
    EXPECT_TRUE(manager->DeleteDiary({2024, 0, 0}));
    // The brackets around the list keep the macro from taking its comma as the end of an argument.
    EXPECT_EQ(host->questions, (QList<int>{Str::DeleteMonthNote, Str::DeleteYearNote}));
}

TEST_F(DocumentTest, AdjacentEntriesFollowTheDateOrder)
{
    for (const DiaryDate& d : {DiaryDate{2023, 12, 31}, DiaryDate{2024, 1, 0}, DiaryDate{2024, 1, 9}})
        ASSERT_TRUE(host->store.SaveEntry({d, {}, {}, {}, QStringLiteral("x"), {}}));
    // 5 January has no stored entry, so it is a starting point between the stored ones and not one
    // of them.
    CMarluneDoc* doc = Open(kDay);
    doc->OpenAdjacentDiary(true);
    Settle();
    // Checked first because the lines below use the pointer.
    ASSERT_NE(manager->Active(), nullptr);
    EXPECT_EQ(manager->Active()->Date(), (DiaryDate{2024, 1, 9}));
    manager->Active()->OpenAdjacentDiary(false);
    Settle();
    // Day 0 puts the month note before the days of January and after 31 December. Going back from
    // the 9th therefore skips the unstored 5th and stops at the note.
    EXPECT_EQ(manager->Active()->Date(), (DiaryDate{2024, 1, 0}));
    EXPECT_EQ(manager->OpenCount(), 1); // none was kept open
}
} // namespace
