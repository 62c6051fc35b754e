// The version-2.1 intermediate file as the converter writes it, and the readings of the old rows.
#include "converter/CConversion.h"
#include "store/Codepage932.h"
#include "store/Conv21File.h"
#include "tests/migration/MigrationTestUtil.h"

namespace
{
// One length in bytes with the units it must take, once as a body and once as an attachment.
struct UnitCase {
    uint64_t bytes;
    uint32_t bodyUnits, attachmentUnits;
};

TEST(Conv21File, UnitCounts)
{
    // The first body unit holds 84 bytes, so 84 needs one unit and 85 two. The next step comes 128
    // later: 211 still fits in two, 212 already counts as three. An attachment takes three units
    // besides its data and one for each 128 bytes begun, so 129 gives 3 + 2 = 5. Empty data still
    // takes as much as one byte, hence 1 and 4.
    const UnitCase cases[] = {{1, 1, 4},   {84, 1, 4},  {85, 2, 4},  {128, 2, 4}, {129, 2, 5},
                              {211, 2, 5}, {212, 3, 5}, {256, 3, 5}, {257, 3, 6}, {0, 1, 4}};
    for (const UnitCase& c : cases) {
        EXPECT_EQ(CConv21File::BodyUnits(c.bytes), c.bodyUnits) << c.bytes;
        EXPECT_EQ(CConv21File::AttachmentUnits(c.bytes), c.attachmentUnits) << c.bytes;
    }
}

// Size and ending together show where the cut fell, so the whole shortened name need not be
// spelled out.
struct NameCase {
    QByteArray name;
    int expectedSize;
    QByteArray expectedEnd;
};

TEST(Conv21File, LongNamesKeepTheirExtensionAndWholeCharacters)
{
    const QByteArray kanji = ToCp932(QStringLiteral("漢"));
    // The limit is 256 bytes with the extension included: 300 letters before .txt leave 252 of
    // them. The 130 two-byte characters before .jpeg have 251 bytes of room, so 125 of them stay
    // and the name is 255 long. A name without an extension is cut at 256 flat.
    const NameCase cases[] = {
        {QByteArray(256, 'a'), 256, "aaa"},
        {QByteArray(300, 'a') + ".txt", 256, "a.txt"},
        // 1 + 2 * 140 bytes before ".txt": 252 bytes of room, 251 taken without splitting a character.
        {"x" + kanji.repeated(140) + ".txt", 251 + 4, kanji + ".txt"},
        {kanji.repeated(130) + ".jpeg", 250 + 5, kanji + ".jpeg"},
        {QByteArray(300, 'b'), 256, "bbb"},
    };
    for (const NameCase& c : cases) {
        const QByteArray shortened = CConv21File::ShortenName(c.name);
        EXPECT_EQ(shortened.size(), c.expectedSize) << c.name.size();
        EXPECT_TRUE(shortened.endsWith(c.expectedEnd)) << c.name.size();
        // Half of a two-byte character would not decode; the replacement character gives it away.
        EXPECT_FALSE(FromCp932(shortened).contains(QChar::ReplacementCharacter));
    }
}

// The records lie one after another in the order written: header in unit 0, entry head in 1, body
// in 2 to 4, attachment in 5 to 9. The offsets checked are bytes inside a unit of 128.
TEST(Conv21File, RecordsAreTheVersion21Forms)
{
    const QString path = QDir(testenv::NewDir()).filePath(QStringLiteral("conv21.tmp"));
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    ASSERT_TRUE(CConv21File::CreateEmpty(path, key));
    const QByteArray header = PlainUnit(path, 0);
    EXPECT_EQ(uint8_t(header[0]), 0xFF);
    EXPECT_EQ(header[39], 2);
    EXPECT_EQ(header[40], 1);
    EXPECT_EQ(header.mid(41, 7), QByteArray("Marlune"));
    // The header fills one unit, so from 48 on there are 80 bytes left, and a new file must have
    // them all zero.
    EXPECT_EQ(header.mid(48), QByteArray(80, '\0'));

    CConv21File file(key);
    ASSERT_TRUE(file.Open(path));
    const DiaryDate day{2004, 3, 16};
    // 45 bytes: the field keeps the first 40, unterminated, and the colour byte follows directly.
    const QByteArray title = "1" + ToCp932(QStringLiteral("タイトルをとても長くしてみた日の記録。あああ"));
    // One single-byte digit and 22 characters of two bytes. The odd length makes the cut at 40
    // fall inside a character, which is why the field is compared as raw bytes further down.
    ASSERT_EQ(title.size(), 45);
    ASSERT_EQ(file.WriteEntryHead(day, title, 17, ToCp932(QStringLiteral("曇り"))), CConv21File::Result::Ok);
    ASSERT_EQ(file.WritePlainBody(day, QByteArray(212, 'x')), CConv21File::Result::Ok);
    Conv21Attachment a;
    a.date = day;
    a.number = 7;
    a.name = "a.txt";
    a.times[0] = -1;
    a.data = QByteArray(129, 'd');
    ASSERT_EQ(file.WriteAttachment(a), CConv21File::Result::Ok);
    ASSERT_TRUE(file.SetPassword("abcdefghijklmno"));
    file.Close();

    const QByteArray head = PlainUnit(path, 1);
    EXPECT_EQ(head.mid(24, 40), title.left(40));
    EXPECT_EQ(uint8_t(head[64]), 17);
    // Offset 8 of a record is its length in units: 1 for the head, 3 for 212 bytes of body, 5 for
    // 129 bytes of attachment. The length in bytes is kept apart from it, at 24 in the body and at
    // 32 in the attachment.
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(head.constData()), 8), 1u);
    const QByteArray body = PlainUnit(path, 2);
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(body.constData()), 8), 3u);
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(body.constData()), 24), 212u);
    const QByteArray att = PlainUnit(path, 5);
    EXPECT_EQ(att[0], char(rec::Attachment));
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(att.constData()), 8), 5u);
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(att.constData()), 32), 129u);
    // The -1 put into times[0] must come back with all 64 bits set, not as a 32-bit value padded
    // with zeros.
    EXPECT_EQ(rec::Get64(reinterpret_cast<const uint8_t*>(att.constData()), 40), uint64_t(-1));
    // Of the 15 characters only 11 are kept: they end at byte 38, and byte 39 is the version
    // number checked above.
    EXPECT_EQ(PlainUnit(path, 0).mid(28, 11), QByteArray("abcdefghijk"));
    // 1 + 1 + 3 + 5 units; the count in the header at 24 must agree with the real file size.
    EXPECT_EQ(QFileInfo(path).size(), 10 * 128);
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(PlainUnit(path, 0).constData()), 24), 10u);
}

// A date met again: its head and body are freed and their space is found again first-fit.
TEST(Conv21File, FreedRecordsAreReused)
{
    const QString path = QDir(testenv::NewDir()).filePath(QStringLiteral("conv21.tmp"));
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    ASSERT_TRUE(CConv21File::CreateEmpty(path, key));
    CConv21File file(key);
    ASSERT_TRUE(file.Open(path));
    const DiaryDate day{2004, 3, 15};
    ASSERT_EQ(file.WriteEntryHead(day, "a", 0, ""), CConv21File::Result::Ok);
    ASSERT_EQ(file.WritePlainBody(day, QByteArray(300, 'x')), CConv21File::Result::Ok); // 3 units
    ASSERT_TRUE(file.HasEntryHead(day));
    // Units 1 to 4 become free. The new head then goes to 1 and the short body to 2, so the file
    // stays at five units and the other two of the old body are left as one free record at unit 3.
    ASSERT_TRUE(file.FreeDate(day));
    EXPECT_FALSE(file.HasEntryHead(day));
    ASSERT_EQ(file.WriteEntryHead(day, "b", 0, ""), CConv21File::Result::Ok);
    ASSERT_EQ(file.WritePlainBody(day, "short"), CConv21File::Result::Ok);
    EXPECT_EQ(file.TotalUnits(), 5u);
    file.Close();
    EXPECT_EQ(PlainUnit(path, 1)[24], 'b');
    EXPECT_EQ(PlainUnit(path, 2)[0], char(rec::PlainBody));
    EXPECT_EQ(PlainUnit(path, 3)[0], char(rec::Free));
    EXPECT_EQ(rec::Get32(reinterpret_cast<const uint8_t*>(PlainUnit(path, 3).constData()), 8), 2u);
}

// Whoever can write into the data folder must not make the intermediate file overwrite another
// file: a link in its place is replaced, and a link put there after it was made is not opened.
TEST(Conv21File, ALinkAtItsNameIsReplacedNeverFollowed)
{
    const QString dir = testenv::NewDir();
    const QString path = QDir(dir).filePath(QStringLiteral("conv21.tmp"));
    const QString victim = QDir(dir).filePath(QStringLiteral("victim.txt"));
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    // Writes the victim anew with known content and puts the link in place. Whatever stands at the
    // path goes first, since a link cannot be made over an existing name.
    auto plant = [&] {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly | QIODevice::Truncate));
        v.write("keep me");
        v.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(victim, path));
    };
    plant();
    ASSERT_TRUE(CConv21File::CreateEmpty(path, key));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep me"));
    v.close();

    // Here the link must lead to a valid file, so that Open can fail only because of the link.
    // That file is made under another name and moved in after plant(), which would otherwise
    // overwrite it.
    ASSERT_TRUE(CConv21File::CreateEmpty(victim + QStringLiteral(".conv"), key));
    plant();
    ASSERT_TRUE(QFile::remove(victim));
    ASSERT_TRUE(QFile::rename(victim + QStringLiteral(".conv"), victim)); // a valid file behind the link
    CConv21File file(key);
    EXPECT_FALSE(file.Open(path));
}

TEST(OldRows, DatesNumbersAndFileFacts)
{
    // Parts the text does not have come out as 0, down to the empty text.
    const struct {
        QByteArray text;
        int y, m, d;
    } dates[] = {{"2004/03/15", 2004, 3, 15}, {"2004/03", 2004, 3, 0}, {"2004", 2004, 0, 0}, {"", 0, 0, 0}};
    for (const auto& c : dates) {
        const OldDate d = ParseOldDate(c.text);
        EXPECT_EQ(d.year, c.y);
        EXPECT_EQ(d.month, c.m);
        EXPECT_EQ(d.day, c.d);
    }
    // Leading blanks are skipped and reading stops at the first character that is no digit. Values
    // wrap at 32 bits: 4294967295 is 2^32 - 1 and becomes -1.
    EXPECT_EQ(ParseOldNumber(""), 0);
    EXPECT_EQ(ParseOldNumber("  -17x"), -17);
    EXPECT_EQ(ParseOldNumber("4294967295"), -1);
    // Size, three times and attributes between commas, padded with blanks or zeros; the zeros in
    // -000000001 must not cost it its sign.
    const OldFileFacts f = ParseFileFacts("      2240,1079308800,-000000001,1079316000, 32,");
    EXPECT_EQ(f.size, 2240u);
    EXPECT_EQ(f.times[0], 1079308800);
    EXPECT_EQ(f.times[1], -1);
    EXPECT_EQ(f.times[2], 1079316000);
    EXPECT_EQ(f.attributes, 32);
}
} // namespace
