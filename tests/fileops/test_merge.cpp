// Merging another data file into the data file.
#include "store/internal/StoreAccess.h"
#include "tests/fileops/FileOpsTestUtil.h"

namespace
{
// Merges a source data file, found by its folder, into the store's data file and checks both files
// afterwards. The fixture opens both stores; a test fills them, closes the source so that the
// merge can open it, scripts the answers in argsUi where a question is expected, and then reads
// the merged entries back or compares checksums. The merged file is built beside the data file and
// swapped in, and with deleteFromSource the source is emptied only after that, an order the crash
// cases stop at step by step.
const DiaryDate kDay{2024, 3, 15};

struct MergeTest : StoreFixture {
    void SetUp() override
    {
        StoreFixture::SetUp();
        store.SetUi(&argsUi);
        sourceDir = testenv::NewDir(QStringLiteral("source"));
        sourcePath = sourceDir + QStringLiteral("/Marlune42.dat");
        ASSERT_TRUE(source.Create(sourcePath));
        source.SetPath(sourcePath);
        ASSERT_EQ(source.Open(), CDiaryStore::Opened);
    }
    QString Work() const { return dir + QStringLiteral("/Marlune42.mtemp"); }
    ArgsUi argsUi;
    CDiaryStore source;
    QString sourceDir, sourcePath;
    CNoProgress none;
};

TEST_F(MergeTest, ReplacesByDateAndByAttachmentNumber)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("ours"), QStringLiteral("our body"))));
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("a.txt"), "our 1"));
    ASSERT_TRUE(AddAttachment(store, kDay, 2, QStringLiteral("b.txt"), "our 2"));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 16}, QStringLiteral("kept"), QStringLiteral("k"))));
    ASSERT_TRUE(source.SaveEntry(Entry(kDay, QStringLiteral("theirs"), QStringLiteral("their body"))));
    ASSERT_TRUE(source.SaveEntry(Entry({1899, 12, 31}, QStringLiteral("too early"), QStringLiteral("x"))));
    ASSERT_TRUE(AddAttachment(source, kDay, 1, QStringLiteral("other name.txt"), "their 1"));
    source.Close();

    argsUi.answers = {true};
    ScriptedProgress progress;
    ASSERT_TRUE(MergeDataFile(store, sourceDir, MergeOptions{}, progress));
    EXPECT_EQ(argsUi.questions, QList<int>{251});
    EXPECT_EQ(argsUi.questionArgs.at(0),
              (QStringList{QStringLiteral("2"), FormatMessage(250, {QStringLiteral("1")})}));
    EXPECT_EQ(progress.titles, QList<int>{253});
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(Title(store, kDay), QStringLiteral("theirs"));
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("their body"));
    EXPECT_EQ(Title(store, {2024, 3, 16}), QStringLiteral("kept"));
    // Unit 0 means that no head was found: the entry of 1899 is left out although the merge
    // succeeds.
    EXPECT_EQ(StoreInternals::EntryHead(store, {1899, 12, 31}), 0u);
    auto attachments = Attachments(store, kDay);
    // Attachment 1 exists on both sides, so the source's name and bytes win; number 2 is known
    // only to the data file and stays. Sorting by number keeps the record order out of the
    // comparison.
    std::sort(attachments.begin(), attachments.end(), [](auto& a, auto& b) { return a.number < b.number; });
    EXPECT_EQ(attachments, (QList<AttachmentSeen>{{1, QStringLiteral("other name.txt"), "their 1", true},
                                                  {2, QStringLiteral("b.txt"), "our 2", true}}));
    EXPECT_FALSE(QFileInfo::exists(Work()));
}

TEST_F(MergeTest, CountsAreWrittenWithThousandsSeparators)
{
    QByteArray body;
    // The count in the question goes by records, not dates: i / 365 runs from 0 to 3 and i % 28
    // through 28 days, so the 1,234 bodies share 112 dates in January of 2000 to 2003.
    for (int i = 0; i < 1234; ++i) {
        ASSERT_EQ(rec::EncodeBody(rec::PlainBody, {2000 + i / 365, 1, 1 + i % 28},
                                  rec::Utf16WithNul(QStringLiteral("b")), &body),
                  rec::Built::Ok);
        ASSERT_TRUE(bulk::WriteRecord(source, body));
    }
    source.Close();
    // Declining ends the merge with false, yet the arguments are recorded when the question is
    // put.
    argsUi.answers = {false};
    EXPECT_FALSE(MergeDataFile(store, sourceDir, MergeOptions{}, none));
    EXPECT_EQ(argsUi.questionArgs.at(0).at(0), QStringLiteral("1,234"));
    EXPECT_EQ(argsUi.questionArgs.at(0).at(1), QString());
}

TEST_F(MergeTest, DeletingFromTheSourceHappensAfterTheSwap)
{
    ASSERT_TRUE(source.SaveEntry(Entry(kDay, QStringLiteral("theirs"), QStringLiteral("b"))));
    ASSERT_TRUE(source.WriteWeatherList({QStringLiteral("晴れ")}));
    source.Close();
    MergeOptions o;
    o.deleteFromSource = true;
    o.ask = false;
    ASSERT_TRUE(MergeDataFile(store, sourceDir, o, none));
    EXPECT_EQ(Title(store, kDay), QStringLiteral("theirs"));
    ASSERT_EQ(source.Open(), CDiaryStore::Opened);
    EXPECT_TRUE(source.Verify());
    // What may stay in the emptied source is free space, the weather list and the record at unit
    // 0, the start of the file; any other type would be part of an entry that should have gone.
    for (const IndexEntry& e : RecordFileOf(source).Index().Entries())
        EXPECT_TRUE(e.type == rec::Free || e.type == rec::WeatherList || e.unit == 0) << int(e.type);
    EXPECT_FALSE(QFileInfo::exists(sourceDir + QStringLiteral("/$marlunetemp$")));
}

class MergeCrash : public MergeTest, public ::testing::WithParamInterface<FileState>
{
};

// Wherever the merge stops, the entries exist in the data file or in the source, and the data file
// is the complete old or the complete merged one.
TEST_P(MergeCrash, NeverLosesTheMergedEntries)
{
    ASSERT_TRUE(source.SaveEntry(Entry(kDay, QStringLiteral("theirs"), QStringLiteral("b"))));
    source.Close();
    store.Close();
    const QByteArray old = Checksum(path);
    MergeOptions o;
    o.deleteFromSource = true;
    o.ask = false;
    {
        // The block ends the stop before the files are opened again, so that the checks run
        // unhindered.
        StopAtState stop(GetParam());
        static_cast<void>(MergeDataFile(store, sourceDir, o, none)); // cut off on purpose
    }
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.Verify());
    const bool merged = Title(store, kDay) == QStringLiteral("theirs");
    // Swapped is the turning point: stopped at WorkWritten or WorkFlushed the data file is still
    // the old one, byte for byte, and from Swapped on it holds the merged entry.
    EXPECT_EQ(merged, GetParam() == FileState::Swapped || GetParam() == FileState::SourceEmptied);
    if (!merged) {
        store.Close();
        EXPECT_EQ(Checksum(path), old);
    }
    ASSERT_EQ(source.Open(), CDiaryStore::Opened);
    // Stopped at Swapped, both files hold the entry, so nothing is lost; only SourceEmptied may
    // find it gone from the source.
    EXPECT_EQ(Title(source, kDay).isEmpty(), GetParam() == FileState::SourceEmptied);
}

INSTANTIATE_TEST_SUITE_P(States, MergeCrash,
                         ::testing::Values(FileState::WorkWritten, FileState::WorkFlushed, FileState::Swapped,
                                           FileState::SourceEmptied),
                         [](const auto& info) { return std::string(StateName(info.param)); });

// prepare gets the whole fixture, so a case may alter the source file or point sourceDir
// elsewhere; message is the number expected last.
struct RefusalCase {
    const char* name;
    std::function<void(MergeTest&)> prepare;
    bool deleteFromSource;
    int message;
};

class MergeRefusal : public MergeTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(MergeRefusal, LeavesTheDataFileAsItWas)
{
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, 1}, QStringLiteral("ours"), QStringLiteral("b"))));
    ASSERT_TRUE(source.SaveEntry(Entry(kDay, QStringLiteral("theirs"), QStringLiteral("b"))));
    source.Close();
    // Runs after the source is filled and closed and before the checksums, so that the damage done
    // by a case counts as the state to be kept.
    GetParam().prepare(*this);
    store.Close();
    const QByteArray before = Checksum(path);
    const QByteArray sourceBefore = Checksum(sourcePath);
    MergeOptions o;
    o.deleteFromSource = GetParam().deleteFromSource;
    EXPECT_FALSE(MergeDataFile(store, sourceDir, o, none));
    // value() gives 0 for the index -1, so a merge that said nothing fails the comparison instead
    // of reading outside the list.
    EXPECT_EQ(argsUi.messages.value(argsUi.messages.size() - 1), GetParam().message);
    EXPECT_EQ(Checksum(path), before);
    EXPECT_EQ(Checksum(sourcePath), sourceBefore);
    EXPECT_FALSE(QFileInfo::exists(Work()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefusal,
    ::testing::Values(
        RefusalCase{"Self", [](MergeTest& t) { t.sourceDir = t.dir; }, false, 246},
        RefusalCase{"Missing", [](MergeTest& t) { QFile::remove(t.sourcePath); }, false, 247},
        RefusalCase{"Damaged",
                    [](MergeTest& t) { PatchUnit(t.sourcePath, 0, [](uint8_t* h) { h[41] = 'X'; }); }, false,
                    142},
        RefusalCase{"Truncated", [](MergeTest& t) { QFile::resize(t.sourcePath, 300); }, false, 142},
        RefusalCase{"Empty",
                    [](MergeTest& t) {
                        // A newly created file is valid but has no entries, which sets this
                        // refusal (249) apart from that for a damaged one (142).
                        QFile::remove(t.sourcePath);
                        ASSERT_TRUE(t.source.Create(t.sourcePath));
                    },
                    false, 249},
        RefusalCase{"ReadOnlySource",
                    [](MergeTest& t) { QFile::setPermissions(t.sourcePath, QFile::ReadOwner); }, true, 248},
        // Without a password dialog the merge ends as if Cancel had been pressed.
        RefusalCase{"PasswordNotGiven",
                    [](MergeTest& t) {
                        ASSERT_EQ(t.source.Open(), CDiaryStore::Opened);
                        t.source.SetPassword(QStringLiteral("pw"));
                        t.source.Close();
                        t.argsUi.answers = {true};
                    },
                    false, 252}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MergeTest, CancelHalfwayLeavesTheDataFile)
{
    for (int d = 1; d <= 20; ++d)
        ASSERT_TRUE(source.SaveEntry(Entry({2024, 4, d}, QStringLiteral("t"), QStringLiteral("b"))));
    source.Close();
    store.Close();
    const QByteArray before = Checksum(path);
    ScriptedProgress cancelling(10);
    MergeOptions o;
    o.ask = false;
    EXPECT_FALSE(MergeDataFile(store, sourceDir, o, cancelling));
    EXPECT_EQ(argsUi.messages.last(), 217);
    EXPECT_EQ(Checksum(path), before);
    EXPECT_FALSE(QFileInfo::exists(Work()));
}

TEST_F(MergeTest, ASourceWithAnotherPasswordNeedsIt)
{
    ASSERT_TRUE(source.SaveEntry(Entry(kDay, QStringLiteral("theirs"), QStringLiteral("b"))));
    source.SetPassword(QStringLiteral("pw"));
    source.Close();
    FixedPassword prompt({QStringLiteral("no"), QStringLiteral("pw")});
    MergeOptions o;
    o.ask = false;
    o.password = &prompt;
    ASSERT_TRUE(MergeDataFile(store, sourceDir, o, none));
    // 252 comes once for the protected source, 143 answers the wrong "no", and "pw" then passes
    // without a further message.
    EXPECT_EQ(argsUi.messages, (QList<int>{252, 143}));
    EXPECT_EQ(store.GetPassword(), QStringLiteral("pw")) << "the hand-over takes the source's password";
}
} // namespace
