// Steps and their journal: bytes the format reserves are never read, a committed step is shown as
// done and carried out only by a writer, and a journal that does not match the file is ignored.
#include "tests/store/StoreTestUtil.h"

#include "store/Progress.h"
#include "store/WholeFileOps.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <cstring>

namespace
{
EntryData Entry(DiaryDate d, QString title, QString body, QByteArray rtf = {})
{
    EntryData e;
    e.date = d;
    e.title = std::move(title);
    e.body = std::move(body);
    e.rtf = std::move(rtf);
    return e;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every byte the format reserves in a closed file set to 0xFF: header bytes 1-7, 12-23 and 56-127,
// and in every record head byte 1, bytes 6-7 and 12-23 (no record type uses them).
void FillReservedBytes(const QString& path, const std::vector<std::pair<Unit, uint8_t>>& heads)
{
    for (const auto& [unit, type] : heads)
        PatchUnit(path, unit, [&](uint8_t* u) {
            if (type == rec::HeaderRecord) {
                std::memset(u + 1, 0xFF, 7);
                std::memset(u + 56, 0xFF, 72);
            } else {
                u[1] = 0xFF;
                u[6] = u[7] = 0xFF;
            }
            std::memset(u + 12, 0xFF, 12);
        });
}

struct Content {
    QString title, body;
    std::optional<QByteArray> rtf;
    std::optional<StickyNote> note;
    std::vector<QString> attachmentNames;
    bool operator==(const Content&) const = default;
};

Content Read(CDiaryStore& store, DiaryDate d)
{
    Content c;
    static_cast<void>(store.ReadEntryHead(d, &c.title, nullptr, nullptr)); // none: no title
    c.body = store.ReadPlainBodyText(d);
    c.rtf = store.ReadRichBody(d);
    c.note = store.ReadStickyNote(d);
    for (const AttachmentInfo& a : store.ListAttachments(d))
        c.attachmentNames.push_back(a.name);
    return c;
}

const DiaryDate kDay{2024, 5, 1}, kOther{2024, 5, 2}, kGone{2024, 5, 3};

TEST_F(StoreFixture, ReservedBytesSetEverywhereLoseNothing)
{
    store.SetPlainTextMode(false);
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("題"), QStringLiteral("本文"), "{\\rtf1 a}")));
    ASSERT_TRUE(store.SaveEntry(Entry(kOther, QStringLiteral("other"), QString(400, QChar(u'字')))));
    ASSERT_TRUE(store.SaveEntry(Entry(kGone, QStringLiteral("gone"), QStringLiteral("x"))));
    ASSERT_TRUE(store.DeleteEntry(kGone, true, true)); // leaves free records
    StickyNote note;
    note.date = kDay;
    note.text = QStringLiteral("付箋");
    ASSERT_TRUE(store.WriteStickyNote(note));
    QStringList weather = CDiaryStore::DefaultWeatherChoices();
    weather[5] = QStringLiteral("霧");
    ASSERT_TRUE(store.WriteWeatherList(weather));
    const Content day = Read(store, kDay), other = Read(store, kOther);
    const size_t records = RecordFileOf(store).Index().Size();

    store.Close();
    std::vector<std::pair<Unit, uint8_t>> heads;
    {
        CDiaryStore walker;
        walker.SetPath(path);
        ASSERT_EQ(walker.Open(true), CDiaryStore::Opened);
        for (const IndexEntry& e : RecordFileOf(walker).Index().Entries())
            heads.push_back({e.unit, e.type});
    }
    ASSERT_EQ(heads.size(), records);
    FillReservedBytes(path, heads);
    const QByteArray patched = FileBytes(path);

    // Listing and reading: nothing hidden, and opening changes nothing.
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.Verify());
    EXPECT_FALSE(store.HasUnfinishedStep());
    EXPECT_EQ(store.EntryDates(QString(), QString()), (std::vector<DiaryDate>{kDay, kOther}));
    EXPECT_EQ(Read(store, kDay), day);
    EXPECT_EQ(Read(store, kOther), other);
    EXPECT_EQ(store.WeatherChoices(), weather);
    EXPECT_TRUE(store.Recover());
    store.Close();
    EXPECT_EQ(FileBytes(path), patched);

    // Saving: the new entry is there, the others are untouched, and so is every reserved byte of the
    // header.
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(
        store.SaveEntry(Entry(kDay, QStringLiteral("新"), QStringLiteral("新しい本文"), "{\\rtf1 b}")));
    const Content saved = Read(store, kDay);
    EXPECT_EQ(saved.title, QStringLiteral("新"));
    EXPECT_EQ(saved.note, day.note);
    EXPECT_EQ(Read(store, kOther), other);
    store.Close();
    EXPECT_EQ(PlainUnit(path, 0).mid(56), QByteArray(72, '\xFF'));

    // Compacting: everything comes through.
    CNoProgress progress;
    ASSERT_EQ(Compact(store, progress), BulkResult::Done);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.Verify());
    EXPECT_EQ(Read(store, kDay), saved);
    EXPECT_EQ(Read(store, kOther), other);
    EXPECT_EQ(store.WeatherChoices(), weather);
    const Unit otherHead = StoreInternals::EntryHead(store, kOther);
    store.Close();
    EXPECT_EQ(PlainUnit(path, 0).mid(56), QByteArray(72, '\xFF'));
    EXPECT_EQ(uint8_t(PlainUnit(path, otherHead).at(1)), 0xFF) << "a copied record keeps its bytes";
}

// A store whose last save of kDay was cut off after its commit: the journal is in the file, the
// step not carried out.
struct CommittedStep : StoreFixture {
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(store.SaveEntry(Entry(kOther, QStringLiteral("other"), QStringLiteral("o"))));
        ASSERT_TRUE(SaveCutAfterCommit(store, Entry(kDay, QStringLiteral("old"), QStringLiteral("old body")),
                                       Entry(kDay, QStringLiteral("new"), QStringLiteral("new body"))));
        store.Close();
        committed = FileBytes(path);
    }
    QString Title()
    {
        QString title;
        static_cast<void>(store.ReadEntryHead(kDay, &title, nullptr, nullptr)); // none: no title
        return title;
    }
    QByteArray committed;
};

TEST_F(CommittedStep, ShowsAsDoneWithoutWritingUntilAWriterRecovers)
{
    for (const bool readOnly : {true, false}) {
        ASSERT_EQ(store.Open(readOnly), CDiaryStore::Opened);
        EXPECT_TRUE(store.Verify());
        EXPECT_EQ(Title(), QStringLiteral("new"));
        QString title;
        EXPECT_TRUE(CDiaryStore::CReadSession(store).ReadTitle(
            RecordId{StoreInternals::EntryHead(store, kDay)}, &title));
        EXPECT_EQ(title, QStringLiteral("new"));
        for (const YearRecord& r : store.ScanYear(kDay.year, false)) {
            if (r.kind == YearRecord::Kind::Head && r.date == kDay) {
                EXPECT_EQ(r.head.title, QStringLiteral("new"));
            }
        }
        EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("new body"));
        // The read in two halves (a search inflating on another thread) shows it too.
        QByteArray record, body;
        ASSERT_TRUE(CDiaryStore::CReadSession(store).ReadStoredBody(
            RecordId{RecordFileOf(store).FindRecord(rec::PlainBody, kDay)}, &record));
        ASSERT_TRUE(CDiaryStore::CBodyInflater(store).Inflate(record, &body));
        EXPECT_EQ(rec::TextFromUtf16Bytes(body), QStringLiteral("new body"));
        EXPECT_EQ(store.EntryDates(QString(), QString()), (std::vector<DiaryDate>{kDay, kOther}));
        RecordCounts counts;
        ASSERT_TRUE(store.CountRecords(kDay.Key(), kDay.Key(), &counts));
        EXPECT_EQ(counts.Of(RecordKind::EntryHead), 1u);
        EXPECT_EQ(counts.Of(RecordKind::PlainBody), 1u);
        EXPECT_EQ(store.Recover(), !readOnly);
        store.Close();
        if (readOnly) {
            EXPECT_EQ(FileBytes(path), committed);
        }
    }
    EXPECT_NE(FileBytes(path), committed);
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    EXPECT_FALSE(store.HasUnfinishedStep());
    EXPECT_EQ(Title(), QStringLiteral("new"));
    EXPECT_EQ(store.ReadPlainBodyText(kOther), QStringLiteral("o"));
}

// Nothing is allocated over the step's records before it is carried out, and the next writing
// command carries it out first.
TEST_F(CommittedStep, TheNextWriterFinishesItFirst)
{
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 6, 1}, QStringLiteral("later"), QString(300, QChar(u'後')))));
    EXPECT_FALSE(store.HasUnfinishedStep());
    store.Close();
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    EXPECT_EQ(Title(), QStringLiteral("new"));
    EXPECT_EQ(store.ReadPlainBodyText({2024, 6, 1}), QString(300, QChar(u'後')));
}

// A write outside any step (here a colour change in place) carries the pending step out first:
// changed in between, its records would no longer match the journal.
TEST_F(CommittedStep, AWriteInPlaceFinishesItFirst)
{
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EntryColours colours;
    colours.titleColour = 0x0000FF;
    colours.coloursSet = true;
    ASSERT_TRUE(store.SetEntryColours(kDay, colours));
    store.Close();
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    EXPECT_FALSE(store.HasUnfinishedStep());
    EntryColours read;
    EXPECT_TRUE(store.ReadEntryHead(kDay, nullptr, nullptr, &read));
    EXPECT_EQ(read, colours);
    EXPECT_EQ(Title(), QStringLiteral("new"));
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("new body"));
    RecordCounts counts;
    ASSERT_TRUE(store.CountRecords(kDay.Key(), kDay.Key(), &counts));
    EXPECT_EQ(counts.Of(RecordKind::EntryHead), 1u);
    EXPECT_EQ(counts.Of(RecordKind::PlainBody), 1u);
}

TEST_F(CommittedStep, CompactionCopiesTheStepAsDone)
{
    CNoProgress progress;
    ASSERT_EQ(Compact(store, progress), BulkResult::Done);
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    EXPECT_FALSE(store.HasUnfinishedStep());
    EXPECT_EQ(Title(), QStringLiteral("new"));
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("new body"));
    EXPECT_EQ(store.ReadPlainBodyText(kOther), QStringLiteral("o"));
}

// A journal is acted on only when it and the records it names are exactly as written: otherwise
// the step did not happen and the file reads as it stands.
struct JournalDamage {
    const char* what;
    // Changes the closed file; gets the units of the journal and of the step's new head.
    std::function<void(const QString& path, Unit journal, Unit newHead)> damage;
    const char* body; // of kDay as the file stands
};

class IgnoredJournal : public CommittedStep, public ::testing::WithParamInterface<JournalDamage>
{
};

TEST_P(IgnoredJournal, LeavesTheOldEntry)
{
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    const Unit newHead = StoreInternals::EntryHead(store, kDay);
    Unit journal = 0;
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
        if (e.type == rec::Free && e.hidden)
            journal = e.unit;
    ASSERT_NE(journal, 0u);
    store.Close();
    GetParam().damage(path, journal, newHead);
    const QByteArray damaged = FileBytes(path);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_FALSE(store.HasUnfinishedStep());
    EXPECT_EQ(Title(), QStringLiteral("old"));
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QString::fromUtf8(GetParam().body));
    EXPECT_TRUE(store.Recover());
    store.Close();
    EXPECT_EQ(FileBytes(path), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredJournal,
    ::testing::Values(JournalDamage{"action_bytes_changed",
                                    [](const QString& path, Unit journal, Unit) {
                                        PatchUnit(path, journal,
                                                  [](uint8_t* u) { u[rec::journal::Actions + 4] ^= 1; });
                                    },
                                    "old body"},
                      JournalDamage{"magic_changed",
                                    [](const QString& path, Unit journal, Unit) {
                                        PatchUnit(path, journal,
                                                  [](uint8_t* u) { u[rec::journal::Magic] ^= 1; });
                                    },
                                    "old body"},
                      // Another program took the free space of the new head for a record of its own.
                      JournalDamage{"new_record_overwritten",
                                    [](const QString& path, Unit, Unit newHead) {
                                        PatchUnit(path, newHead,
                                                  [](uint8_t* u) { u[rec::kHeadSize + 1] ^= 1; });
                                    },
                                    "old body"},
                      // Another program freed the old body while the step's new records were still free: not
                      // a step cut off part-way, so the file stands as that program left it.
                      JournalDamage{"freed_out_of_order",
                                    [](const QString& path, Unit, Unit) {
                                        CDiaryStore s;
                                        s.SetPath(path);
                                        ASSERT_EQ(s.Open(true), CDiaryStore::Opened);
                                        Unit oldBody = 0;
                                        for (const IndexEntry& e : RecordFileOf(s).Index().Entries())
                                            if (e.type == rec::PlainBody && e.hidden)
                                                oldBody = e.unit;
                                        s.Close();
                                        ASSERT_NE(oldBody, 0u);
                                        PatchUnit(path, oldBody, [](uint8_t* u) { u[0] = rec::Free; });
                                    },
                                    ""}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
