// The record codec: what is encoded decodes to the same values, and damaged records are refused
// without reading or inflating past what they declare.
#include "store/internal/Records.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace
{
// Goes into the body, entry head and attachment records below; the body round trip reads it back
// out of the record's head.
const DiaryDate kDay{2024, 5, 6};

// Cycles through the letters a to g, so index 8 gives 'b' (8 % 7 = 1). Long results compress well,
// which the test that damages a compressed stream relies on.
QByteArray Repeated(qsizetype n)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char('a' + i % 7);
    return b;
}

// Both body types are tried with 2 bytes, too few to gain from compression, and with 100000, which
// spans many units.
struct BodyCase {
    uint8_t type;
    qsizetype size;
};
class BodyRoundTrip : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(BodyRoundTrip, DecodesToTheSameBytes)
{
    const QByteArray raw = Repeated(GetParam().size);
    QByteArray record, back;
    ASSERT_EQ(rec::EncodeBody(GetParam().type, kDay, raw, &record), rec::Built::Ok);
    EXPECT_EQ(record.size() % rec::kUnit, 0);
    EXPECT_EQ(RecordHead::Decode(rec::Bytes(record)).Date(), kDay);
    // The length field counts units, not bytes, so multiplied by kUnit it must give the whole
    // record, padding included.
    EXPECT_EQ(rec::LengthOf(rec::Bytes(record)) * rec::kUnit, uint32_t(record.size()));
    ASSERT_EQ(rec::DecodeBody(record, &back), rec::Decoded::Ok);
    EXPECT_EQ(back, raw);
}

INSTANTIATE_TEST_SUITE_P(Table, BodyRoundTrip,
                         ::testing::Values(BodyCase{rec::PlainBody, 2}, BodyCase{rec::PlainBody, 100000},
                                           BodyCase{rec::RichBody, 2}, BodyCase{rec::RichBody, 100000}));

TEST(Records, OnlyOneMeansCompressed)
{
    // A plain body whose flag is 2 is read as raw bytes, never handed to the inflater.
    QByteArray record = rec::NewRecord(rec::PlainBody, kDay, 1);
    auto* h = rec::Bytes(record);
    // Declares four raw bytes, 'a' and 'b' in UTF-16, which are then copied in uncompressed behind
    // a flag of 2.
    rec::Put32(h, rec::plain::RawSize, 4);
    h[rec::plain::Compressed] = 2;
    std::memcpy(h + rec::plain::Data, "a\0b\0", 4);
    QByteArray raw;
    ASSERT_EQ(rec::DecodeBody(record, &raw), rec::Decoded::Ok);
    // The literal holds zero bytes, so its length is spelled out; without the 4 the QByteArray
    // would end after 'a'.
    EXPECT_EQ(raw, QByteArray("a\0b\0", 4));
    EXPECT_TRUE(rec::IsCompressed(1));
    EXPECT_FALSE(rec::IsCompressed(0));
    EXPECT_FALSE(rec::IsCompressed(2));
}

TEST(Records, DamagedBodiesAreRefused)
{
    QByteArray record;
    ASSERT_EQ(rec::EncodeBody(rec::PlainBody, kDay, Repeated(5000), &record), rec::Built::Ok);
    QByteArray raw;
    QByteArray storedTooLarge = record;
    // The data starts behind the record's head fields, so a stored size equal to the whole record
    // reaches past its end.
    rec::Put32(rec::Bytes(storedTooLarge), rec::plain::StoredSize, uint32_t(record.size()));
    EXPECT_EQ(rec::DecodeBody(storedTooLarge, &raw), rec::Decoded::Damaged);
    // A stream that inflates to more than the record declares is damage, and inflating stops there.
    QByteArray runsOn = record;
    rec::Put32(rec::Bytes(runsOn), rec::plain::RawSize, 10);
    EXPECT_EQ(rec::DecodeBody(runsOn, &raw), rec::Decoded::Damaged);
    // One byte over the declared 10 is enough to prove the overrun, hence 11. A size near 5000
    // would mean the stream had been inflated in full.
    EXPECT_LE(raw.size(), 11);
}

TEST(Records, EntryHeadAndStickyNoteRoundTrip)
{
    // The emoji is a surrogate pair, so this title takes four UTF-16 units for three characters.
    const EntryHeadFields head{
        QStringLiteral("題名😀"), QStringLiteral("晴れ"), {0x112233, true, 0x445566, 2, true}};
    const QByteArray h = rec::EncodeEntryHead(kDay, head);
    // The end pointer limits the decoder to the first unit, so title, weather and colours all have
    // to be found there.
    const EntryHeadFields back = rec::DecodeEntryHead(rec::Bytes(h), rec::Bytes(h) + rec::kUnit);
    EXPECT_EQ(back.title, head.title);
    EXPECT_EQ(back.weather, head.weather);
    EXPECT_EQ(back.colours, head.colours);

    StickyNote note;
    // Day 0 is no calendar day but must come back unchanged, as must the negative height below,
    // which needs its sign kept.
    note.date = {2024, 8, 0};
    note.face = QStringLiteral("ＭＳ ゴシック");
    note.width = 7;
    note.height = -18;
    note.italic = true;
    note.textColour = 0x0000FF;
    note.background = 0x80FFFF;
    note.position = 2500;
    note.rightEdge = true;
    note.transparency = 30;
    note.blink = 2;
    note.startEnabled = true;
    note.start = {2024, 8, 1};
    note.endEnabled = true;
    note.end = {2024, 8, 31};
    note.text = QStringLiteral("付箋");
    EXPECT_EQ(rec::DecodeStickyNote(rec::EncodeStickyNote(note)), note);

    QStringList weather = {QStringLiteral("晴れ"), QStringLiteral("とても長い天気の名前です")};
    const QStringList decoded = rec::DecodeWeatherList(rec::EncodeWeatherList(weather));
    // Two names go in, yet kWeatherChoices entries come back. The second name has 12 characters
    // and is cut to its first 10.
    ASSERT_EQ(decoded.size(), kWeatherChoices);
    EXPECT_EQ(decoded.at(1), QStringLiteral("とても長い天気の名前"));
}

TEST(Records, AttachmentsPackedAndRaw)
{
    // The upper-case ZIP shows that the extension is matched whatever its case: that attachment is
    // stored raw, the jpg compressed.
    for (const QString& name : {QStringLiteral("photo.jpg"), QStringLiteral("archive.ZIP")}) {
        AttachmentInfo info;
        info.number = 3;
        info.name = name;
        info.written = 1700000000;
        const QByteArray bytes = Repeated(3000);
        QByteArray record, back;
        ASSERT_EQ(rec::PackAttachment(kDay, info, bytes, &record), rec::Built::Ok);
        const AttachmentInfo decoded =
            rec::DecodeAttachmentHead(rec::Bytes(record), rec::Bytes(record) + rec::kUnit);
        EXPECT_EQ(decoded.compressed, !name.endsWith(QLatin1String("ZIP"))) << name.toStdString();
        EXPECT_EQ(decoded.number, 3);
        EXPECT_EQ(decoded.name, name);
        EXPECT_EQ(decoded.fileSize, 3000u);
        EXPECT_EQ(decoded.written, 1700000000);
        ASSERT_EQ(rec::DecodeAttachmentData(record, &back), rec::Decoded::Ok);
        EXPECT_EQ(back, bytes);
        // A file size larger than what the stream gives is damage, not a short file.
        rec::Put32(rec::Bytes(record), rec::att::FileSize, 3001);
        // Raw data has no stream to count against, so the ZIP record still decodes with 3001
        // declared for 3000 bytes.
        EXPECT_EQ(rec::DecodeAttachmentData(record, &back),
                  decoded.compressed ? rec::Decoded::Damaged : rec::Decoded::Ok);
    }
}
} // namespace
