// Taking in the data files of older versions. The older layouts are written here by a small writer
// of their own, record by record.
#include "store/CDibImage.h"
#include "store/Codepage932.h"
#include "tests/fileops/FileOpsTestUtil.h"

#include <QBuffer>
#include <QImage>

namespace
{
// Builds data files in the layouts of four older families, has the store take them in, and reads
// the result back through the ordinary store calls. OlderWriter puts records in the older layouts
// into a container made by the current store, under the name that belongs to an index in the data
// file's folder. The index tells the take-in which layout to read, so it must match the family
// written. The writer holds its file open, which is why the tests keep it in a block that ends
// before the take-in starts.
const DiaryDate kDay{2024, 3, 15};
// A and B keep text in code page 932, C and D in UTF-16. A alone has a palette index for the title
// colour, and D alone shares the store's own encoders for bodies and attachments.
enum class Family { A, B, C, D };

// Writes records in the layout of one older family into a data file container.
class OlderWriter
{
public:
    OlderWriter(const QString& path, Family family) : m_family(family)
    {
        // Only the records are old: the container itself is created in today's format. EXPECT is
        // used since gtest's fatal assertions cannot stand in a constructor.
        EXPECT_TRUE(m_store.Create(path));
        m_store.SetPath(path);
        EXPECT_EQ(m_store.Open(), CDiaryStore::Opened);
    }
    bool Ansi() const { return m_family == Family::A || m_family == Family::B; }

    // Family A stores paletteOrRed as an index at byte 64; the others take any nonzero value as a
    // red title colour. A value of 1 therefore means red in every family, as index 1 stands for
    // 0x0000FF. A compact head is one unit with the title at byte 24, always in code page 932, so
    // it suits only A and B and leaves the title 40 bytes before byte 64.
    void Head(DiaryDate d, const QString& title, const QString& weather, uint8_t paletteOrRed,
              bool compact = false)
    {
        QByteArray r = Record(rec::EntryHead, d, compact ? 1 : 2);
        auto* h = P(r);
        if (compact) {
            Put(h + 24, ToCp932(title));
        } else if (Ansi()) {
            Put(h + rec::kUnit, ToCp932(title));
        } else {
            rec::PutUtf16Field(h + rec::kUnit, title, 64);
        }
        if (Ansi())
            Put(h + 65, ToCp932(weather));
        else
            rec::PutUtf16Field(h + 65, weather, 10);
        if (m_family == Family::A)
            h[64] = paletteOrRed;
        else
            rec::Put32(h, 88, paletteOrRed ? 0x0000FF : 0);
        Write(r);
    }
    // Except in family D the byte count goes to offset 24 and the text, with its terminator, to
    // offset 44. The text "orphan" takes 7 bytes in family B and would take 14 in C.
    void Body(DiaryDate d, const QString& text)
    {
        QByteArray r;
        if (m_family == Family::D) {
            ASSERT_EQ(rec::EncodeBody(rec::PlainBody, d, rec::Utf16WithNul(text), &r), rec::Built::Ok);
        } else {
            const QByteArray raw = Ansi() ? ToCp932(text) + '\0' : rec::Utf16WithNul(text);
            r = Record(rec::PlainBody, d, rec::plain::UnitsFor(uint64_t(raw.size())));
            rec::Put32(P(r), 24, uint32_t(raw.size()));
            std::memcpy(P(r) + 44, raw.constData(), size_t(raw.size()));
        }
        Write(r);
    }
    // The offsets leave fixed room that callers must respect: in A and B the text has 40 bytes up
    // to the face at 64, and the face 36 up to the font height at 100. C and D put the text into
    // the third unit instead.
    void Sticky(DiaryDate d, const QString& text, const QString& face)
    {
        QByteArray r = Record(rec::StickyNote, d, Ansi() ? 2 : 3);
        if (Ansi()) {
            Put(P(r) + 24, ToCp932(text));
            Put(P(r) + 64, ToCp932(face));
        } else {
            rec::PutUtf16Field(P(r) + 64, face, 16);
            rec::PutUtf16Field(P(r) + 256, text, 64);
        }
        rec::Put32(P(r), 100, 18); // font height
        Write(r);
    }
    void Attachment(DiaryDate d, uint32_t number, const QString& name, const QByteArray& bytes)
    {
        QByteArray r;
        if (Ansi()) {
            // Three units come before the data, one for the head and two for the name, and the
            // data is rounded up to whole units: 4 bytes give 3 / 128 + 4 = 4 units, 423 bytes
            // give 422 / 128 + 4 = 7.
            r = Record(rec::Attachment, d, uint32_t((bytes.size() - 1) / 128 + 4));
            rec::Put32(P(r), 24, number);
            rec::Put32(P(r), 32, uint32_t(bytes.size()));
            Put(P(r) + 128, ToCp932(name));
            std::memcpy(P(r) + 384, bytes.constData(), size_t(bytes.size()));
        } else if (m_family == Family::C) {
            r = RawAttachmentRecord(d, number, name, bytes);
        } else {
            AttachmentInfo f;
            f.name = name;
            f.number = int(number);
            rec::PackAttachment(d, f, bytes, &r);
        }
        Write(r);
    }
    void Password(const QString& pw) { m_store.SetPassword(pw); }
    void Close() { m_store.Close(); }

private:
    static uint8_t* P(QByteArray& r) { return reinterpret_cast<uint8_t*>(r.data()); }
    static void Put(uint8_t* p, const QByteArray& bytes)
    {
        // Copies no terminator: a text ends at the zero bytes Record filled in, so it has to be
        // shorter than its field.
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    }
    static QByteArray Record(uint8_t type, DiaryDate d, uint32_t units)
    {
        QByteArray r(qsizetype(units) * rec::kUnit, '\0');
        RecordHead h{type, 0, int16_t(d.year), uint8_t(d.month), uint8_t(d.day), units};
        h.EncodeInto(P(r));
        return r;
    }
    void Write(QByteArray& r) { ASSERT_TRUE(bulk::WriteRecord(m_store, r)); }

    Family m_family;
    CDiaryStore m_store;
};

struct OlderTest : StoreFixture {
    QString Older(int index) const { return dir + QLatin1Char('/') + OlderDataFileName(index); }
    OlderFileOptions Options()
    {
        OlderFileOptions o;
        // Counts the calls instead of drawing anything, so the sample photo need not be a
        // decodable picture. The callback refers to the fixture, so the options must not outlive
        // it.
        o.makeThumbnail = [this](CDiaryStore&, Unit) { ++thumbnails; };
        return o;
    }
    int thumbnails = 0;
    CNoProgress none;
};

struct FamilyCase {
    const char* name;
    int index;
    Family family;
};

class OlderFamilies : public OlderTest, public ::testing::WithParamInterface<FamilyCase>
{
};

TEST_P(OlderFamilies, ComeOverConvertedAndCompressed)
{
    const QByteArray photo = QByteArray("\xff\xd8\xff\xe0 not really a jpeg ") + QByteArray(400, 'j');
    {
        OlderWriter w(Older(GetParam().index), GetParam().family);
        w.Head(kDay, QStringLiteral("日記"), QStringLiteral("晴れ"), 1);
        w.Body(kDay, QStringLiteral("本文です。\r\n二行目"));
        w.Sticky(kDay, QStringLiteral("付箋の文"), QStringLiteral("ＭＳ ゴシック"));
        w.Attachment(kDay, 1, QStringLiteral("写真.jpg"), photo);
        w.Attachment(kDay, 2, QStringLiteral("memo.txt"), "memo");
    }
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 1, 1}, QStringLiteral("ours"), QStringLiteral("kept"))));

    ASSERT_TRUE(MigrateOlderDataFile(store, GetParam().index, Options(), none));
    ASSERT_TRUE(store.IsOpen());
    QString title, weather;
    EntryColours colours;
    ASSERT_TRUE(store.ReadEntryHead(kDay, &title, &weather, &colours));
    EXPECT_EQ(title, QStringLiteral("日記"));
    EXPECT_EQ(weather, QStringLiteral("晴れ"));
    EXPECT_EQ(colours.titleColour, 0x0000FFu);
    EXPECT_TRUE(colours.coloursSet);
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("本文です。\r\n二行目"));
    const auto raw = store.ReadPlainBody(kDay);
    ASSERT_TRUE(raw);
    // The body comes back as UTF-16 with its terminator whatever the family: 10 characters and the
    // terminator make (10 + 1) * 2 = 22 bytes, where A and B were written with 19 in code page
    // 932.
    EXPECT_EQ(raw->size(), (QStringLiteral("本文です。\r\n二行目").size() + 1) * 2);
    const std::vector<StickyNote> notes = store.ReadStickyNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().text, QStringLiteral("付箋の文"));
    EXPECT_EQ(notes.front().face, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(Attachments(store, kDay),
              (QList<AttachmentSeen>{{1, QStringLiteral("写真.jpg"), photo, true},
                                     {2, QStringLiteral("memo.txt"), "memo", true}}));
    EXPECT_EQ(thumbnails, 1) << "a thumbnail for the picture only";
    EXPECT_EQ(Title(store, {2024, 1, 1}), QStringLiteral("ours"));
    EXPECT_FALSE(QFileInfo::exists(Older(GetParam().index)));
    QString backup = Older(GetParam().index);
    backup.replace(QStringLiteral(".dat"), QStringLiteral(".backup"));
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_TRUE(ui.messages.contains(223));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Marlune42.mtemp")));
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderFamilies,
                         ::testing::Values(FamilyCase{"A_Marlune21", 5, Family::A},
                                           FamilyCase{"B_Marlune22", 6, Family::B},
                                           FamilyCase{"C_Marlune30", 8, Family::C},
                                           FamilyCase{"D_Marlune40", 10, Family::D}),
                         [](const auto& info) { return std::string(info.param.name); });

class MigratedPictures : public OlderTest, public ::testing::WithParamInterface<FamilyCase>
{
};

TEST_P(MigratedPictures, GetThumbnailsFromThePictureHolder)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    {
        OlderWriter w(Older(GetParam().index), GetParam().family);
        w.Head(kDay, QStringLiteral("t"), QString(), 0);
        w.Attachment(kDay, 1, QStringLiteral("写真.jpg"), jpeg);
        w.Attachment(kDay, 2, QStringLiteral("memo.txt"), "memo");
    }
    // With no makeThumbnail in the options the thumbnails are really drawn and stored, which the
    // counting tests above leave out.
    ASSERT_TRUE(MigrateOlderDataFile(store, GetParam().index, OlderFileOptions{}, none));
    const Unit thumbnail = StoreInternals::Thumbnail(store, kDay, 1);
    ASSERT_NE(thumbnail, 0u);
    QByteArray bmp;
    ASSERT_TRUE(store.ReadThumbnailData(RecordId{thumbnail}, &bmp));
    const QImage small = QImage::fromData(bmp, "BMP");
    EXPECT_EQ(small.size(), CDibImage::ThumbnailSize());
    // JPEG and scaling can shift colours slightly, so only the upper four bits of each channel
    // count: 20, 120 and 200 are compared as 0x10, 0x70 and 0xC0. The mask also drops the alpha
    // byte.
    EXPECT_EQ(small.pixel(small.width() / 2, small.height() / 2) & 0xF0F0F0u, qRgb(20, 120, 200) & 0xF0F0F0u);
    EXPECT_EQ(StoreInternals::Thumbnail(store, kDay, 2), 0u) << "no thumbnail for a file that is no picture";
}

INSTANTIATE_TEST_SUITE_P(Cases, MigratedPictures,
                         ::testing::Values(FamilyCase{"B_Marlune23", 7, Family::B},
                                           FamilyCase{"C_Marlune30", 8, Family::C},
                                           FamilyCase{"D_Marlune31", 9, Family::D}),
                         [](const auto& info) { return std::string(info.param.name); });

// Colours have red in the lowest byte, so 0x0000FF is red and 0xFF0000 blue. set tells whether the
// title colour counts as chosen; index 0 gives black and leaves it false.
struct PaletteCase {
    uint8_t index;
    uint32_t colour;
    bool set;
};

class FamilyAPalette : public OlderTest, public ::testing::WithParamInterface<PaletteCase>
{
};

TEST_P(FamilyAPalette, GivesTheTitleColour)
{
    {
        OlderWriter w(Older(4), Family::A);
        w.Head(kDay, QStringLiteral("t"), QString(), GetParam().index);
        w.Head({2024, 3, 16}, QStringLiteral("コンパクト題名"), QString(), 0, true);
    }
    ASSERT_EQ(TakeInOlderFile(4, Older(4), store, true, Options(), none), BulkResult::Done);
    EntryColours c;
    ASSERT_TRUE(store.ReadEntryHead(kDay, nullptr, nullptr, &c));
    EXPECT_EQ(c.titleColour, GetParam().colour);
    EXPECT_EQ(c.coloursSet, GetParam().set);
    // The head as written carries a title colour only, so the background stays unset and reads as
    // white.
    EXPECT_FALSE(c.backgroundSet);
    EXPECT_EQ(c.backgroundColour, 0xFFFFFFu);
    EXPECT_EQ(Title(store, {2024, 3, 16}), QStringLiteral("コンパクト題名"));
    EXPECT_TRUE(QFileInfo::exists(Older(4))) << "converter mode renames nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, FamilyAPalette,
                         ::testing::Values(PaletteCase{0, 0x000000, false}, PaletteCase{1, 0x0000FF, true},
                                           PaletteCase{2, 0xFF0000, true}, PaletteCase{9, 0x000080, true},
                                           PaletteCase{15, 0xFFFFFF, true}, PaletteCase{16, 0xFFFFFF, true}));

TEST_F(OlderTest, ABodyWithoutItsHeadIsRefusedAndNothingChanges)
{
    {
        OlderWriter w(Older(6), Family::B);
        w.Body(kDay, QStringLiteral("orphan"));
    }
    // Closed so that the checksum covers the finished file and the migration starts from a closed
    // store, which must end in the same bytes.
    store.Close();
    const QByteArray before = Checksum(path);
    EXPECT_FALSE(MigrateOlderDataFile(store, 6, Options(), none));
    EXPECT_EQ(ui.messages.last(), 142);
    EXPECT_EQ(Checksum(path), before);
    EXPECT_TRUE(QFileInfo::exists(Older(6)));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/Marlune42.mtemp")));
}

TEST_F(OlderTest, APasswordOfTheOlderFileIsAskedAndCarriedOver)
{
    {
        OlderWriter w(Older(7), Family::B);
        w.Head(kDay, QStringLiteral("t"), QString(), 0);
        w.Password(QStringLiteral("old"));
    }
    FixedPassword prompt({QStringLiteral("old")});
    OlderFileOptions o = Options();
    o.password = &prompt;
    ASSERT_TRUE(MigrateOlderDataFile(store, 7, o, none));
    EXPECT_EQ(ui.messages.first(), 204);
    EXPECT_EQ(store.GetPassword(), QStringLiteral("old"));
}

class OlderCrash : public OlderTest, public ::testing::WithParamInterface<FileState>
{
};

TEST_P(OlderCrash, LeavesTheOldOrTheMigratedFile)
{
    {
        OlderWriter w(Older(10), Family::D);
        w.Head(kDay, QStringLiteral("older"), QString(), 0);
    }
    store.Close();
    const QByteArray old = Checksum(path);
    {
        StopAtState stop(GetParam());
        static_cast<void>(MigrateOlderDataFile(store, 10, Options(), none)); // cut off on purpose
    }
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.Verify());
    const bool migrated = Title(store, kDay) == QStringLiteral("older");
    // Only the swap makes the migrated entry visible; a stop at either earlier state leaves the
    // data file with its old bytes.
    EXPECT_EQ(migrated, GetParam() == FileState::Swapped);
    if (!migrated) {
        store.Close();
        EXPECT_EQ(Checksum(path), old);
    }
    EXPECT_TRUE(QFileInfo::exists(Older(10))) << "the older file keeps its name until after the swap";
}

INSTANTIATE_TEST_SUITE_P(States, OlderCrash,
                         ::testing::Values(FileState::WorkWritten, FileState::WorkFlushed,
                                           FileState::Swapped),
                         [](const auto& info) { return std::string(StateName(info.param)); });
} // namespace
