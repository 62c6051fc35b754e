// Compaction and the attachment compression pass.
#include "store/internal/StoreAccess.h"
#include "tests/fileops/FileOpsTestUtil.h"

#include <cstring>

namespace
{
const DiaryDate kA{2024, 3, 1}, kB{2024, 3, 2}, kC{2024, 3, 3};

struct CompactionTest : StoreFixture {
    // Three entries with the middle one deleted: its records are free runs between the others.
    void FillWithHoles()
    {
        ASSERT_TRUE(store.SaveEntry(Entry(kA, QStringLiteral("a"), QStringLiteral("first"))));
        ASSERT_TRUE(store.SaveEntry(Entry(kB, QStringLiteral("b"), QString(300, QLatin1Char('x')))));
        ASSERT_TRUE(store.SaveEntry(Entry(kC, QStringLiteral("c"), QStringLiteral("third"))));
        // Deleting the middle entry, not the last, puts the free space between records that must
        // stay, so compaction has to move the third entry.
        ASSERT_TRUE(store.DeleteEntry(kB, true, true));
        // Password, plain text mode and picture size are set so that the tests can see whether the
        // header's settings survive the rewrite.
        store.SetPassword(QStringLiteral("secret"));
        store.SetPlainTextMode(false);
        store.SetMaxPictureSize(640);
    }
    // Compaction builds its result in this file beside the data file, so the tests look here for
    // leftovers.
    QString WorkFile() const { return dir + QStringLiteral("/marlune.tmp"); }
};

TEST_F(CompactionTest, DropsFreeRecordsKeepsOrderAndHeaderAndIsStable)
{
    FillWithHoles();
    // Counted with the holes still in place, as the figure the compacted file must stay below.
    const uint64_t before = store.TotalUnits();
    ScriptedProgress progress;
    ASSERT_EQ(Compact(store, progress), BulkResult::Done);
    EXPECT_EQ(progress.titles, QList<int>{227});
    ASSERT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.Verify());
    EXPECT_LT(store.TotalUnits(), before);
    // The header's count and the real file length must agree, with no bytes left over after the
    // last unit.
    EXPECT_EQ(QFileInfo(path).size(), qint64(store.TotalUnits() * rec::kUnit));
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
        EXPECT_NE(e.type, rec::Free);
    EXPECT_EQ(Title(store, kA), QStringLiteral("a"));
    EXPECT_EQ(store.ReadPlainBodyText(kC), QStringLiteral("third"));
    // Unit 0 is the file header, so a head of 0 can only mean that the date has no entry.
    EXPECT_EQ(StoreInternals::EntryHead(store, kB), 0u);
    // The entries keep their order in the file, not just their content.
    EXPECT_LT(StoreInternals::EntryHead(store, kA), StoreInternals::EntryHead(store, kC));
    EXPECT_EQ(store.GetPassword(), QStringLiteral("secret"));
    EXPECT_FALSE(store.GetPlainTextMode());
    EXPECT_EQ(store.GetMaxPictureSize(), 640u);

    store.Close();
    const QByteArray once = Checksum(path);
    // Compacting a file without holes must give the same bytes again. Compact opens the closed
    // store itself and closes it when done.
    ASSERT_EQ(Compact(store, progress), BulkResult::Done); // closed before: stays closed
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(Checksum(path), once);
    EXPECT_FALSE(QFileInfo::exists(WorkFile()));
}

// After the swap the store goes on with the walk its check of the work file made, which stands for
// the file only while the file is as checked: a work file written after the check (one free unit
// appended, as another writer might) is walked again. Either way the store's index is the file's own.
struct WalkCase {
    const char* name;
    bool writtenAfterCheck;
};

class CompactionWalk : public CompactionTest, public ::testing::WithParamInterface<WalkCase>
{
};

TEST_P(CompactionWalk, LeavesTheStoreWithTheIndexOfTheFileItHas)
{
    FillWithHoles();
    const QString work = WorkFile();
    const bool write = GetParam().writtenAfterCheck;
    // Called by Compact at each state. Returning false lets it carry on, unlike StopAtState, so
    // the hook can alter the work file in the middle of a run that still completes.
    SetFileStateHookForTesting([&](FileState s) {
        if (s == FileState::WorkWritten && write) {
            QFile f(work);
            EXPECT_TRUE(f.open(QIODevice::Append));
            // The file must first grow by a whole unit, because PatchUnit below rewrites a unit
            // that already exists. The plain zeros only hold the place.
            EXPECT_EQ(f.write(QByteArray(rec::kUnit, '\0')), rec::kUnit);
            f.close();
            // Taken from the size after the append: a work file of 10 units now has 11, and the
            // new one is unit 10, hence total - 1.
            const uint64_t total = uint64_t(QFileInfo(work).size()) / rec::kUnit;
            PatchUnit(work, total - 1, [](uint8_t* b) { // written enciphered, as the file's units are
                std::memset(b, 0, rec::kUnit);
                // A free record one unit long, which fills exactly the space added.
                RecordHead::For(rec::Free, DiaryDate{}, 1).EncodeInto(b);
            });
            // The header has to count the new unit too, so that the changed file is still
            // consistent and the only question is whether it gets walked again.
            PatchUnit(work, 0, [total](uint8_t* b) { rec::Put32(b, rec::hdr::Total, uint32_t(total)); });
        }
        return false;
    });
    CNoProgress none;
    const BulkResult result = Compact(store, none);
    // Removed before the ASSERT, which returns from the test on failure and would leave a hook
    // behind that refers to dead local variables.
    SetFileStateHookForTesting({});
    ASSERT_EQ(result, BulkResult::Done);
    const auto seen = RecordFileOf(store).Index().Entries();
    const uint64_t total = store.TotalUnits();
    EXPECT_EQ(total, uint64_t(QFileInfo(path).size()) / rec::kUnit);
    // Compaction drops free records, so one at the end can only be the unit added by the hook. It
    // must be seen if it was written and must not appear otherwise.
    EXPECT_EQ(!seen.empty() && seen.back().type == rec::Free, write);
    EXPECT_TRUE(store.Verify());
    store.Close();
    // Opening the file anew makes a fresh walk, against which the index kept after the swap is
    // compared record by record.
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    const auto walked = RecordFileOf(store).Index().Entries();
    // An ASSERT, because the loop below indexes both lists with the same i.
    ASSERT_EQ(walked.size(), seen.size());
    for (size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].unit, seen[i].unit) << i;
        EXPECT_EQ(walked[i].type, seen[i].type) << i;
        EXPECT_EQ(walked[i].length, seen[i].length) << i;
    }
    EXPECT_EQ(store.TotalUnits(), total);
    EXPECT_EQ(Title(store, kA), QStringLiteral("a"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompactionWalk,
                         ::testing::Values(WalkCase{"AsChecked", false}, WalkCase{"WrittenAfterCheck", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One way for compaction to fail, with the result and the last message expected. A null damage
// leaves the file alone, and a cancelAtStep of 0 never cancels.
struct FailureCase {
    const char* name;
    int cancelAtStep;
    std::function<void(const QString& path)> damage;
    BulkResult result;
    int message;
};

class CompactionFailure : public CompactionTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CompactionFailure, LeavesTheDataFileAsItWas)
{
    const FailureCase& c = GetParam();
    FillWithHoles();
    // Closed first, so the damage is done to a file the store doesn't hold open, and Compact has
    // to open it in that condition.
    store.Close();
    if (c.damage)
        c.damage(path);
    // Taken after the damage: the file must stay exactly as Compact found it, damaged or not.
    const QByteArray before = Checksum(path);
    ScriptedProgress progress(c.cancelAtStep);
    EXPECT_EQ(Compact(store, progress), c.result);
    EXPECT_EQ(Checksum(path), before);
    EXPECT_FALSE(QFileInfo::exists(WorkFile()));
    // Stops here if nothing was reported, since last() must not be called on an empty list.
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages.last(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompactionFailure,
    ::testing::Values(FailureCase{"Cancelled", 1, nullptr, BulkResult::Cancelled, 217},
                      // A second header record in the chain: the type of the first free record becomes 0xFF.
                      FailureCase{"StrayHeader", 0,
                                  [](const QString& p) {
                                      CDiaryStore s;
                                      s.SetPath(p);
                                      // A read-only open is enough to find the record, and the
                                      // store is closed again before the file is patched.
                                      EXPECT_EQ(s.Open(true), CDiaryStore::Opened);
                                      // Zero stands for "none found yet", which works because unit
                                      // 0 is the header and never a free record. FillWithHoles
                                      // makes sure that there is one to find.
                                      Unit u = 0;
                                      for (const IndexEntry& e : RecordFileOf(s).Index().Entries())
                                          if (e.type == rec::Free && u == 0)
                                              u = e.unit;
                                      s.Close();
                                      // Only the type byte changes.
                                      PatchUnit(p, u, [](uint8_t* b) { b[0] = rec::HeaderRecord; });
                                  },
                                  BulkResult::Failed, 142},
                      FailureCase{"ChainBroken", 0,
                                  [](const QString& p) {
                                      // This damage goes into the header unit itself, not into a
                                      // record as in the case above, yet both must end with the
                                      // same result and message.
                                      PatchUnit(p, 0, [](uint8_t* b) { rec::Put32(b, 24, 5000); });
                                  },
                                  BulkResult::Failed, 142},
                      FailureCase{"ReadOnlyDataFile", 0,
                                  [](const QString& p) { QFile::setPermissions(p, QFile::ReadOwner); },
                                  BulkResult::Failed, 167}),
    [](const auto& info) { return std::string(info.param.name); });

class CompactionCrash : public CompactionTest, public ::testing::WithParamInterface<FileState>
{
};

// Stopping at each state of the swap, as a crash would, leaves the complete old or new file.
TEST_P(CompactionCrash, LeavesOldOrNewFile)
{
    FillWithHoles();
    store.Close();
    const QByteArray old = Checksum(path);
    // The reference copy gets a folder of its own, because the work file's name is fixed and both
    // compactions would otherwise share it.
    const QString reference = dir + QStringLiteral("/reference");
    QDir().mkpath(reference);
    ASSERT_TRUE(QFile::copy(path, reference + QStringLiteral("/Marlune42.dat")));
    CDiaryStore other;
    other.SetPath(reference + QStringLiteral("/Marlune42.dat"));
    CNoProgress none;
    // Run to the end without a hook, this gives the bytes to expect after the swap. The comparison
    // works because compacting equal files gives equal results.
    ASSERT_EQ(Compact(other, none), BulkResult::Done);
    const QByteArray compacted = Checksum(other.Path());
    {
        // The hook is set only now, after the reference is finished, and is gone before the store
        // is opened again below.
        StopAtState stop(GetParam());
        static_cast<void>(Compact(store, none)); // cut off on purpose
    }
    const QByteArray now = Checksum(path);
    EXPECT_EQ(now, GetParam() == FileState::Swapped ? compacted : old) << StateName(GetParam());
    // The work file of a crashed compaction holds the whole diary: a read-only open leaves the
    // folder as it is, the next read-write open removes it.
    const bool leftOver = GetParam() != FileState::Swapped;
    EXPECT_EQ(QFileInfo::exists(WorkFile()), leftOver);
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    store.Close();
    EXPECT_EQ(QFileInfo::exists(WorkFile()), leftOver);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // Holds for either outcome: the old file with its holes and the compacted one are both
    // complete.
    EXPECT_TRUE(store.Verify());
    EXPECT_FALSE(QFileInfo::exists(WorkFile()));
}

INSTANTIATE_TEST_SUITE_P(States, CompactionCrash,
                         ::testing::Values(FileState::WorkWritten, FileState::WorkFlushed,
                                           FileState::Swapped),
                         [](const auto& info) { return std::string(StateName(info.param)); });

TEST_F(CompactionTest, CompressionPassCompressesRawAttachmentsAndKeepsTheRest)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kA, QStringLiteral("a"), QStringLiteral("body"))));
    store.SetPlainTextMode(false);
    // An entry with a rich body and a weather list are added so that the file has other kinds of
    // records, which the pass must carry over unchanged.
    EntryData rich = Entry(kB, QStringLiteral("b"), QStringLiteral("plain"));
    rich.rtf = QByteArrayLiteral("{\\rtf1 plain}");
    ASSERT_TRUE(store.SaveEntry(rich));
    ASSERT_TRUE(store.WriteWeatherList({QStringLiteral("晴れ"), QStringLiteral("霧")}));
    // 5000 equal bytes are sure to shrink, so whether an attachment ends up compressed depends on
    // its name, not its content.
    const QByteArray text(5000, 'q');
    // Older layouts left attachments uncompressed.
    for (const auto& [number, name] :
         {std::pair{1u, QStringLiteral("note.txt")}, {2u, QStringLiteral("a.ZIP")}}) {
        QByteArray record = RawAttachmentRecord(kA, number, name, text);
        // Written at record level, since AddAttachment would pack the bytes its own way.
        ASSERT_TRUE(bulk::WriteRecord(store, record));
    }
    // Makes sure the starting point is raw; otherwise the check after the pass would prove
    // nothing.
    ASSERT_EQ(Attachments(store, kA).at(0).compressed, false);

    ScriptedProgress progress;
    ASSERT_EQ(CompressAttachmentsPass(store, progress), BulkResult::Done);
    EXPECT_EQ(progress.titles, QList<int>{230});
    const auto after = Attachments(store, kA);
    ASSERT_EQ(after.size(), 2);
    // The data is compared after decoding, so this shows both that the record is now compressed
    // and that its content survived.
    EXPECT_EQ(after[0], (AttachmentSeen{1, QStringLiteral("note.txt"), text, true}));
    // The ending is in capitals and is still recognised, so the same bytes stay raw under this
    // name.
    EXPECT_EQ(after[1], (AttachmentSeen{2, QStringLiteral("a.ZIP"), text, false}));
    EXPECT_EQ(store.ReadRichBody(kB), std::optional<QByteArray>(rich.rtf));
    EXPECT_EQ(store.WeatherChoices().at(1), QStringLiteral("霧"));
    EXPECT_EQ(store.ReadPlainBodyText(kA), QStringLiteral("body"));
}
} // namespace
