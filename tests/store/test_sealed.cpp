// The sealed form: known answers for the key block and one unit, every record kind through sealing
// and back, damage and moved records refused, passphrase and recovery key, kills at every state.
#include "res/MarluneStrings.h"
#include "store/AttachmentTypes.h"
#include "store/CDibImage.h"
#include "store/WholeFileOps.h"
#include "store/internal/SealedHeads.h"
#include "store/internal/Sealing.h"
#include "tests/store/StoreTestUtil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstring>
#include <functional>
#include <set>

namespace
{
// kPassWrap and kChecksum below were computed with this passphrase, so changing a character of it
// breaks the known answers.
const QString kPassphrase = QStringLiteral("夏の朝、correct horse 42");
const QString kOtherPassphrase = QStringLiteral("秋の夜");

// Writes from, from + 1 and so on, wrapping at 256: twenty bytes from 0xF3 end in 0x06. Because of
// the wrap, the first byte of Fill(p, n, i) is i modulo 256 and keeps the parity of i.
void Fill(uint8_t* p, int n, int from)
{
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(from + i);
}

// The state-stop hook of whole-file replacements, removed again when the test ends.
struct StopAtState {
    // The hook answers true at the one chosen state, which stops the replacement there. It is set
    // globally, so without the destructor it would also stop replacements in later tests.
    explicit StopAtState(FileState state)
    {
        SetFileStateHookForTesting([state](FileState s) { return s == state; });
    }
    ~StopAtState() { SetFileStateHookForTesting({}); }
};

// toHex gives lower-case digits, so the expected strings have to be lower case too.
QByteArray Hex(const uint8_t* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n).toHex();
}

// ---- known answers: fixed keys, salt and nonces give fixed bytes ----

// Argon2id with 1 pass over 8 KiB, passphrase kPassphrase; XChaCha20-Poly1305 wraps. The unit slot
// and the recovery wrap were checked against an independent XChaCha20-Poly1305 (HChaCha20 and the
// IETF ChaCha20-Poly1305 of another library).
constexpr const char* kPassWrap =
    "91852758745d27918aca30a86834644a9974f4793edeb7f92370d0514399e206b8c2cb9a362a8e14069b0c34e18d505e";
// Both wraps are 48 bytes: the 32-byte data key encrypted, then a 16-byte tag.
constexpr const char* kRecoveryWrap =
    "83dda1ae2cd7c0daec0725e7b29946f345e46ccb8b7ed9f288597305f73ee82b516fc358a80a801c51d2d3908c7f0b1f";
constexpr const char* kChecksum = "8daf60f0fbb5841b446414cb47d181df";
// Twenty bytes are 160 bits, at 5 bits a character 32 characters, in 8 groups of 4. The recovery
// bytes start A0 A1 A2, in bits 10100 00010 10000 11010, that is 20, 2, 16 and 26, written M, 2, G
// and T.
constexpr const char* kRecoveryCode = "M2GT-58X4-MPKA-FA59-NANT-SBDE-NYRB-3CNK";
// The first 48 bytes of the slot: the clear length 3 in little-endian, four zero bytes, the 24
// nonce bytes C0 to D7, then 16 bytes of cipher text.
constexpr const char* kSlotHead =
    "0300000000000000c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7e40a9e0d3ca3c103aefb1debd5bbed6f";
constexpr const char* kSlotTail = "bc0ddff092266941f4afe879a860159a8eb1196456808a7d7e740f1c13685b6a";

// The fixed inputs of the known answers. The byte ranges start at different values, so a field
// written to the wrong offset of the key block shows up as a mismatch.
struct FixedBlock {
    seal::KeyBlockParts parts;
    uint8_t dataKey[32];
    uint8_t recovery[20];
    std::shared_ptr<const seal::CKeys> keys;
    FixedBlock()
    {
        Fill(parts.fileId, 16, 0x01);
        Fill(parts.salt, 16, 0x20);
        Fill(parts.passNonce, 24, 0x40);
        Fill(parts.recoveryNonce, 24, 0x60);
        parts.limits = seal::FastLimitsForTesting();
        Fill(dataKey, 32, 0x80);
        Fill(recovery, 20, 0xA0);
        // Comes last because the keys are made from the data key and file id filled in above.
        keys = seal::CKeys::Make(dataKey, parts.fileId);
    }
};

// Checks the 256-byte block field by field. The offsets follow from the sizes: the passphrase
// nonce at 64 takes 24 bytes, its wrap at 88 takes 48, the recovery nonce at 136 takes 24, its
// wrap at 160 takes 48, then 32 zero bytes at 208 and the 16-byte checksum at 240.
TEST(SealedKnownAnswer, KeyBlockHasTheDocumentedLayoutAndOpensWithEitherSecret)
{
    FixedBlock f;
    ASSERT_TRUE(f.keys);
    const QByteArray block = seal::BuildKeyBlock(f.parts, *f.keys, kPassphrase, f.recovery);
    ASSERT_EQ(block.size(), 256);
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    EXPECT_EQ(QByteArray(block.constData(), 8), QByteArray("MlnKeys1"));
    EXPECT_EQ(Hex(b + 8, 8), QByteArray("0100000000000000"));
    EXPECT_EQ(Hex(b + 16, 16), Hex(f.parts.fileId, 16));
    EXPECT_EQ(Hex(b + 32, 16), Hex(f.parts.salt, 16));
    // The stretch limits in little-endian: 1 pass, then 0x2000 = 8192 bytes of memory, the 8 KiB
    // named above.
    EXPECT_EQ(Hex(b + 48, 16), QByteArray("01000000000000000020000000000000"));
    EXPECT_EQ(Hex(b + 64, 24), Hex(f.parts.passNonce, 24));
    EXPECT_EQ(Hex(b + 136, 24), Hex(f.parts.recoveryNonce, 24));
    EXPECT_EQ(Hex(b + 208, 32), QByteArray(64, '0'));
    EXPECT_EQ(Hex(b + 88, 48), QByteArray(kPassWrap));
    EXPECT_EQ(Hex(b + 160, 48), QByteArray(kRecoveryWrap));
    EXPECT_EQ(Hex(b + 240, 16), QByteArray(kChecksum));
    EXPECT_EQ(seal::RecoveryCode(f.recovery), QString::fromLatin1(kRecoveryCode));

    // The third secret is the recovery code in lower case without its hyphens, so a user may type
    // it either way.
    for (const QString& secret : {kPassphrase, seal::RecoveryCode(f.recovery),
                                  seal::RecoveryCode(f.recovery).toLower().remove(QLatin1Char('-'))}) {
        std::shared_ptr<const seal::CKeys> opened;
        ASSERT_EQ(seal::OpenKeyBlock(b, seal::Secret{secret}, &opened), seal::Unlock::Ok)
            << qPrintable(secret);
        EXPECT_EQ(std::memcmp(opened->DataKey(), f.dataKey, 32), 0);
        EXPECT_EQ(std::memcmp(opened->FileId(), f.parts.fileId, 16), 0);
    }
    // A failed unlock must leave the pointer null, so that a caller cannot go on with keys it has
    // no secret for.
    std::shared_ptr<const seal::CKeys> none;
    EXPECT_EQ(seal::OpenKeyBlock(b, seal::Secret{kOtherPassphrase}, &none), seal::Unlock::WrongSecret);
    EXPECT_FALSE(none);
}

TEST(SealedKnownAnswer, UnitSlotIsBoundToItsPlaceAndFile)
{
    FixedBlock f;
    uint8_t plain[128], nonce[24], slot[176];
    Fill(plain, 128, 0x10);
    Fill(nonce, 24, 0xC0);
    // Seals for unit 7 with a clear length of 3. A slot is 176 bytes: 4 of length, 4 reserved, 24
    // of nonce, 128 of cipher text and 16 of tag. The nonce is passed in only to make the result
    // repeatable.
    seal::SealUnit(*f.keys, 7, 3, plain, slot, nonce);
    EXPECT_EQ(Hex(slot, 48), QByteArray(kSlotHead)); // clear length, reserved, nonce, first cipher bytes
    EXPECT_EQ(Hex(slot + 144, 32), QByteArray(kSlotTail)); // last cipher bytes and the tag
    uint8_t back[128];
    ASSERT_TRUE(seal::OpenUnit(*f.keys, 7, slot, back));
    EXPECT_EQ(std::memcmp(back, plain, 128), 0);
    EXPECT_FALSE(seal::OpenUnit(*f.keys, 8, slot, back)); // another place
    uint8_t otherId[16];
    Fill(otherId, 16, 0x02);
    EXPECT_FALSE(seal::OpenUnit(*seal::CKeys::Make(f.dataKey, otherId), 7, slot, back)); // another file
    // The length can be read without a key but is covered by the tag, so turning 3 into 4 makes
    // the whole unit fail to open.
    slot[0] = 4; // another clear length
    EXPECT_FALSE(seal::OpenUnit(*f.keys, 7, slot, back));
}

// Heads opened ahead of the walk, many enough for two threads: each answers for its own unit, as
// opening it alone would, whichever thread opened it, and a unit not gathered is left to the walk.
TEST(SealedHeadsAhead, EachHeadAnswersAsOpeningItAloneWould)
{
    FixedBlock f;
    constexpr int kHeads = 5000;
    // Damage sits at the first and last head and on both sides of the middle, 2499 and 2500, where
    // the work of two threads would meet, plus two places inside the halves.
    const std::set<int> damaged = {0, kHeads / 2 - 1, kHeads / 2, kHeads - 1, 1234, 3777};
    seal::COpenedHeads ahead;
    std::vector<uint8_t> slot(sealed::kSlotSize);
    for (int i = 0; i < kHeads; ++i) {
        uint8_t plain[128];
        Fill(plain, 128, i);
        // Head i stands at unit 3 * i + 1 with length 3, so the heads lie at 1, 4, 7 and on, and
        // the units between them are never gathered.
        seal::SealUnit(*f.keys, uint64_t(3 * i + 1), 3, plain, slot.data());
        if (damaged.count(i))
            slot[sealed::slot::Tag + 5] ^= 0x40;
        ahead.Add(uint64_t(3 * i + 1), slot.data());
    }
    // Heads whose first byte is even are kept whole, in the order of their units across both threads.
    ahead.OpenAll(*f.keys, [](const uint8_t* plain) { return plain[0] % 2 == 0; });
    seal::COpenedHeads::Head head;
    for (int i = 0; i < kHeads; ++i) {
        EXPECT_FALSE(ahead.Find(uint64_t(3 * i), &head)) << i; // between gathered heads
        ASSERT_TRUE(ahead.Find(uint64_t(3 * i + 1), &head)) << i;
        // A damaged head is still found, with opened false. That differs from Find answering
        // false, which means the unit was not gathered at all.
        EXPECT_EQ(head.opened, damaged.count(i) == 0) << i;
        // The clear length lies outside the cipher text, so it can be read from damaged heads as
        // well; the flipped bit was in the tag.
        EXPECT_EQ(seal::ClearLength(head.slot), 3u);
        if (head.opened) {
            uint8_t plain[128];
            Fill(plain, 128, i);
            // Only the first 24 plain bytes are held for each head; whole units come from
            // TakeKept, for those the filter picked.
            EXPECT_EQ(std::memcmp(head.plain24, plain, 24), 0) << i;
        }
    }
    EXPECT_FALSE(ahead.Find(uint64_t(3 * kHeads + 1), &head));
    std::vector<uint64_t> units;
    std::vector<uint8_t> kept;
    // The two lists run in parallel: the unit at position k has its 128 plain bytes at k * 128.
    ahead.TakeKept(&units, &kept);
    // Even heads that opened: of 2500 even numbers, 0, 1234 and 2500 are damaged, which leaves
    // 2497. The bytes wrap at 256, but that does not change whether the first one is even.
    std::vector<uint64_t> expected;
    for (int i = 0; i < kHeads; i += 2)
        if (!damaged.count(i))
            expected.push_back(uint64_t(3 * i + 1));
    EXPECT_EQ(units, expected);
    ASSERT_EQ(kept.size(), units.size() * 128);
    for (size_t k = 0; k < units.size(); ++k) {
        uint8_t plain[128];
        // Turns a unit back into its head number: unit 7 gives (7 - 1) / 3 = 2.
        Fill(plain, 128, int(units[k] - 1) / 3);
        EXPECT_EQ(std::memcmp(kept.data() + k * 128, plain, 128), 0) << units[k];
    }
}

TEST(SealedRecoveryCode, ReadsBackAndRefusesWhatIsNotOne)
{
    uint8_t r[20], back[20];
    Fill(r, 20, 0xF3);
    const QString code = seal::RecoveryCode(r);
    EXPECT_EQ(code.size(), 32 + 7);
    // Spaces around the code and lower-case letters are accepted, as they come with typing or
    // pasting.
    ASSERT_TRUE(seal::ParseRecoveryCode(QStringLiteral(" ") + code.toLower() + QStringLiteral(" "), back));
    EXPECT_EQ(std::memcmp(r, back, 20), 0);
    // The third string has the right length and grouping, 32 characters and 7 hyphens, so it can
    // be refused only for a character that codes do not use.
    for (const char* bad : {"", "ABCD", "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-678U", "日記"})
        EXPECT_FALSE(seal::ParseRecoveryCode(QString::fromUtf8(bad), back)) << bad;
}

// ---- a diary with every kind of record, sealed ----

const DiaryDate kDay{2024, 3, 15};
const DiaryDate kRichDay{2024, 3, 16};
// The entry that the damage tests leave alone; ControlReadable uses it to show that the rest of
// the file still reads.
const DiaryDate kControl{2024, 5, 1};
// Day 0 stands for the month as a whole, so an entry without a calendar day goes through sealing
// too.
const DiaryDate kMonth{2024, 3, 0};

// Everything the diary shows, as text, so that two states compare whole.
QStringList Snapshot(CDiaryStore& store)
{
    QStringList out;
    for (const DiaryDate& d : store.EntryDates(QString(), QString())) {
        QString title, weather;
        EntryColours colours;
        // A head that cannot be read prints as "-", while an empty title and weather still print
        // "/", so losing a head shows up in the comparison.
        const bool head = store.ReadEntryHead(d, &title, &weather, &colours);
        out << d.Key() + QStringLiteral(" head=") +
                   (head ? title + QLatin1Char('/') + weather : QStringLiteral("-"));
        out << QStringLiteral(" body=") + store.ReadPlainBodyText(d);
        const auto rich = store.ReadRichBody(d);
        out << QStringLiteral(" rich=") + (rich ? QString::fromLatin1(*rich) : QStringLiteral("-"));
        for (const AttachmentInfo& a : store.ListAttachments(d)) {
            QByteArray data;
            // The hash stands in for the data, to keep a line short when a comparison fails. An
            // attachment that is listed but cannot be read prints "-".
            const bool read = store.ReadAttachmentData(a.record, &data);
            out << QStringLiteral(" att=%1 %2 %3")
                       .arg(a.number)
                       .arg(a.name)
                       .arg(read ? QString::fromLatin1(
                                       QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex())
                                 : QStringLiteral("-"));
        }
        out << QStringLiteral(" thumbs=%1").arg(store.ListThumbnails(d).size());
    }
    for (const StickyNote& n : store.ReadStickyNotes())
        out << QStringLiteral("note ") + n.date.Key() + QLatin1Char(' ') + n.text;
    // The day list of each year, as the sidebar reads it.
    std::set<int> years;
    // A std::set gives each year once and in ascending order, so the lines come out the same for
    // two equal stores.
    for (const DiaryDate& d : store.EntryDates(QString(), QString()))
        years.insert(d.year);
    for (int year : years)
        for (const YearRecord& r : store.ScanYear(year, true))
            out << QStringLiteral("list %1 %2 %3/%4 %5 %6 %7")
                       .arg(r.date.Key())
                       .arg(int(r.kind))
                       .arg(r.head.title, r.head.weather, r.body.left(20), r.attachment.name)
                       .arg(r.attachment.number);
    out << QStringLiteral("weather ") + store.WeatherChoices().join(QLatin1Char(','));
    return out;
}

// Draws a small colour gradient and saves it beside the data file. The largest values, 47 * 5 =
// 235 and 31 * 7 = 217, stay within a colour byte.
QString PictureFile(const QString& dir)
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, 90));
    const QString path = dir + QStringLiteral("/花.png");
    image.save(path, "PNG");
    return path;
}

// Each test starts with `store` open on a sealed file that was filled while plain, and with
// `before` holding what it showed in plain form. Inside these tests the name Fill means the member
// below, which hides the byte filler of the same name.
struct SealedFixture : ::testing::Test {
    void SetUp() override
    {
        // Has to come before the first sealing, or each seal and open would stretch the passphrase
        // at full cost. The setting outlasts the fixture, so TearDown puts it back.
        SetFastPassphraseStretchForTesting(true);
        dir = testenv::NewDir(QStringLiteral("sealed"));
        path = dir + QStringLiteral("/Marlune42.dat");
        Fill(store, path);
        // Taken before sealing, so a later match shows that the sealed file reads as the plain one
        // did, not just that it agrees with itself.
        before = Snapshot(store);
        ASSERT_EQ(SealDataFile(store, kPassphrase, &recovery, progress), BulkResult::Done);
        ASSERT_TRUE(store.IsSealed());
    }
    void TearDown() override { SetFastPassphraseStretchForTesting(false); }

    // Writes the records that the tests look up by date: head and plain body, month entry, rich
    // body, sticky note, weather list, attachment and thumbnail. One EntryData is reused, so the
    // weather set first goes into all four entries. It returns void because the ASSERT macros need
    // that.
    void Fill(CDiaryStore& s, const QString& at)
    {
        s.SetUi(&ui);
        s.SetPath(at);
        ASSERT_TRUE(s.Create(at));
        ASSERT_EQ(s.Open(), CDiaryStore::Opened);
        EntryData e;
        e.date = kDay;
        e.title = QStringLiteral("春の日");
        e.weather = QStringLiteral("晴れ");
        e.body = QStringLiteral("桜が咲いた。");
        // Steps of 7919 modulo 20000 give 300 different characters, all between 0x4E00 and 0x9C1F;
        // i = 3 gives 23757 % 20000 = 3757. The damage cases for a second unit depend on this body
        // being longer than one.
        for (int i = 0; i < 300; ++i) // little to compress: the body takes several units
            e.body += QChar(0x4E00 + (i * 7919) % 20000);
        ASSERT_TRUE(s.SaveEntry(e));
        e.date = kControl;
        e.title = QStringLiteral("五月");
        e.body = QStringLiteral("control");
        ASSERT_TRUE(s.SaveEntry(e));
        e.date = kMonth;
        e.title = QStringLiteral("三月のノート");
        e.body = QStringLiteral("month");
        ASSERT_TRUE(s.SaveEntry(e));
        // Rich mode is on for this entry alone; it supplies the rich body that RichReadable and
        // the RichBody damage cases need.
        s.SetPlainTextMode(false);
        e.date = kRichDay;
        e.title = QStringLiteral("リッチ");
        e.body = QStringLiteral("rich");
        e.rtf = QByteArray("{\\rtf1 rich body}");
        ASSERT_TRUE(s.SaveEntry(e));
        s.SetPlainTextMode(true);
        StickyNote note;
        note.date = kDay;
        note.text = QStringLiteral("付箋");
        ASSERT_TRUE(s.WriteStickyNote(note));
        QStringList weather = CDiaryStore::DefaultWeatherChoices();
        // WeatherReadable looks for this first choice, so falling back to the default list is not
        // taken for a successful read.
        weather[0] = QStringLiteral("霧");
        ASSERT_TRUE(s.WriteWeatherList(weather));
        // The file is a picture, so a thumbnail numbered 1 is stored along with attachment 1; the
        // Thumbnail cases look for it.
        ASSERT_TRUE(s.Attach(PictureFile(QFileInfo(at).absolutePath()), kDay, 1, nullptr, false));
    }
    // A store of its own on the file, opened with `secret` (none: no secret given).
    int OpenWith(CDiaryStore& s, const QString& secret = QString())
    {
        s.SetUi(&ui);
        s.SetPath(path);
        // A null secret leaves the store without a passphrase, while an empty one that is not null
        // is still handed over.
        if (!secret.isNull())
            s.SetPassphrase(secret);
        return s.Open();
    }
    // The unit of the first record of `type` and `date`.
    Unit UnitOf(uint8_t type, const DiaryDate& d)
    {
        // Searches the fixture's own store, which must be open. Unit 0 is the front of the file
        // and holds no such record, so 0 means not found, and callers check for it.
        for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
            if (e.type == type && !e.hidden && e.SameDate(d))
                return e.unit;
        return 0;
    }
    // Takes an offset in the file, not a unit. The flip changes a single bit, so a second flip at
    // the same offset undoes it.
    void FlipByte(uint64_t offset)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(offset)));
        char c = 0;
        ASSERT_TRUE(f.getChar(&c));
        // Reading the byte moved the position on by one; without this second seek the next byte
        // would be overwritten.
        ASSERT_TRUE(f.seek(qint64(offset)));
        ASSERT_TRUE(f.putChar(char(c ^ 0x20)));
    }

    // Declared before `store`, so it is destroyed after it: the store was given a pointer to this
    // object.
    RecordingUi ui;
    CNoProgress progress;
    QString dir, path, recovery;
    CDiaryStore store;
    QStringList before;
};

TEST_F(SealedFixture, EveryRecordKindReadsTheSameSealedReopenedAndUnsealed)
{
    EXPECT_EQ(Snapshot(store), before);
    EXPECT_TRUE(store.Verify());
    store.Close();
    // Close alone keeps the keys, so a later Open would need no secret. With them forgotten,
    // FileIsSealed has to answer from the file itself.
    store.ForgetKeys();
    EXPECT_TRUE(store.FileIsSealed(path));

    for (const QString& secret : {kPassphrase, recovery}) {
        CDiaryStore other;
        ASSERT_EQ(OpenWith(other, secret), CDiaryStore::Opened);
        EXPECT_TRUE(other.IsSealed());
        EXPECT_TRUE(other.Verify());
        EXPECT_EQ(Snapshot(other), before);
    }
    // Second half: an entry is added and one deleted while the file is sealed, then it is
    // unsealed. The snapshot from before unsealing must match both the same store afterwards and a
    // new one opened without a secret.
    CDiaryStore writer;
    ASSERT_EQ(OpenWith(writer, kPassphrase), CDiaryStore::Opened);
    EntryData e;
    e.date = DiaryDate{2025, 1, 2};
    e.title = QStringLiteral("封をした後");
    e.body = QStringLiteral("written sealed");
    ASSERT_TRUE(writer.SaveEntry(e));
    ASSERT_TRUE(writer.DeleteEntry(kControl, true, true));
    const QStringList changed = Snapshot(writer);
    ASSERT_EQ(UnsealDataFile(writer, progress), BulkResult::Done);
    EXPECT_FALSE(writer.IsSealed());
    EXPECT_EQ(Snapshot(writer), changed);
    writer.Close();
    CDiaryStore plain;
    ASSERT_EQ(OpenWith(plain), CDiaryStore::Opened);
    EXPECT_TRUE(plain.Verify());
    EXPECT_EQ(Snapshot(plain), changed);
}

// The heads an open sealed store keeps from its walk follow every change it writes: after each, the
// store answers (colours and the year lists included) as a store that opens the file afresh.
TEST_F(SealedFixture, KeptHeadsFollowEveryChangeTheStoreWrites)
{
    // Adds the colours to the snapshot, which reads them but does not print them.
    const auto view = [](CDiaryStore& s) {
        QStringList out = Snapshot(s);
        for (const DiaryDate& d : s.EntryDates(QString(), QString())) {
            EntryColours c;
            if (s.ReadEntryHead(d, nullptr, nullptr, &c))
                out << QStringLiteral("colours %1 %2 %3 %4")
                           .arg(d.Key())
                           .arg(c.titleColour)
                           .arg(c.blink)
                           .arg(c.coloursSet);
        }
        return out;
    };
    // The changes build on each other and run in this order: the attachment is renamed and turned
    // before it is deleted, and the last change shows that the store can still write after its
    // passphrase was replaced.
    const std::vector<std::pair<const char*, std::function<bool(CDiaryStore&)>>> changes = {
        {"new title",
         [](CDiaryStore& s) {
             EntryData e;
             e.date = kDay;
             e.title = QStringLiteral("新しい題");
             e.body = QStringLiteral("書き直した");
             return s.SaveEntry(e);
         }},
        {"colours",
         [](CDiaryStore& s) {
             EntryColours c;
             c.titleColour = 0x0000FF;
             c.blink = 1;
             c.coloursSet = true;
             return s.SetEntryColours(kControl, c);
         }},
        {"new day",
         [](CDiaryStore& s) {
             EntryData e;
             e.date = DiaryDate{2024, 3, 20};
             e.title = QStringLiteral("新しい日");
             e.body = QStringLiteral("x");
             return s.SaveEntry(e);
         }},
        {"rename attachment",
         [](CDiaryStore& s) { return s.RenameAttachment(kDay, 1, QStringLiteral("桜.png")); }},
        {"turn picture", [](CDiaryStore& s) { return s.TurnAttachment(kDay, 1, 1); }},
        {"delete attachment", [](CDiaryStore& s) { return s.DeleteAttachment(kDay, 1); }},
        {"delete entry", [](CDiaryStore& s) { return s.DeleteEntry(kRichDay, true, true); }},
        {"passphrase", [](CDiaryStore& s) { return ChangePassphrase(s, QStringLiteral("別の合言葉")); }},
        {"after the passphrase", [](CDiaryStore& s) { return s.SetEntryColours(kDay, EntryColours{}); }},
    };
    QString secret = kPassphrase;
    for (const auto& [name, change] : changes) {
        store.ScanYear(kDay.year, true); // read through the kept heads first
        ASSERT_TRUE(change(store)) << name;
        // From here on a new store needs the new passphrase, while `store` goes on with the keys
        // it holds.
        if (std::string(name) == "passphrase")
            secret = QStringLiteral("別の合言葉");
        // Read before closing, so these answers come from the heads kept in memory. The new store
        // below builds its own from the file, and a kept head that missed a change shows up as a
        // difference.
        const QStringList seen = view(store);
        store.Close();
        {
            // The inner scope closes this store before the fixture's store opens the file again.
            CDiaryStore fresh;
            ASSERT_EQ(OpenWith(fresh, secret), CDiaryStore::Opened) << name;
            EXPECT_EQ(seen, view(fresh)) << name;
        }
        // No passphrase is given: the keys survive Close, also after the passphrase change.
        ASSERT_EQ(store.Open(), CDiaryStore::Opened) << name;
    }
}

TEST_F(SealedFixture, OlderProgramsSeeAnInvalidFileOfANewerVersion)
{
    store.Close();
    const QByteArray front = PlainUnit(path, 0);
    EXPECT_EQ(uint8_t(front[0]), 0xFE);                 // a type no chain walk of theirs accepts
    EXPECT_EQ(front.mid(41, 7), QByteArray("MlnSeal")); // not their magic: string 142
    // The version field of the front, which an older program reads as newer than its own.
    EXPECT_EQ(uint8_t(front[39]), 5);
    // The slots start at 640: 128 bytes of front and two key blocks of 256. Whole slots of 176
    // follow, so the size leaves the same remainder as 640 does, 112.
    EXPECT_EQ(QFileInfo(path).size() % 176, 640 % 176);
}

TEST_F(SealedFixture, WithoutTheRightSecretNothingIsRead)
{
    store.Close();
    store.ForgetKeys();
    struct Case {
        const char* name;
        QString secret;
        CDiaryStore::SealState state;
    };
    // A missing or empty secret asks for a passphrase, anything else that fails is called wrong.
    // The prefix case makes sure that a passphrase cut short is not accepted.
    for (const Case& c : {Case{"none", QString(), CDiaryStore::SealState::NeedPassphrase},
                          Case{"wrong", kOtherPassphrase, CDiaryStore::SealState::WrongPassphrase},
                          Case{"empty", QStringLiteral(""), CDiaryStore::SealState::NeedPassphrase},
                          Case{"prefix", kPassphrase.left(5), CDiaryStore::SealState::WrongPassphrase}}) {
        CDiaryStore s;
        EXPECT_EQ(OpenWith(s, c.secret), CDiaryStore::Locked) << c.name;
        EXPECT_EQ(s.GetSealState(), c.state) << c.name;
        EXPECT_FALSE(s.IsOpen()) << c.name;
        EXPECT_TRUE(s.EntryDates(QString(), QString()).empty()) << c.name;
    }
    // Nothing of the diary is in the file in clear.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Title, note text and attachment name are each searched for as UTF-16 bytes, two per
    // character.
    for (const QString& text : {QStringLiteral("春の日"), QStringLiteral("付箋"), QStringLiteral("花.png")})
        EXPECT_FALSE(
            bytes.contains(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
}

using Readable = bool (*)(CDiaryStore&);
// Compares the title as well, so a head that opens with other contents does not count as readable.
// These functions share one signature so that the damage table can point to them.
bool HeadReadable(CDiaryStore& s)
{
    QString title;
    return s.ReadEntryHead(kDay, &title, nullptr, nullptr) && title == QStringLiteral("春の日");
}
bool BodyReadable(CDiaryStore& s)
{
    // has_value tells a refused body from an empty one: an empty body would still be a value.
    return s.ReadPlainBody(kDay).has_value();
}
bool RichReadable(CDiaryStore& s)
{
    return s.ReadRichBody(kRichDay).has_value();
}
bool NoteReadable(CDiaryStore& s)
{
    return s.ReadStickyNote(kDay).has_value();
}
bool WeatherReadable(CDiaryStore& s)
{
    // value(0) gives an empty string for an empty list where at(0) would fail, so a lost list
    // simply counts as unreadable.
    return s.WeatherChoices().value(0) == QStringLiteral("霧");
}
bool AttachmentReadable(CDiaryStore& s)
{
    QByteArray data;
    // Two steps can fail here: a damaged head leaves nothing to find, and damage in a later unit
    // makes reading the data fail.
    const auto info = s.FindAttachment(kDay, 1);
    return info && s.ReadAttachmentData(info->record, &data) && !data.isEmpty();
}
bool ThumbnailReadable(CDiaryStore& s)
{
    QByteArray data;
    const auto info = s.FindThumbnail(kDay, 1);
    return info && s.ReadThumbnailData(info->record, &data) && !data.isEmpty();
}
bool ControlReadable(CDiaryStore& s)
{
    QString title;
    return s.ReadEntryHead(kControl, &title, nullptr, nullptr) && title == QStringLiteral("五月") &&
           s.ReadPlainBodyText(kControl) == QStringLiteral("control");
}

// One byte changed in a region of a record: that record is refused, the rest reads as before.
struct FlipCase {
    // Points into the static list in FlipCases, which has to live as long as the tests.
    const char* name;
    uint8_t type;
    DiaryDate date;
    int unitOffset; // which unit of the record
    int slotByte;   // which byte of that unit's slot
    Readable readable;
};

class SealedFlip : public SealedFixture, public ::testing::WithParamInterface<FlipCase>
{
};

TEST_P(SealedFlip, RefusesTheRecordAndKeepsTheRest)
{
    const FlipCase& c = GetParam();
    CDiaryStore s;
    store.Close();
    ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
    // The same check has to pass before the flip, or its failure afterwards would prove nothing.
    ASSERT_TRUE(c.readable(s));
    // Repeats the search of UnitOf on `s`, because UnitOf looks in the fixture's store, which is
    // closed by now.
    const Unit unit = [&] {
        for (const IndexEntry& e : RecordFileOf(s).Index().Entries())
            if (e.type == c.type && !e.hidden && e.SameDate(c.date))
                return e.unit;
        return Unit(0);
    }();
    ASSERT_NE(unit, 0u);
    s.Close();
    FlipByte(sealed::SlotOffset(unit + uint64_t(c.unitOffset)) + uint64_t(c.slotByte));
    // The file still opens and verifies even when the flip hits a clear length: damage in one
    // record must not cost the others.
    ASSERT_EQ(s.Open(), CDiaryStore::Opened);
    EXPECT_TRUE(s.Verify());
    // Drops earlier messages so that the check below sees only what this read reports.
    ui.messages.clear();
    EXPECT_FALSE(c.readable(s));
    // A body whose head opens but not the rest is said to be damaged, never shown empty unsaid.
    if ((c.type == rec::PlainBody || c.type == rec::RichBody) && c.unitOffset == 1) {
        EXPECT_TRUE(ui.messages.contains(Str::DecompressFailed)) << ui.messages.size();
    }
    EXPECT_TRUE(ControlReadable(s));
    // Each of these checks is skipped when its own kind is the damaged one, and has to hold in the
    // other cases.
    EXPECT_TRUE(c.type == rec::StickyNote || NoteReadable(s));
    EXPECT_TRUE(c.type == rec::WeatherList || WeatherReadable(s));
    EXPECT_TRUE(c.type == rec::RichBody || RichReadable(s));
}

std::vector<FlipCase> FlipCases()
{
    struct Kind {
        const char* name;
        uint8_t type;
        DiaryDate date;
        Readable readable;
        bool longRecord; // has a unit after its head
    };
    const Kind kinds[] = {
        {"EntryHead", rec::EntryHead, kDay, HeadReadable, true},
        {"PlainBody", rec::PlainBody, kDay, BodyReadable, true},
        {"RichBody", rec::RichBody, kRichDay, RichReadable, true},
        {"StickyNote", rec::StickyNote, kDay, NoteReadable, true},
        {"WeatherList", rec::WeatherList, DiaryDate{}, WeatherReadable, true},
        {"Attachment", rec::Attachment, kDay, AttachmentReadable, true},
        {"Thumbnail", rec::Thumbnail, kDay, ThumbnailReadable, true},
    };
    struct Region {
        const char* name;
        int unitOffset, slotByte;
    };
    // One byte from each part of a slot: 0 is in the length, 8 starts the nonce, 40 is in the
    // cipher text (32 to 159), 170 in the tag (160 to 175). The last two hit the length and the
    // cipher text of the record's second unit.
    const Region regions[] = {{"ClearLength", 0, 0}, {"Nonce", 0, 8},     {"Sealed", 0, 40},
                              {"Tag", 0, 170},       {"NextClear", 1, 1}, {"NextSealed", 1, 100}};
    std::vector<FlipCase> out;
    // The cases keep c_str() pointers into these strings, so the list is static to outlive this
    // function, and reserved because growing it would move the strings and leave the pointers
    // dangling. Seven kinds by six regions make 42 names, below 64; with eleven kinds there would
    // be 66, and the reserve has to grow first.
    static std::vector<std::string> names;
    names.reserve(64);
    for (const Kind& k : kinds)
        for (const Region& r : regions) {
            names.push_back(std::string(k.name) + "_" + r.name);
            out.push_back({names.back().c_str(), k.type, k.date, r.unitOffset, r.slotByte, k.readable});
        }
    return out;
}

// Test names may hold only letters, digits and underscores, which is why kind and region are
// joined with an underscore.
INSTANTIATE_TEST_SUITE_P(Table, SealedFlip, ::testing::ValuesIn(FlipCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Compaction cannot carry a unit that fails its tag into the new file: it stops, says why, and leaves
// the file as it was; once that day's entry is deleted, it compacts.
TEST_F(SealedFixture, CompactionStopsAtAnUnreadableRecordAndLeavesTheFile)
{
    const Unit body = UnitOf(rec::PlainBody, kDay);
    ASSERT_NE(body, 0u);
    store.Close();
    // Hits the cipher text of the body's second unit, so the head still opens and the fault
    // appears only when the whole record is read.
    FlipByte(sealed::SlotOffset(body + 1) + 100);
    const QByteArray damaged = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    CDiaryStore s;
    ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
    ui.messages.clear();
    EXPECT_EQ(Compact(s, progress), BulkResult::Failed);
    // The message must name the unreadable record, and not the failed write that the next line
    // rules out.
    EXPECT_TRUE(ui.messages.contains(Str::RewriteUnreadableRecord));
    EXPECT_FALSE(ui.messages.contains(Str::AttachWriteFailed));
    s.Close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the file from after the flip: a compaction that stops must not have touched
    // it.
    EXPECT_EQ(f.readAll(), damaged);
    f.close();
    ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
    // With the entry deleted its body is no longer in use, so compaction need not carry the
    // damaged unit over.
    ASSERT_TRUE(s.DeleteEntry(kDay, false, false));
    EXPECT_EQ(Compact(s, progress), BulkResult::Done);
    EXPECT_TRUE(ControlReadable(s));
    EXPECT_TRUE(RichReadable(s));
}

TEST_F(SealedFixture, KeyBlockDamageIsToldApartFromAWrongPassphrase)
{
    store.Close();
    store.ForgetKeys();
    // Each case starts again from these bytes; otherwise the flips would add up and later cases
    // would meet both copies damaged.
    const QByteArray original = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        const char* name;
        std::vector<uint64_t> offsets;
        int result;
    };
    // The key block is stored twice, at 128 and at 384. Damage to one copy leaves the other to
    // open the file. With both damaged the right passphrase cannot work, and the state has to say
    // so instead of blaming the passphrase. Within a block, 33 and 40 are in the salt, 62 in the
    // limits and 100 in the passphrase wrap.
    for (const Case& c : {Case{"copy A only", {128 + 40}, CDiaryStore::Opened},
                          Case{"copy B only", {384 + 100}, CDiaryStore::Opened},
                          Case{"salt in both", {128 + 33, 384 + 33}, CDiaryStore::Locked},
                          Case{"wrap in both", {128 + 100, 384 + 100}, CDiaryStore::Locked},
                          Case{"limits in both", {128 + 62, 384 + 62}, CDiaryStore::Locked},
                          Case{"front magic", {41}, CDiaryStore::Opened}}) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        for (uint64_t at : c.offsets)
            FlipByte(at);
        CDiaryStore s;
        EXPECT_EQ(OpenWith(s, kPassphrase), c.result) << c.name;
        if (c.result == CDiaryStore::Locked)
            EXPECT_EQ(s.GetSealState(), CDiaryStore::SealState::KeyBlockDamaged) << c.name;
        else if (std::string(c.name) == "front magic")
            EXPECT_FALSE(s.Verify()) << c.name; // no longer known as sealed: an invalid normal file
        else
            EXPECT_EQ(Snapshot(s), before) << c.name;
    }
}

// A slot is sealed for its place in its file: copied to another place, or from another sealed file
// to the same place, it is refused.
TEST_F(SealedFixture, RecordsMovedOrCarriedInAreRefused)
{
    // Both are looked up while the store is open; the slots are then swapped in the closed file.
    const Unit day = UnitOf(rec::EntryHead, kDay), control = UnitOf(rec::EntryHead, kControl);
    ASSERT_NE(day, 0u);
    ASSERT_NE(control, 0u);
    store.Close();
    const QString otherDir = testenv::NewDir(QStringLiteral("sealed-other"));
    const QString otherPath = otherDir + QStringLiteral("/Marlune42.dat");
    {
        CDiaryStore other;
        Fill(other, otherPath);
        QString code;
        // Sealed with the same passphrase, so it is not the secret that tells the two files apart.
        ASSERT_EQ(SealDataFile(other, kPassphrase, &code, progress), BulkResult::Done);
        ASSERT_EQ(StoreInternals::EntryHead(other, kDay), day); // the same layout: the same places
    }
    // Copies whole slots as they lie in the file, length, nonce and tag included, so the bytes are
    // genuine and only their place or file is wrong.
    auto slots = [](const QString& file, Unit unit, int units) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        f.seek(qint64(sealed::SlotOffset(unit)));
        return f.read(qint64(units) * sealed::kSlotSize);
    };
    auto put = [&](Unit unit, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(sealed::SlotOffset(unit)));
        f.write(bytes);
    };
    const QByteArray original = slots(path, day, 2);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The list is complete before the loop runs, so both byte strings are read before the first of
    // them is written.
    for (const Case& c : {Case{"moved from another place", slots(path, control, 2)},
                          Case{"carried in from another file", slots(otherPath, day, 2)}}) {
        put(day, c.bytes);
        CDiaryStore s;
        ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened) << c.name;
        EXPECT_TRUE(s.Verify()) << c.name;
        EXPECT_FALSE(HeadReadable(s)) << c.name;
        // A head that does not open is not counted as present, although its slot is still in the
        // chain.
        EXPECT_FALSE(s.HasEntryHead(kDay)) << c.name;
        EXPECT_TRUE(ControlReadable(s)) << c.name;
        s.Close();
        // Puts the real slots back, so the second case starts from the file as it was.
        put(day, original);
    }
}

TEST_F(SealedFixture, ChangingThePassphraseRewritesOnlyTheKeyBlock)
{
    store.Close();
    auto bytesFrom = [&](qint64 at) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        f.seek(at);
        return f.readAll();
    };
    // Records from the first slot on and the 128-byte front are kept for comparison; what lies
    // between them, 128 to 639, is the two copies of the key block.
    const QByteArray records = bytesFrom(qint64(sealed::kSlotsAt));
    const QByteArray front = bytesFrom(0).left(128);
    {
        CDiaryStore s;
        ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
        ASSERT_TRUE(ChangePassphrase(s, kOtherPassphrase));
        // The store that made the change reads on without being opened again.
        EXPECT_EQ(Snapshot(s), before);
    }
    EXPECT_EQ(bytesFrom(qint64(sealed::kSlotsAt)), records);
    EXPECT_EQ(bytesFrom(0).left(128), front);
    struct Case {
        QString secret;
        int result;
    };
    // The data key stays the same and only its wrap under the passphrase changes, so the recovery
    // key still opens the file while the old passphrase no longer does.
    for (const Case& c : {Case{kPassphrase, CDiaryStore::Locked}, Case{kOtherPassphrase, CDiaryStore::Opened},
                          Case{recovery, CDiaryStore::Opened}}) {
        CDiaryStore s;
        EXPECT_EQ(OpenWith(s, c.secret), c.result) << qPrintable(c.secret);
    }
    // A new recovery key: the old one stops opening the file.
    QString fresh;
    {
        CDiaryStore s;
        ASSERT_EQ(OpenWith(s, kOtherPassphrase), CDiaryStore::Opened);
        ASSERT_TRUE(MakeNewRecoveryKey(s, &fresh));
    }
    // The reverse of the first change: the recovery wrap is replaced and the passphrase keeps
    // working.
    for (const Case& c : {Case{recovery, CDiaryStore::Locked}, Case{fresh, CDiaryStore::Opened},
                          Case{kOtherPassphrase, CDiaryStore::Opened}}) {
        CDiaryStore s;
        EXPECT_EQ(OpenWith(s, c.secret), c.result) << qPrintable(c.secret);
    }
}

// A kill at any write of the key block leaves a file that opens with the old or the new passphrase
// (never neither, never both once the new one is written), with every record.
TEST_F(SealedFixture, KillsDuringAPassphraseChangeLeaveOneWholeKeyBlock)
{
    store.Close();
    QByteArray original;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original = f.readAll();
    }
    // Lets 0, 1, 2 and 3 writes through before the rest fail, each time from the original file.
    for (int writes = 0; writes < 4; ++writes) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        {
            CDiaryStore s;
            ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
            RecordFileOf(s).File().FailWritesAfter(writes);
            // The result is dropped because it depends on where the writes stopped; what counts is
            // which passphrase opens the file afterwards.
            static_cast<void>(ChangePassphrase(s, kOtherPassphrase));
            // Lifts the failure before the store is destroyed, so that closing does not run into
            // it.
            RecordFileOf(s).File().FailWritesAfter(-1);
        }
        CDiaryStore withOld, withNew;
        const bool oldOpens = OpenWith(withOld, kPassphrase) == CDiaryStore::Opened;
        const bool newOpens = OpenWith(withNew, kOtherPassphrase) == CDiaryStore::Opened;
        // Exactly one of the two may open the file, so at most one of these stores holds it.
        EXPECT_NE(oldOpens, newOpens) << writes;
        EXPECT_EQ(Snapshot(oldOpens ? withOld : withNew), before) << writes;
        // With no write let through the old passphrase is still in force; a single completed write
        // is enough to switch to the new one.
        EXPECT_EQ(newOpens, writes >= 1) << writes;
    }
}

// Sealing and unsealing stopped at each state of the replacement: the data file is the whole old
// file or the whole new one, and reads the same either way.
TEST_F(SealedFixture, KillsDuringSealAndUnsealLeaveTheOldOrTheNewFile)
{
    store.Close();
    store.ForgetKeys();
    QByteArray sealedBytes;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sealedBytes = f.readAll();
    }
    // Three states by two directions give six runs. The sealed bytes are written back before each,
    // so no run inherits the result of another.
    for (FileState state : {FileState::WorkWritten, FileState::WorkFlushed, FileState::Swapped}) {
        for (bool sealing : {false, true}) {
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(sealedBytes);
            }
            // A sealing run needs a plain file to start from. This unsealing happens before the
            // stop is set, so it runs to its end.
            if (sealing) {
                CDiaryStore s;
                ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
                ASSERT_EQ(UnsealDataFile(s, progress), BulkResult::Done);
            }
            {
                // Declared before the store, so the stop is still in place while the store is
                // destroyed, as if the program had ended there.
                StopAtState stop(state);
                CDiaryStore s;
                ASSERT_EQ(OpenWith(s, kPassphrase), CDiaryStore::Opened);
                QString code;
                if (sealing)
                    static_cast<void>(SealDataFile(s, kPassphrase, &code, progress));
                else
                    static_cast<void>(UnsealDataFile(s, progress));
            }
            CDiaryStore after;
            ASSERT_EQ(OpenWith(after, kPassphrase), CDiaryStore::Opened) << int(state) << sealing;
            EXPECT_TRUE(after.Verify());
            EXPECT_EQ(Snapshot(after), before) << int(state) << sealing;
            // Only Swapped means the new file is in place. Sealing then leaves a sealed file and
            // unsealing a plain one; at the two earlier states it is the other way round, since
            // the old file is still there.
            EXPECT_EQ(after.IsSealed(), sealing == (state == FileState::Swapped)) << int(state) << sealing;
        }
    }
}

// Compaction keeps the form, copies are sealed, text export asks first, a walk as the search does
// it reads the bodies.
TEST_F(SealedFixture, WholeFileOperationsCarryTheSealedForm)
{
    // Leaves records for compaction to drop; without this the size check below could fail.
    ASSERT_TRUE(store.DeleteEntry(kControl, true, true));
    const QStringList afterDelete = Snapshot(store);
    const qint64 sizeBefore = QFileInfo(path).size();
    ASSERT_EQ(Compact(store, progress), BulkResult::Done);
    EXPECT_TRUE(store.IsSealed());
    EXPECT_TRUE(store.Verify());
    EXPECT_LT(QFileInfo(path).size(), sizeBefore);
    EXPECT_EQ(Snapshot(store), afterDelete);

    const QString copyDir = testenv::NewDir(QStringLiteral("sealed-copy"));
    ASSERT_TRUE(CopyDataFile(store, copyDir, progress));
    const QString copy = copyDir + QStringLiteral("/Marlune42.dat");
    EXPECT_TRUE(store.FileIsSealed(copy));
    {
        CDiaryStore c;
        c.SetPath(copy);
        // The copy needs the passphrase itself: the keys held by `store` do not carry over to
        // another store.
        EXPECT_EQ(c.Open(true), CDiaryStore::Locked);
        c.SetPassphrase(kPassphrase);
        ASSERT_EQ(c.Open(true), CDiaryStore::Opened);
        EXPECT_EQ(Snapshot(c), afterDelete);
    }

    const QString exportDir = testenv::NewDir(QStringLiteral("sealed-export"));
    ui.questions.clear();
    ui.answers = {false};
    EXPECT_EQ(ExportText(store, exportDir, ExportOptions{}, progress), BulkResult::Cancelled);
    // Exactly one question is asked, and after a refusal the folder must still be empty.
    EXPECT_EQ(ui.questions, QList<int>{Str::ExportNotEncrypted});
    EXPECT_TRUE(QDir(exportDir).isEmpty());
    ui.answers = {true};
    EXPECT_EQ(ExportText(store, exportDir, ExportOptions{}, progress), BulkResult::Done);
    EXPECT_FALSE(QDir(exportDir).isEmpty());

    // Reading and inflating are separate steps here: the session hands out the stored bytes, and
    // the inflater works on those bytes alone.
    CDiaryStore::CReadSession session(store);
    const CDiaryStore::CBodyInflater inflater(store);
    int bodies = 0;
    for (const WalkedRecord& r : session.Records({RecordKind::PlainBody})) {
        QByteArray stored, body;
        ASSERT_TRUE(session.ReadStoredBody(r.id, &stored));
        ASSERT_TRUE(inflater.Inflate(stored, &body));
        ++bodies;
    }
    // The entry of kControl is gone, but those of kDay and kMonth remain, so at least two plain
    // bodies must turn up.
    EXPECT_GE(bodies, 2);
}

// Answers passphrase questions from a list.
struct PassphraseUi : RecordingUi {
    std::optional<QString> AskPassphrase(int id, const QStringList&) override
    {
        // Noted before an answer is looked for, so a cancelled question counts as well.
        asked.append(id);
        // An empty list stands for the user cancelling.
        if (passphrases.isEmpty())
            return std::nullopt;
        return passphrases.takeFirst();
    }
    QStringList passphrases;
    QList<int> asked;
};

TEST_F(SealedFixture, MergeFromASealedFileAsksItsPassphrase)
{
    store.Close();
    for (bool cancel : {true, false}) {
        PassphraseUi targetUi;
        CDiaryStore target(&targetUi);
        const QString targetPath =
            testenv::NewDir(QStringLiteral("merge-target")) + QStringLiteral("/Marlune42.dat");
        target.SetPath(targetPath);
        ASSERT_TRUE(target.Create(targetPath));
        ASSERT_EQ(target.Open(), CDiaryStore::Opened);
        targetUi.answers = {true};
        // The wrong passphrase comes first, so this run has to report it, ask again and then
        // succeed: two questions. When cancelling, the list stays empty and one question ends the
        // merge.
        if (!cancel)
            targetUi.passphrases = {kOtherPassphrase, kPassphrase};
        // The source is given as the folder that holds the sealed file, not as the file.
        EXPECT_EQ(MergeDataFile(target, dir, MergeOptions{}, progress), !cancel);
        EXPECT_EQ(targetUi.asked.size(), cancel ? 1 : 2) << cancel;
        EXPECT_EQ(targetUi.messages.contains(Str::WrongPassphrase), !cancel);
        EXPECT_EQ(HeadReadable(target), !cancel);
        // Merging from a sealed file brings in its entries but does not seal the target.
        EXPECT_FALSE(target.IsSealed());
    }
}
} // namespace
