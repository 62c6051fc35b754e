// Titles and attachment names are read by deciphering only the blocks up to their end, often
// through a read-ahead window: they must come out exactly as stored, whatever their length, and a
// write while the window lives must be seen.
#include "store/internal/StoreAccess.h"
#include "tests/store/StoreTestUtil.h"

namespace
{
EntryData TitledEntry(DiaryDate d, const QString& title)
{
    EntryData e;
    e.date = d;
    e.title = title;
    e.weather = QStringLiteral("晴れ");
    e.body = QStringLiteral("本文");
    return e;
}

// Counts pieces, not QChars: "😀" takes two UTF-16 units, so 32 of them make a 64-unit title, as
// long as 64 of "字".
QString Repeat(const char* piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += QString::fromUtf8(piece);
    return s;
}

// Lengths around the 4-character blocks and the ends of the fields.
const QString kTitles[] = {QString(),
                           QStringLiteral("a"),
                           QStringLiteral("abc"),
                           QStringLiteral("日記"),
                           QStringLiteral("abcd"),
                           QStringLiteral("abcde"),
                           Repeat("字", 63),
                           Repeat("字", 64),
                           Repeat("😀", 32)};
// The longest name has 255 characters and ends in a different letter, so losing or repeating its
// last character shows up in the comparison.
const QString kNames[] = {QStringLiteral("a"), QStringLiteral("abc.txt"), QStringLiteral("写真.jpg"),
                          Repeat("名", 100), Repeat("x", 254) + QStringLiteral("y")};

// Stores one entry per title on consecutive days from 1 January 2024, and hangs the attachments,
// numbered from 1, on 2 January. ExpectAsStored relies on this layout: it works out a title's day
// from its place in kTitles.
struct HeadReads : StoreFixture {
    void SetUp() override
    {
        StoreFixture::SetUp();
        int day = 1;
        for (const QString& title : kTitles)
            ASSERT_TRUE(store.SaveEntry(TitledEntry({2024, 1, day++}, title)));
        int number = 1;
        for (const QString& name : kNames) {
            AttachmentInfo info;
            info.number = number++;
            info.name = name;
            info.fileSize = 3;
            // The record is encoded here and written straight to the record file; fileSize is 3 to
            // agree with the content "abc".
            QByteArray record = rec::EncodeAttachment(rec::Attachment, {2024, 1, 2}, info, QByteArray("abc"));
            ASSERT_TRUE(RecordFileOf(store).WriteRecord(rec::Bytes(record)));
        }
    }

    // Reads the same titles and names by several routes: the year scan, a title-only read, the
    // head fields and the attachment list. A failed ASSERT leaves only this helper, so the calling
    // test still runs its next steps.
    void ExpectAsStored()
    {
        std::vector<QString> titles, names;
        for (const YearRecord& r : store.ScanYear(2024, true)) {
            if (r.kind == YearRecord::Kind::Head)
                titles.push_back(r.head.title);
            if (r.kind == YearRecord::Kind::Attachment)
                names.push_back(r.attachment.name);
        }
        // Vector equality also checks count and order, so the scan must give heads by rising date
        // and attachments by rising number.
        EXPECT_EQ(titles, std::vector<QString>(std::begin(kTitles), std::end(kTitles)));
        EXPECT_EQ(names, std::vector<QString>(std::begin(kNames), std::end(kNames)));
        int day = 1;
        for (const QString& title : kTitles) {
            const DiaryDate d{2024, 1, day++};
            QString onlyTitle;
            ASSERT_TRUE(CDiaryStore::CReadSession(store).ReadTitle(
                RecordId{StoreInternals::EntryHead(store, d)}, &onlyTitle));
            // QString equality treats null and empty alike, so day 1 passes with either.
            EXPECT_EQ(onlyTitle, title);
            EntryHeadFields fields;
            ASSERT_TRUE(store.ReadEntryHead(d, &fields));
            EXPECT_EQ(fields.title, title);
            EXPECT_EQ(fields.weather, QStringLiteral("晴れ"));
        }
        // Without this the scan's names would stay in front and the list would hold ten instead of
        // five.
        names.clear();
        for (const AttachmentInfo& a : store.ListAttachments({2024, 1, 2}))
            names.push_back(a.name);
        EXPECT_EQ(names, std::vector<QString>(std::begin(kNames), std::end(kNames)));
    }
};

TEST_F(HeadReads, TitlesAndNamesOfEveryLengthReadAsStored)
{
    ExpectAsStored();
    const CRecordFile::CReadAhead readAhead(RecordFileOf(store));
    ExpectAsStored();
    // readAhead is still in scope, so the last pass checks reads after a reopen with the window
    // object alive.
    Reopen();
    ExpectAsStored();
}

TEST_F(HeadReads, AWriteWhileReadingAheadIsSeen)
{
    const CRecordFile::CReadAhead readAhead(RecordFileOf(store));
    EntryHeadFields before;
    ASSERT_TRUE(store.ReadEntryHead({2024, 1, 1}, &before)); // the window now holds the next days too
    EntryColours colours;
    colours.coloursSet = true;
    colours.titleColour = 0x123456;
    ASSERT_TRUE(store.SetEntryColours({2024, 1, 2}, colours)); // rewritten in place
    EntryHeadFields after;
    ASSERT_TRUE(store.ReadEntryHead({2024, 1, 2}, &after));
    EXPECT_EQ(after.colours.titleColour, 0x123456u);
    // Day 3 held "abc" from kTitles; getting that back below would mean the read came from stale
    // window bytes. The head is looked up again after the save, not before it.
    ASSERT_TRUE(store.SaveEntry(TitledEntry({2024, 1, 3}, QStringLiteral("書き直し"))));
    QString title;
    ASSERT_TRUE(CDiaryStore::CReadSession(store).ReadTitle(
        RecordId{StoreInternals::EntryHead(store, {2024, 1, 3})}, &title));
    EXPECT_EQ(title, QStringLiteral("書き直し"));
}
} // namespace
