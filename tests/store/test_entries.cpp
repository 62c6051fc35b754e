// Entry records: saving, reading, deleting, neighbours, counting, sticky notes and weather.
#include "tests/store/StoreTestUtil.h"

#include "res/MarluneStrings.h"
#include "store/Codepage932.h"
#include "store/internal/Compression.h"
#include "store/internal/StoreAccess.h"

#include <cstring>

namespace
{

// Builds an entry with default colours and no rich text; tests that need those set them on the
// result. The strings are taken by value and moved in.
EntryData Entry(DiaryDate d, QString title, QString body, QString weather = QString())
{
    EntryData e;
    e.date = d;
    e.title = std::move(title);
    e.body = std::move(body);
    e.weather = std::move(weather);
    return e;
}

struct UnitCountCase {
    bool rich;
    uint64_t stored;
    uint32_t units;
};

class BodyUnitCounts : public ::testing::TestWithParam<UnitCountCase>
{
};

TEST_P(BodyUnitCounts, FollowTheLayoutRule)
{
    const auto c = GetParam();
    EXPECT_EQ(c.rich ? rec::rich::UnitsFor(c.stored) : rec::plain::UnitsFor(c.stored), c.units);
}

// The rows fit this rule, with whole-number division: a plain body of up to 84 bytes takes 1 unit,
// a longer one (stored - 84) / 128 + 2, and a rich body stored / 128 + 2. So 211 gives 127 / 128 +
// 2 = 2 and 212 gives 3, while a rich body of exactly 128 bytes already takes 3.
INSTANTIATE_TEST_SUITE_P(Table, BodyUnitCounts,
                         ::testing::Values(UnitCountCase{false, 84, 1}, UnitCountCase{false, 85, 2},
                                           UnitCountCase{false, 211, 2}, UnitCountCase{false, 212, 3},
                                           UnitCountCase{false, 213, 3}, UnitCountCase{false, 339, 3},
                                           UnitCountCase{false, 340, 4}, UnitCountCase{true, 127, 2},
                                           UnitCountCase{true, 128, 3}, UnitCountCase{true, 255, 3},
                                           UnitCountCase{true, 256, 4}));

TEST_F(StoreFixture, SavedEntryReadsBackAfterReopen)
{
    // In plain text mode the save would drop the rich body that this test reads back.
    store.SetPlainTextMode(false);
    EntryData e = Entry({2024, 2, 29}, QStringLiteral("閏日"), QStringLiteral("今日は😀\r\n二行目"),
                        QStringLiteral("晴れ"));
    e.colours = {0x0000FF, true, 0x00FFEE, 2, true};
    e.rtf = QByteArray("{\\rtf1\\ansi x}");
    ASSERT_TRUE(store.SaveEntry(e));
    Reopen();
    QString title, weather;
    EntryColours colours;
    ASSERT_TRUE(store.ReadEntryHead(e.date, &title, &weather, &colours));
    EXPECT_EQ(title, e.title);
    EXPECT_EQ(weather, e.weather);
    EXPECT_EQ(colours, e.colours);
    EXPECT_EQ(store.ReadPlainBodyText(e.date), e.body);
    const auto raw = store.ReadPlainBody(e.date);
    ASSERT_TRUE(raw);
    // The stored form is UTF-16 with a closing NUL. This body has 10 code units, the emoji
    // counting as two, so the raw size is (10 + 1) * 2 = 22 bytes.
    EXPECT_EQ(raw->size(), (e.body.size() + 1) * 2);
    EXPECT_EQ(store.ReadRichBody(e.date), std::optional<QByteArray>(e.rtf));
    EXPECT_TRUE(store.Verify());
}

TEST_F(StoreFixture, LongBodiesSpanManyUnits)
{
    QString body;
    // 7919 and 20000 have no common factor, so the 20,000 characters are all different and run
    // from U+4E00 to U+9C1F.
    for (int i = 0; i < 20000; ++i)
        body += QChar(0x4E00 + (i * 7919) % 20000); // poorly compressible CJK text
    ASSERT_TRUE(store.SaveEntry(Entry({2005, 1, 1}, QString(), body)));
    Reopen();
    EXPECT_EQ(store.ReadPlainBodyText({2005, 1, 1}), body);
}

// Overlong fields are cut without an error: a title keeps 64 characters of its 70, a weather name
// 10 of its 12.
TEST_F(StoreFixture, TitleAndWeatherAreCut)
{
    const QString title70 = QString(70, QChar(0x3042));
    ASSERT_TRUE(store.SaveEntry(
        Entry({2024, 1, 1}, title70, QStringLiteral("x"), QStringLiteral("あいうえおかきくけこさし"))));
    QString title, weather;
    ASSERT_TRUE(store.ReadEntryHead({2024, 1, 1}, &title, &weather, nullptr));
    EXPECT_EQ(title, title70.left(64));
    EXPECT_EQ(weather, QStringLiteral("あいうえおかきくけこ"));
}

// A cut that would fall between the halves of a surrogate pair leaves the whole pair out.
TEST_F(StoreFixture, CutsKeepSurrogatePairsWhole)
{
    const QString emoji = QStringLiteral("😀");
    // 63 letters and the emoji's two halves make 65 code units. A plain cut at 64 would keep the
    // first half, so the title must end at 63; the weather likewise ends at 9 instead of 10.
    const QString title = QString(63, QChar(0x3042)) + emoji;
    const QString weather = QString(9, QChar(0x6674)) + emoji;
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, 2}, title, QStringLiteral("x"), weather)));
    StickyNote note;
    note.date = {2024, 1, 2};
    // The note's text has the title's limit of 64. Its face ends at 16, so 15 letters and a pair
    // must come back as 15.
    note.text = QString(63, QChar(0x3044)) + emoji;
    note.face = QString(15, QChar(0x3046)) + emoji;
    ASSERT_TRUE(store.WriteStickyNote(note));
    Reopen();
    QString readTitle, readWeather;
    ASSERT_TRUE(store.ReadEntryHead({2024, 1, 2}, &readTitle, &readWeather, nullptr));
    EXPECT_EQ(readTitle, title.left(63));
    EXPECT_EQ(readWeather, weather.left(9));
    const auto readNote = store.ReadStickyNote({2024, 1, 2});
    ASSERT_TRUE(readNote);
    EXPECT_EQ(readNote->text, note.text.left(63));
    EXPECT_EQ(readNote->face, note.face.left(15));
}

// Every writer's line breaks are stored as CR LF, the form the editor and the exports expect.
TEST_F(StoreFixture, BodyLineBreaksAreStoredAsCrLf)
{
    // The body mixes a lone LF, a lone CR and a ready CR LF. The pair must count as one break and
    // not be doubled, and both breaks at the end must stay.
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, 3}, QString(), QStringLiteral("a\nb\rc\r\nd\n\n"))));
    Reopen();
    EXPECT_EQ(store.ReadPlainBodyText({2024, 1, 3}), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\n"));
}

// An entry with no title and no body is taken as a wish to clear the date. The save returns true,
// and records of other types under the same date are left alone.
TEST_F(StoreFixture, EmptySaveRemovesHeadAndBodyButKeepsNoteAndAttachments)
{
    const DiaryDate d{2024, 3, 3};
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("t"), QStringLiteral("b"))));
    Raw(rec::Attachment, d, 2);
    Raw(rec::Thumbnail, d, 1);
    Raw(rec::StickyNote, d, 3);
    ASSERT_TRUE(store.SaveEntry(Entry(d, QString(), QString())));
    EXPECT_EQ(StoreInternals::EntryHead(store, d), 0u);
    EXPECT_FALSE(store.ReadPlainBody(d));
    EXPECT_NE(RecordFileOf(store).FindRecord(rec::Attachment, d), 0u);
    EXPECT_NE(RecordFileOf(store).FindRecord(rec::Thumbnail, d), 0u);
    EXPECT_TRUE(store.HasStickyNote(d));
}

// With coloursSet an entry is not empty even without any text, so saving it must write a head
// instead of clearing the date.
TEST_F(StoreFixture, ColoursAloneKeepAnEntryHead)
{
    EntryData e = Entry({2024, 3, 4}, QString(), QString());
    e.colours.coloursSet = true;
    ASSERT_TRUE(store.SaveEntry(e));
    EXPECT_NE(StoreInternals::EntryHead(store, e.date), 0u);
}

TEST_F(StoreFixture, PlainTextModeWritesNoRichBodyAndDropsAnOldOne)
{
    store.SetPlainTextMode(false);
    EntryData e = Entry({2024, 4, 1}, QStringLiteral("t"), QStringLiteral("b"));
    e.rtf = QByteArray("{\\rtf1 b}");
    ASSERT_TRUE(store.SaveEntry(e));
    ASSERT_NE(StoreInternals::RichBody(store, e.date), 0u);
    store.SetPlainTextMode(true);
    // The entry still carries its rich text here, so it is the store's mode that keeps it out of
    // the file, and the body from the first save has to go as well.
    ASSERT_TRUE(store.SaveEntry(e));
    EXPECT_EQ(StoreInternals::RichBody(store, e.date), 0u);
    EXPECT_EQ(store.ReadPlainBodyText(e.date), QStringLiteral("b"));
}

TEST_F(StoreFixture, RepeatedSavesReuseSpaceInsteadOfGrowing)
{
    const DiaryDate d{2024, 6, 1};
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("t"), QStringLiteral("body 0"))));
    const uint64_t total = store.TotalUnits();
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("t"), QStringLiteral("body %1").arg(i))));
    // A save may need room for the new records while the old ones still stand, so the file may
    // grow to twice its size. After that, the space freed by one save must serve the next.
    EXPECT_LE(store.TotalUnits(), 2 * total);
    EXPECT_EQ(store.ReadPlainBodyText(d), QStringLiteral("body 19"));
}

// Interrupts a save after every possible number of writes (the failed write and all that would
// follow are lost, as in a crash) and checks what the reopened file holds for the date.
TEST_F(StoreFixture, InterruptedSaveLeavesTheWholeOldOrTheWholeNewEntry)
{
    store.SetPlainTextMode(false);
    const DiaryDate d{2023, 12, 24};
    EntryData oldEntry = Entry(d, QStringLiteral("古い題"), QStringLiteral("古い本文"), QStringLiteral("雪"));
    oldEntry.rtf = QByteArray("{\\rtf1 old}");
    EntryData newEntry =
        Entry(d, QStringLiteral("新しい題"), QString(300, QChar(u'新')), QStringLiteral("晴れ"));
    newEntry.rtf = QByteArray("{\\rtf1 new}");
    // The neighbouring date is checked in each round, to show that an interrupted save does not
    // harm records it has nothing to do with.
    ASSERT_TRUE(store.SaveEntry(Entry({2023, 12, 23}, QStringLiteral("neighbour"), QStringLiteral("n"))));
    ASSERT_TRUE(store.SaveEntry(oldEntry));

    bool sawOld = false, sawNew = false;
    // The number counts the writes let through before the first failure. 40 has to be more than a
    // whole save needs, so that the late rounds complete.
    for (int writes = 0; writes < 40; ++writes) {
        // The round before may have left the new entry in the file, so each round starts by
        // putting the old one back.
        ASSERT_TRUE(store.SaveEntry(oldEntry));
        RecordFileOf(store).File().FailWritesAfter(writes);
        const bool saved = store.SaveEntry(newEntry);
        // -1 turns the simulated failure off, so that the close and the reopening that follow work
        // normally.
        RecordFileOf(store).File().FailWritesAfter(-1);
        // Closing and opening again makes the checks depend on what is in the file, not on what
        // the store still had in memory.
        store.Close();
        ASSERT_EQ(store.Open(), CDiaryStore::Opened) << writes;
        ASSERT_TRUE(store.Verify()) << writes;
        QString title, weather;
        ASSERT_TRUE(store.ReadEntryHead(d, &title, &weather, nullptr)) << writes;
        const QString body = store.ReadPlainBodyText(d);
        const auto rtf = store.ReadRichBody(d);
        // All four parts have to come from the same save. An old title with a new body fits
        // neither this test nor the next one.
        const bool isOld = title == oldEntry.title && weather == oldEntry.weather && body == oldEntry.body &&
                           rtf == std::optional<QByteArray>(oldEntry.rtf);
        const bool isNew = title == newEntry.title && weather == newEntry.weather && body == newEntry.body &&
                           rtf == std::optional<QByteArray>(newEntry.rtf);
        EXPECT_TRUE(isOld || isNew) << "after " << writes << " writes: " << title.toStdString();
        RecordCounts counts;
        ASSERT_TRUE(store.CountRecords(d.Key(), d.Key(), &counts));
        // Old and new records may both be in the file at the moment of the break. After opening,
        // just one of each kind may count for the date.
        EXPECT_EQ(counts.Of(RecordKind::EntryHead), 1u) << writes;
        EXPECT_EQ(counts.Of(RecordKind::PlainBody), 1u) << writes;
        EXPECT_EQ(counts.Of(RecordKind::RichBody), 1u) << writes;
        // The reverse is not required: a save may report failure although the new entry already
        // stands, if the break comes late, while it is tidying up.
        if (saved) {
            EXPECT_TRUE(isNew) << writes;
        }
        sawOld |= isOld;
        sawNew |= isNew;
        EXPECT_EQ(store.ReadPlainBodyText({2023, 12, 23}), QStringLiteral("n"));
    }
    // Seeing both outcomes shows that the rounds cover both sides of the point where the new entry
    // takes over.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

TEST_F(StoreFixture, FailedSaveReportsDiskWriteFailureAndKeepsTheOldEntry)
{
    const DiaryDate d{2022, 1, 1};
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("old"), QStringLiteral("old body"))));
    ui.messages.clear();
    // One write goes through and the next fails, so the save breaks off when it has already begun
    // to change the file.
    RecordFileOf(store).File().FailWritesAfter(1);
    EXPECT_FALSE(store.SaveEntry(Entry(d, QStringLiteral("new"), QStringLiteral("new body"))));
    RecordFileOf(store).File().FailWritesAfter(-1);
    // The save's last message is the one that counts. QList::value gives 0 for an empty list
    // instead of reading outside it.
    EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), int(Str::DiskWriteFailed));
    QString title;
    // The store is not reopened here, so its own picture of the file must have gone back to the
    // old entry too.
    ASSERT_TRUE(store.ReadEntryHead(d, &title, nullptr, nullptr));
    EXPECT_EQ(title, QStringLiteral("old"));
    EXPECT_EQ(store.ReadPlainBodyText(d), QStringLiteral("old body"));
}

// On a full disk the file can grow (its new blocks are holes) but hardly be written past its old end
// (the rest of its last block): the failed save gives back what it grew the file by.
TEST_F(StoreFixture, ASaveFailedOnAFullDiskLeavesTheFileItsOldSize)
{
    const DiaryDate d{2022, 1, 1};
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("old"), QStringLiteral("old body"))));
    CMarluneFile& file = RecordFileOf(store).File();
    const uint64_t length = file.Length();
    const uint64_t total = store.TotalUnits();
    QString noise; // a body that does not compress, so the save needs new space
    // The generator wraps at 32 bits, which is well defined for unsigned numbers. Its upper half
    // modulo 0x5000 gives characters from U+4E00 to U+9DFF, the same ones on each run.
    for (uint32_t i = 0, x = 1; i < 20000; ++i, x = x * 1103515245u + 12345u)
        noise += QChar(char16_t(0x4E00 + (x >> 16) % 0x5000));
    // Just one unit past the old end can still be written, so the save fails after it has made the
    // file longer.
    file.FailWritesBeyond(length + 128);
    EXPECT_FALSE(store.SaveEntry(Entry(d, QStringLiteral("new"), noise)));
    file.FailWritesBeyond(UINT64_MAX);
    EXPECT_EQ(file.Length(), length);
    EXPECT_EQ(store.TotalUnits(), total);
    // The chain has to be intact both in the store that saw the failure and after a fresh open.
    EXPECT_TRUE(store.Verify());
    Reopen();
    EXPECT_TRUE(store.Verify());
    EXPECT_EQ(store.TotalUnits(), total);
    EXPECT_EQ(store.ReadPlainBodyText(d), QStringLiteral("old body"));
    // A failed save must not leave the store stuck: the next one works on the same date.
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("new"), QStringLiteral("new body"))));
    EXPECT_EQ(store.ReadPlainBodyText(d), QStringLiteral("new body"));
}

TEST_F(StoreFixture, CorruptBodyGivesDecompressMessageAndNoText)
{
    const DiaryDate d{2022, 2, 2};
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("t"), QString(100, QChar(u'x')))));
    const Unit body = RecordFileOf(store).FindRecord(rec::PlainBody, d);
    store.Close();
    // XOR with 0xFF changes the byte whatever it held, so the fifth byte of the packed data is
    // sure to be wrong.
    PatchUnit(path, body, [](uint8_t* u) { u[rec::plain::Data + 4] ^= 0xFF; });
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ui.messages.clear();
    EXPECT_EQ(store.ReadPlainBodyText(d), QString());
    EXPECT_EQ(ui.messages, QList<int>{Str::DecompressFailed});
    store.Close();
    // The stored size now claims 1 GiB, far more than the record holds. It must be refused with
    // the same single message, not used to read that far.
    PatchUnit(path, body, [](uint8_t* u) { rec::Put32(u, rec::plain::StoredSize, 1u << 30); });
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ui.messages.clear();
    EXPECT_FALSE(store.ReadPlainBody(d));
    EXPECT_EQ(ui.messages, QList<int>{Str::DecompressFailed});
}

// A small stream that inflates to far more than its record declares: refused as damage, and
// inflating stops at the declared size instead of following the stream.
class BodyBomb : public StoreFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BodyBomb, IsRefusedAtTheDeclaredSize)
{
    const bool rich = GetParam();
    // 64 MiB of zeros pack into less than 128 KiB, while the record will declare a mere 200 bytes.
    const uint32_t declared = 200;
    QByteArray stream;
    ASSERT_EQ(Deflate(QByteArray(64 << 20, '\0').constData(), 64 << 20, &stream), ZResult::Ok);
    ASSERT_LT(stream.size(), 1 << 17);

    QByteArray out;
    EXPECT_EQ(Inflate(stream.constData(), size_t(stream.size()), &out, declared), ZResult::Failed);
    // One byte more than declared is enough to notice that the stream goes on, so the output may
    // reach 201 bytes and no further.
    EXPECT_LE(out.size(), qsizetype(declared) + 1);

    const DiaryDate d{2023, 3, 3};
    const uint32_t units =
        rich ? rec::rich::UnitsFor(uint64_t(stream.size())) : rec::plain::UnitsFor(uint64_t(stream.size()));
    // The record is put together by hand because SaveEntry would declare the true size of what it
    // packs.
    QByteArray record(qsizetype(units) * rec::kUnit, '\0');
    auto* h = reinterpret_cast<uint8_t*>(record.data());
    RecordHead head;
    head.type = rich ? rec::RichBody : rec::PlainBody;
    head.year = int16_t(d.year);
    head.month = uint8_t(d.month);
    head.day = uint8_t(d.day);
    head.length = units;
    head.EncodeInto(h);
    rec::Put32(h, rich ? rec::rich::RawSize : rec::plain::RawSize, declared);
    h[rich ? rec::rich::Compressed : rec::plain::Compressed] = 1;
    rec::Put32(h, rich ? rec::rich::StoredSize : rec::plain::StoredSize, uint32_t(stream.size()));
    // A plain body's data starts inside the first unit, behind the fields; a rich body's data
    // starts with the second unit.
    std::memcpy(h + (rich ? rec::kUnit : rec::plain::Data), stream.constData(), size_t(stream.size()));
    ASSERT_TRUE(RecordFileOf(store).WriteRecord(h));

    ui.messages.clear();
    EXPECT_FALSE(rich ? store.ReadRichBody(d) : store.ReadPlainBody(d));
    EXPECT_EQ(ui.messages, QList<int>{Str::DecompressFailed});
}

INSTANTIATE_TEST_SUITE_P(Table, BodyBomb, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Rich" : "Plain"); });

// A stream that ends before the declared size keeps what it gave: bodies have always been read so.
TEST(Inflate, ShorterThanDeclaredIsTheStreamsOwnLength)
{
    // The stream holds 3 bytes. Declared sizes of 3 and 100 both give "abc", but 2 fails because
    // the stream has more than that.
    QByteArray stream, out;
    ASSERT_EQ(Deflate("abc", 3, &stream), ZResult::Ok);
    EXPECT_EQ(Inflate(stream.constData(), size_t(stream.size()), &out, 3), ZResult::Ok);
    EXPECT_EQ(out, QByteArray("abc"));
    EXPECT_EQ(Inflate(stream.constData(), size_t(stream.size()), &out, 100), ZResult::Ok);
    EXPECT_EQ(out, QByteArray("abc"));
    EXPECT_EQ(Inflate(stream.constData(), size_t(stream.size()), &out, 2), ZResult::Failed);
    // Without its last two bytes the stream never reaches its end, which is an error even though
    // the declared size is right.
    EXPECT_EQ(Inflate(stream.constData(), size_t(stream.size()) - 2, &out, 3), ZResult::Failed);
}

TEST_F(StoreFixture, CompactHeadTitleIsDecodedFromCodePage932)
{
    const DiaryDate d{2004, 3, 15};
    // A head of one unit has the short layout with a code page title; 64 UTF-16 characters alone
    // would fill its 128 bytes.
    const Unit u = Raw(rec::EntryHead, d, 1);
    store.Close();
    PatchUnit(path, u, [](uint8_t* p) {
        const QByteArray t = ToCp932(QStringLiteral("日記"));
        memcpy(p + rec::head::CompactTitle, t.constData(), size_t(t.size()));
    });
    // The store must be open again before the second head can be written. The lambda returns a
    // value, so it uses EXPECT: a failing ASSERT returns without one and would not compile here.
    const Unit u2 = [&] {
        EXPECT_EQ(store.Open(), CDiaryStore::Opened);
        return Raw(rec::EntryHead, {2004, 3, 16}, 1);
    }();
    store.Close();
    // A 40-byte title without a NUL is read to the end of the field.
    PatchUnit(path, u2, [](uint8_t* p) { memset(p + rec::head::CompactTitle, 'A', 40); });
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    QString title;
    ASSERT_TRUE(store.ReadEntryHead(d, &title, nullptr, nullptr));
    EXPECT_EQ(title, QStringLiteral("日記"));
    ASSERT_TRUE(store.ReadEntryHead({2004, 3, 16}, &title, nullptr, nullptr));
    EXPECT_EQ(title, QString(40, QLatin1Char('A')));
}

struct DeleteCase {
    // True means that the records are deleted along with the entry; the attachments flag covers
    // the thumbnails as well.
    bool attachments, sticky;
};

class DeleteEntryCases : public StoreFixture, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteEntryCases, FreesExactlyTheChosenTypes)
{
    const DiaryDate d{2024, 7, 7};
    store.SetPlainTextMode(false);
    EntryData e = Entry(d, QStringLiteral("t"), QStringLiteral("b"));
    e.rtf = QByteArray("{\\rtf1 b}");
    ASSERT_TRUE(store.SaveEntry(e));
    Raw(rec::Attachment, d, 2);
    Raw(rec::Thumbnail, d, 1);
    Raw(rec::StickyNote, d, 3);
    // The weather list belongs to no entry, so it must survive all four combinations.
    ASSERT_TRUE(store.WriteWeatherList(CDiaryStore::DefaultWeatherChoices()));
    ASSERT_TRUE(store.DeleteEntry(d, GetParam().attachments, GetParam().sticky));
    Reopen();
    RecordCounts counts;
    ASSERT_TRUE(store.CountRecords(d.Key(), d.Key(), &counts));
    // The head and both bodies go in each case; the two flags decide about nothing but the extras.
    EXPECT_EQ(counts.Of(RecordKind::EntryHead) + counts.Of(RecordKind::PlainBody) +
                  counts.Of(RecordKind::RichBody),
              0u);
    EXPECT_EQ(counts.Of(RecordKind::Attachment), GetParam().attachments ? 0u : 1u);
    EXPECT_EQ(counts.Of(RecordKind::Thumbnail), GetParam().attachments ? 0u : 1u);
    EXPECT_EQ(counts.Of(RecordKind::StickyNote), GetParam().sticky ? 0u : 1u);
    EXPECT_NE(StoreInternals::WeatherList(store), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteEntryCases,
                         ::testing::Values(DeleteCase{false, false}, DeleteCase{true, false},
                                           DeleteCase{false, true}, DeleteCase{true, true}));

// The entries are saved out of order, yet the steps follow the keys: 20231231, 20240000, 20240200,
// 20240205, 20240301. The zeros put a year's note before its months and a month's note before its
// days.
TEST_F(StoreFixture, NeighbourDatesFollowKeyOrderWithNotes)
{
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 2, 5}, QString(), QStringLiteral("day"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 2, 0}, QString(), QStringLiteral("month note"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 0, 0}, QString(), QStringLiteral("year note"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2023, 12, 31}, QString(), QStringLiteral("eve"))));
    // A date that has just an attachment counts as a neighbour too.
    Raw(rec::Attachment, {2024, 3, 1}, 1);
    // A missing neighbour becomes an empty date, so a failure shows up as a mismatch instead of
    // reading an empty optional.
    auto dateAt = [](const std::optional<DiaryDate>& d) { return d.value_or(DiaryDate{}); };
    EXPECT_EQ(dateAt(store.NextEntryDate({2024, 1, 31})), (DiaryDate{2024, 2, 0}));
    EXPECT_EQ(dateAt(store.NextEntryDate({2024, 2, 0})), (DiaryDate{2024, 2, 5}));
    EXPECT_EQ(dateAt(store.NextEntryDate({2024, 2, 5})), (DiaryDate{2024, 3, 1}));
    EXPECT_EQ(store.NextEntryDate({2024, 3, 1}), std::nullopt);
    EXPECT_EQ(dateAt(store.PreviousEntryDate({2024, 1, 1})), (DiaryDate{2024, 0, 0}));
    EXPECT_EQ(dateAt(store.PreviousEntryDate({2024, 0, 0})), (DiaryDate{2023, 12, 31}));
    EXPECT_EQ(store.PreviousEntryDate({2023, 12, 31}), std::nullopt);
}

TEST_F(StoreFixture, CountsAndYearListingWalkInFileOrder)
{
    for (int day = 1; day <= 5; ++day)
        ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, day}, QStringLiteral("t"), QStringLiteral("b"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2025, 1, 1}, QStringLiteral("t"), QStringLiteral("b"))));
    RecordCounts counts;
    // The bounds are compared as keys and need not be real days: 20240199 simply closes January.
    // Days 2 to 5 lie between them, which makes 4.
    ASSERT_TRUE(store.CountRecords(QStringLiteral("20240102"), QStringLiteral("20240199"), &counts));
    EXPECT_EQ(counts.Of(RecordKind::EntryHead), 4u);
    EXPECT_EQ(counts.Of(RecordKind::PlainBody), 4u);
    // Empty bounds leave the range open at both ends, so the body of 2025 is counted too: 5 + 1 =
    // 6.
    ASSERT_TRUE(store.CountRecords(QString(), QString(), &counts));
    EXPECT_EQ(counts.Of(RecordKind::PlainBody), 6u);

    int found = 0;
    for (const YearRecord& r : store.ScanYear(2024, true)) {
        EXPECT_EQ(r.date.year, 2024);
        ++found;
    }
    // Five days with a head and a plain body each make 10 records; nothing was given as rich text.
    EXPECT_EQ(found, 10);
    int bodies = 0;
    // The search resumes one unit past the record just found, since starting at the same unit
    // would find it again. A result of 0 ends the loop.
    for (Unit u = RecordFileOf(store).FindNext(0, false, false); u;
         u = RecordFileOf(store).FindNext(u + 1, false, false))
        ++bodies;
    EXPECT_EQ(bodies, 6);
}

// The file still opens with an unknown type in its chain, but the count must report failure rather
// than return a partial sum as if it were complete.
TEST_F(StoreFixture, CountingStopsAtAnUnknownType)
{
    const Unit u = Raw(rec::Attachment, {2024, 1, 1}, 1);
    store.Close();
    PatchUnit(path, u, [](uint8_t* p) { p[0] = 9; });
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    RecordCounts counts;
    EXPECT_FALSE(store.CountRecords(QString(), QString(), &counts));
}

TEST_F(StoreFixture, DeleteAllContentKeepsHeaderAndWeather)
{
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, 1}, QStringLiteral("t"), QStringLiteral("b"))));
    Raw(rec::StickyNote, {2024, 1, 1}, 3);
    ASSERT_TRUE(store.WriteWeatherList(CDiaryStore::DefaultWeatherChoices()));
    ASSERT_TRUE(store.DeleteAllContent());
    RecordCounts counts;
    ASSERT_TRUE(store.CountRecords(QString(), QString(), &counts));
    // The kinds share their numbers with the record types, so one loop checks all seven: the
    // weather list remains once and the others are gone.
    for (int t = 1; t <= 7; ++t)
        EXPECT_EQ(counts.Of(RecordKind(t)), t == rec::WeatherList ? 1u : 0u) << t;
}

TEST_F(StoreFixture, WeatherListDefaultsAndRoundTrip)
{
    // A new file has no weather record; the choices read next come from the built-in defaults,
    // which are 20 places with the unused ones empty.
    EXPECT_EQ(StoreInternals::WeatherList(store), 0u);
    const QStringList defaults = store.WeatherChoices();
    ASSERT_EQ(defaults.size(), 20);
    EXPECT_EQ(defaults.mid(0, 4), (QStringList{QStringLiteral("晴れ"), QStringLiteral("曇り"),
                                               QStringLiteral("雨"), QStringLiteral("雪")}));
    EXPECT_TRUE(defaults.at(4).isEmpty());
    QStringList mine = defaults;
    // The name has 12 characters and the field keeps 10, so the last two are missing when it is
    // read back.
    mine[4] = QStringLiteral("とても長い天気の名前です");
    ASSERT_TRUE(store.WriteWeatherList(mine));
    // The second write must replace the first record; the count of 1 at the end depends on it.
    ASSERT_TRUE(store.WriteWeatherList(mine));
    Reopen();
    EXPECT_EQ(store.WeatherChoices().at(4), QStringLiteral("とても長い天気の名前"));
    RecordCounts counts;
    ASSERT_TRUE(store.CountRecords(QString(), QString(), &counts));
    EXPECT_EQ(counts.Of(RecordKind::WeatherList), 1u);
}

// A date holds one note at most, so the second write takes the place of the first. The date is a
// month note's, with day 0, which notes accept as well.
TEST_F(StoreFixture, StickyNoteReplacesTheDatesNote)
{
    const DiaryDate d{2024, 8, 0};
    auto note = [&](const QString& text, uint32_t colour) {
        StickyNote n;
        n.date = d;
        n.textColour = colour;
        n.blink = 1;
        n.text = text;
        return n;
    };
    ASSERT_TRUE(store.WriteStickyNote(note(QStringLiteral("一枚目"), 1)));
    ASSERT_TRUE(store.WriteStickyNote(note(QStringLiteral("二枚目"), 2)));
    Reopen();
    const std::vector<StickyNote> notes = store.ReadStickyNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.front(), note(QStringLiteral("二枚目"), 2));
    EXPECT_EQ(store.ReadStickyNote(d), notes.front());
    ASSERT_TRUE(store.DeleteStickyNote(d));
    EXPECT_FALSE(store.HasStickyNote(d));
}

TEST_F(StoreFixture, SetEntryColoursChangesInPlaceOrWritesAHead)
{
    const DiaryDate d{2024, 9, 9};
    const EntryColours c{0x112233, true, 0x445566, 1, true};
    // The date has no head yet, so one is written that holds the colours and an empty title.
    ASSERT_TRUE(store.SetEntryColours(d, c));
    EntryColours read;
    QString title;
    ASSERT_TRUE(store.ReadEntryHead(d, &title, nullptr, &read));
    EXPECT_EQ(read, c);
    EXPECT_TRUE(title.isEmpty());
    ASSERT_TRUE(store.SaveEntry(Entry(d, QStringLiteral("題"), QStringLiteral("b"))));
    const Unit head = StoreInternals::EntryHead(store, d);
    const uint64_t total = store.TotalUnits();
    const EntryColours c2{0x010203, false, 0, 0, true};
    ASSERT_TRUE(store.SetEntryColours(d, c2));
    // With a head present the colours are changed inside it: it stays at its unit, the file does
    // not grow and the title is kept.
    EXPECT_EQ(StoreInternals::EntryHead(store, d), head);
    EXPECT_EQ(store.TotalUnits(), total);
    ASSERT_TRUE(store.ReadEntryHead(d, &title, nullptr, &read));
    EXPECT_EQ(read, c2);
    EXPECT_EQ(title, QStringLiteral("題"));
}

TEST_F(StoreFixture, ImportEntryStoresPlainFormOnly)
{
    // Rich text is switched on here, so the missing rich body comes from the import itself and not
    // from the mode.
    store.SetPlainTextMode(false);
    const DiaryDate d{2010, 10, 10};
    ASSERT_TRUE(
        store.ImportEntry(d, QStringLiteral("本文"), QString(80, QLatin1Char('t')), QStringLiteral("晴れ")));
    EXPECT_EQ(StoreInternals::RichBody(store, d), 0u);
    QString title;
    EntryColours colours;
    ASSERT_TRUE(store.ReadEntryHead(d, &title, nullptr, &colours));
    EXPECT_EQ(title.size(), 64);
    EXPECT_FALSE(colours.coloursSet);
    // Importing empty texts over an existing date succeeds and removes its head, just as an empty
    // save does.
    EXPECT_TRUE(store.ImportEntry(d, QString(), QString(), QString()));
    EXPECT_EQ(StoreInternals::EntryHead(store, d), 0u);
}
} // namespace

// A year's bodies read to a number of characters: the long ones only that far (their start), the
// short ones whole.
TEST_F(StoreFixture, YearScanReadsTheStartOfLongBodies)
{
    // Text that hardly compresses, so that the body's record is long.
    QString longBody = QStringLiteral("今日は");
    // The loop has no step of its own: it ends when the text has 3,000 characters, the opening
    // three included.
    for (uint32_t x = 1; longBody.size() < 3000;) {
        x = x * 1103515245u + 12345u;
        longBody += QChar(char16_t(0x4E00 + (x >> 16) % 2000));
    }
    const QString shortBody = QStringLiteral("短い");
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 1}, QStringLiteral("t"), longBody)));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 2}, QStringLiteral("t"), shortBody)));
    std::map<int, YearRecord> bodies;
    // The scan also returns the heads of the year, so the bodies are picked out by kind and sorted
    // by their day.
    for (const YearRecord& r : store.ScanYear(2024, true, 100))
        if (r.kind == YearRecord::Kind::Body)
            bodies[r.date.day] = r;
    ASSERT_EQ(bodies.size(), 2u);
    // bodyWhole tells a caller that the text was cut at 100 characters; the short body is whole
    // although the same limit applied.
    EXPECT_FALSE(bodies[1].bodyWhole);
    EXPECT_EQ(bodies[1].body, longBody.left(100));
    EXPECT_TRUE(bodies[2].bodyWhole);
    EXPECT_EQ(bodies[2].body, shortBody);
    // Without a limit the same scan gives both bodies in full.
    for (const YearRecord& r : store.ScanYear(2024, true)) {
        if (r.kind == YearRecord::Kind::Body) {
            EXPECT_TRUE(r.bodyWhole);
            EXPECT_EQ(r.body, r.date.day == 1 ? longBody : shortBody);
        }
    }
}
