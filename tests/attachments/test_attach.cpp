// Attaching files: limits, compression, record sizes, bad sources, and the operations that change,
// copy, delete or read attachments.
#include "store/internal/StoreAccess.h"
#include "tests/attachments/AttachmentTestUtil.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace
{

// Drives a store through its attach, rename, renumber, turn, copy, load and delete calls and
// checks the outcome through the record lookups of StoreInternals, the unit total and the messages
// collected in ui. Tables of cases feed the parameterised tests, and each case runs on a fixture
// of its own. The tests of interrupted writes share one order: arm FailWritesAfter, run the
// command, disarm it with -1, Reopen, Verify, and only then look at the records, so that they
// judge what reached the file and not what was still in memory.
struct SizeCase {
    qint64 size;
    int message; // 0 = stored
};

class AttachSizes : public AttachFixture, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(AttachSizes, AreAcceptedBelowTwentyMillionBytes)
{
    const SizeCase c = GetParam();
    QFile f(files + QStringLiteral("/big.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Resizing gives a file of the wanted length filled with zeros, without having to build twenty
    // million bytes in memory.
    ASSERT_TRUE(f.resize(c.size));
    f.close();
    const uint64_t total = store.TotalUnits();
    EXPECT_EQ(store.Attach(f.fileName(), day, 1, nullptr, true), c.message == 0);
    if (c.message) {
        EXPECT_EQ(ui.messages, QList<int>{c.message});
        // A refused file must not have made the store grow, not even by units that are free again.
        EXPECT_EQ(store.TotalUnits(), total);
        EXPECT_EQ(StoreInternals::Attachment(store, day, 0), 0u);
    } else {
        EXPECT_TRUE(ui.messages.isEmpty());
        // The name big.bin is not an archive's, so the data goes in compressed; fileSize must
        // still be the length of the source and not that of the stream.
        EXPECT_EQ(Info(day, 1).fileSize, uint32_t(c.size));
    }
}

// The limit itself is already too much: 19,999,999 bytes are stored, 20,000,000 are refused. An
// empty file has its own message.
INSTANTIATE_TEST_SUITE_P(Limits, AttachSizes,
                         ::testing::Values(SizeCase{19'999'999, 0}, SizeCase{20'000'000, Str::AttachTooLarge},
                                           SizeCase{0, Str::AttachEmpty}));

struct NameCase {
    const char* name;
    bool compressed;
};

class StoredForm : public AttachFixture, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(StoredForm, ArchivesGoInAsTheyAreEverythingElseCompressed)
{
    const QByteArray bytes = QByteArray(3000, 'a');
    ASSERT_TRUE(store.Attach(File(QString::fromLatin1(GetParam().name), bytes), day, 1, nullptr, false));
    Unit u = 0;
    const AttachmentInfo f = Info(day, 1, &u);
    EXPECT_EQ(f.compressed != 0, GetParam().compressed);
    // A storedSize of 0 marks data that went in as it was; the length then comes from the file
    // size. For the 3000 bytes here that is 5 units for head and name plus 24 for the data, 29 in
    // all.
    EXPECT_EQ(f.storedSize == 0, !GetParam().compressed);
    EXPECT_EQ(Length(u), rec::att::UnitsFor(GetParam().compressed ? f.storedSize : bytes.size()));
    EXPECT_EQ(Data(day, 1), bytes);
}

// The capital ZIP shows that case does not matter, and notes.zip.txt that only the last extension
// counts. A JPEG is compressed like any other file although its content is already packed.
INSTANTIATE_TEST_SUITE_P(Names, StoredForm,
                         ::testing::Values(NameCase{"archive.ZIP", false}, NameCase{"old.lzh", false},
                                           NameCase{"photo.jpg", true}, NameCase{"notes.zip.txt", true}));

struct UnitCase {
    int bytes;
    uint32_t units;
};

class AttachmentUnits : public AttachFixture, public ::testing::WithParamInterface<UnitCase>
{
};

// A unit holds 128 bytes and the last data unit may be partly filled, so the length is 5 plus the
// data size divided by 128, rounded up. 128 bytes need 5 + 1 = 6 units, and one byte more needs 5
// + 2 = 7. The .zip name keeps the data uncompressed; otherwise the repeated letter would shrink
// and the sizes in the table would not apply.
TEST_P(AttachmentUnits, OneHeadFourNameUnitsAndTheData)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("data.zip"), QByteArray(GetParam().bytes, 'z')), day, 1,
                             nullptr, false));
    Unit u = 0;
    Info(day, 1, &u);
    EXPECT_EQ(Length(u), GetParam().units);
    EXPECT_EQ(rec::att::UnitsFor(uint64_t(GetParam().bytes)), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Table, AttachmentUnits,
                         ::testing::Values(UnitCase{1, 6}, UnitCase{128, 6}, UnitCase{129, 7},
                                           UnitCase{256, 7}, UnitCase{257, 8}));

struct BadSource {
    const char* what;
    // Makes the source inside `folder` when the test runs, since the fixture's folder does not
    // exist yet when the table is built, and returns the path to attach.
    std::function<QString(const QString& folder)> make;
    int message;
};

class BadSources : public AttachFixture, public ::testing::WithParamInterface<BadSource>
{
};

TEST_P(BadSources, GiveTheirMessageAndStoreNothing)
{
    const QString source = GetParam().make(files);
    const uint64_t total = store.TotalUnits();
    EXPECT_FALSE(store.Attach(source, day, 1, nullptr, true));
    EXPECT_EQ(ui.messages, QList<int>{GetParam().message});
    EXPECT_EQ(store.TotalUnits(), total);
    EXPECT_EQ(StoreInternals::Attachment(store, day, 0), 0u);
    // A source may fail after a temporary file was made for it, so the program's temporary folder
    // has to be empty again as well.
    EXPECT_TRUE(TempFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadSources,
    ::testing::Values(BadSource{"missing",
                                [](const QString& d) { return d + QStringLiteral("/missing.txt"); },
                                Str::SourceUnreadable},
                      BadSource{"dangling link",
                                [](const QString& d) {
                                    const QString link = d + QStringLiteral("/link.txt");
                                    // The target is never created: the link itself exists as a
                                    // directory entry, but there is nothing behind it to read, so
                                    // it counts as unreadable and not as something other than a
                                    // file.
                                    QFile::link(d + QStringLiteral("/nowhere"), link);
                                    return link;
                                },
                                Str::SourceUnreadable},
                      BadSource{"folder",
                                [](const QString& d) {
                                    QDir(d).mkdir(QStringLiteral("sub"));
                                    return d + QStringLiteral("/sub");
                                },
                                Str::NotAFile},
                      BadSource{"pipe",
                                [](const QString& d) {
                                    // An ordinary blocking open of a pipe for reading waits until
                                    // someone writes to it. The kind of source therefore has to be
                                    // found out before it is opened, or this case would hang
                                    // instead of failing.
                                    const QString fifo = d + QStringLiteral("/pipe");
                                    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
                                    return fifo;
                                },
                                Str::NotAFile},
                      BadSource{"empty",
                                [](const QString& d) { return WriteFile(d + QStringLiteral("/e.txt"), {}); },
                                Str::AttachEmpty},
                      BadSource{"webp that is not one",
                                [](const QString& d) {
                                    // The RIFF and WEBP marks are in their places, so the file
                                    // passes for a WebP by its first bytes and by its name; it is
                                    // the decoding that has to fail.
                                    return WriteFile(d + QStringLiteral("/x.webp"), "RIFF....WEBPnope");
                                },
                                Str::PictureLoadFailed}),
    [](const auto& info) {
        // Test names in GoogleTest may hold only letters, digits and underscores, so the spaces of
        // the description are replaced.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(AttachFixture, DeletingFreesTheThumbnailAndKeepsTheOtherNumbers)
{
    const QString png = WritePicture(files + QStringLiteral("/p.png"), Picture(200, 100), "png");
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(store.Attach(png, day, n, nullptr, true));
    // Looked up before the deletion, because afterwards the thumbnail can no longer be found by
    // its number and its unit could not be checked for having become free.
    const Unit thumb2 = StoreInternals::Thumbnail(store, day, 2);
    ASSERT_NE(thumb2, 0u);
    ASSERT_TRUE(store.DeleteAttachment(day, 2));
    EXPECT_EQ(StoreInternals::Attachment(store, day, 2), 0u);
    EXPECT_EQ(StoreInternals::Thumbnail(store, day, 2), 0u);
    EXPECT_EQ(RecordFileOf(store).ReadHeadAt(thumb2).type, rec::Free);
    for (int n : {1, 3}) {
        EXPECT_NE(StoreInternals::Attachment(store, day, n), 0u) << n;
        EXPECT_NE(StoreInternals::Thumbnail(store, day, n), 0u) << n;
    }
    // The gap at 2 stays open: two attachments are left, numbered 1 and 3, so the highest number
    // is not the count. Code that takes the count plus one as the next number would hit the
    // existing 3.
    EXPECT_EQ(store.CountAttachments(day), 2);
    EXPECT_EQ(store.HighestAttachmentNumber(day), 3);
    // Deleting a number that is not there reports failure instead of passing as done.
    EXPECT_FALSE(store.DeleteAttachment(day, 2));
    Reopen();
    EXPECT_TRUE(store.Verify());
    EXPECT_EQ(store.CountAttachments(day), 2);
}

TEST_F(AttachFixture, RenameRenumberAndRotateChangeTheRecordInPlace)
{
    const QString png = WritePicture(files + QStringLiteral("/wide.png"), Picture(400, 100), "png");
    ASSERT_TRUE(store.Attach(png, day, 1, nullptr, true));
    Unit u = 0;
    // The unit is kept to show later that the record found under the new number is the same one
    // and not a copy written elsewhere.
    Info(day, 1, &u);
    const uint64_t total = store.TotalUnits();

    ASSERT_TRUE(store.RenameAttachment(day, 1, QStringLiteral("横長.png")));
    EXPECT_EQ(Info(day, 1).name, QStringLiteral("横長.png"));
    EXPECT_TRUE(store.HasAttachmentNamed(day, QStringLiteral("横長.png")));
    // Names are compared with case, so .PNG is a different name from .png.
    EXPECT_FALSE(store.HasAttachmentNamed(day, QStringLiteral("横長.PNG")));
    AttachmentInfo thumb;
    ASSERT_NE(StoreInternals::Thumbnail(store, day, 1, &thumb), 0u);
    EXPECT_EQ(thumb.name, QStringLiteral("wide.png")); // the thumbnail keeps the old name

    // The picture's record and its thumbnail carry the number separately. Both have to be changed,
    // or the thumbnail would stay behind under 1 and not be found for 7.
    ASSERT_TRUE(StoreInternals::SetAttachmentNumber(store, u, 7));
    ASSERT_TRUE(store.SetThumbnailNumber(day, 1, 7));
    EXPECT_EQ(StoreInternals::Attachment(store, day, 1), 0u);
    EXPECT_EQ(StoreInternals::Attachment(store, day, 7), u);
    EXPECT_NE(StoreInternals::Thumbnail(store, day, 7), 0u);

    ASSERT_TRUE(store.SetAttachmentRotation(day, 7, 3));
    EXPECT_EQ(Info(day, 7).rotation, 3);
    // Rotation counts quarter turns from 0 to 3. A 4 is refused and not wrapped round to 0, and
    // the 3 set before is still there after reopening.
    EXPECT_FALSE(store.SetAttachmentRotation(day, 7, 4));
    // Together with the unchanged unit this shows that the name, the number and the rotation were
    // overwritten where they stood, without a new record at the end of the file.
    EXPECT_EQ(store.TotalUnits(), total);
    Reopen();
    EXPECT_EQ(Info(day, 7).name, QStringLiteral("横長.png"));
    EXPECT_EQ(Info(day, 7).rotation, 3);
    EXPECT_EQ(Data(day, 7).size(), QFileInfo(png).size());
}

TEST_F(AttachFixture, RenumberingRefusesToGiveANumberTwice)
{
    for (int n = 1; n <= 2; ++n)
        ASSERT_TRUE(store.Attach(File(QStringLiteral("%1.txt").arg(n), "x"), day, n, nullptr, true));
    // Number 2 is taken and is not itself given another number in this call, so the whole request
    // is refused and both files keep their places.
    EXPECT_FALSE(store.RenumberAttachments(day, {{1, 2}}));
    EXPECT_EQ(Info(day, 1).name, QStringLiteral("1.txt"));
    EXPECT_EQ(Info(day, 2).name, QStringLiteral("2.txt"));
    // The pairs are judged as one set: each number is given up in the same call that hands it out
    // again, so a swap is allowed although either pair alone would collide.
    ASSERT_TRUE(store.RenumberAttachments(day, {{1, 2}, {2, 1}}));
    EXPECT_EQ(Info(day, 1).name, QStringLiteral("2.txt"));
    EXPECT_EQ(Info(day, 2).name, QStringLiteral("1.txt"));
}

TEST_F(AttachFixture, RenameKeepsToTheNameRules)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("a.txt"), "a"), day, 1, nullptr, true));
    // The cases pin the length limit from both sides: 101 characters are too many here, and the
    // 100 at the end of the test are accepted. The other names break the rule on characters, with
    // both kinds of slash and the question mark, or are the parent folder's name.
    const struct {
        QString name;
        int message;
    } cases[] = {{QString(), Str::EnterFileName},
                 {QString(101, QLatin1Char('x')), Str::AttachNameTooLong},
                 {QStringLiteral("a/b.txt"), Str::BadFileName},
                 {QStringLiteral("a\\b.txt"), Str::BadFileName},
                 {QStringLiteral("what?.txt"), Str::BadFileName},
                 {QStringLiteral(".."), Str::BadFileName}};
    for (const auto& c : cases) {
        // The list collects messages across calls, so it is emptied for each case to show that
        // exactly one message came from this name.
        ui.messages.clear();
        EXPECT_FALSE(store.RenameAttachment(day, 1, c.name)) << c.name.toStdString();
        EXPECT_EQ(ui.messages, QList<int>{c.message}) << c.name.toStdString();
    }
    EXPECT_EQ(Info(day, 1).name, QStringLiteral("a.txt"));
    EXPECT_TRUE(store.RenameAttachment(day, 1, QString(100, QLatin1Char('y'))));
}

TEST_F(AttachFixture, TurningRebuildsTheThumbnailUpright)
{
    const QString png = WritePicture(files + QStringLiteral("/wide.png"), Picture(400, 100), "png");
    ASSERT_TRUE(store.Attach(png, day, 1, nullptr, true));
    // The picture's extent inside the white thumbnail.
    auto extent = [&] {
        QByteArray bmp;
        EXPECT_TRUE(store.ReadThumbnailData(RecordId{StoreInternals::Thumbnail(store, day, 1)}, &bmp));
        const QImage t = QImage::fromData(bmp, "BMP");
        EXPECT_EQ(t.size(), QSize(128, 92));
        // The null rectangle grows by each pixel that is not pure white. Picture() gives its
        // smooth images a fixed blue of 128, so no pixel of the source is white, and the white
        // margin is told apart from the picture.
        QRect r;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (t.pixel(x, y) != qRgb(255, 255, 255))
                    r |= QRect(x, y, 1, 1);
        return r.size();
    };
    // The picture is fitted into 128 by 92 with its proportions kept. For 400 x 100 the width
    // decides: 128 / 400 = 0.32, which gives 128 x 32.
    EXPECT_EQ(extent(), QSize(128, 32));
    ASSERT_TRUE(store.TurnAttachment(day, 1, 1));
    EXPECT_EQ(Info(day, 1).rotation, 1);
    // After a quarter turn the picture is 100 x 400 and the height decides: 92 / 400 = 0.23, which
    // gives 23 x 92. A thumbnail that had only its rotation noted would still measure 128 x 32.
    EXPECT_EQ(extent(), QSize(23, 92));
    ASSERT_TRUE(store.TurnAttachment(day, 1, -1));
    EXPECT_EQ(Info(day, 1).rotation, 0);
    EXPECT_EQ(extent(), QSize(128, 32));
}

TEST_F(AttachFixture, CopyingToAnotherDateTakesTheThumbnailAlong)
{
    const QString jpg = WritePicture(files + QStringLiteral("/c.jpg"), Picture(300, 200), "jpeg");
    ASSERT_TRUE(store.Attach(jpg, day, 4, nullptr, false));
    const DiaryDate other{2024, 6, 0}; // a month note
    ASSERT_TRUE(store.CopyAttachment(day, 4, other, 1));
    EXPECT_EQ(Data(other, 1), Data(day, 4));
    EXPECT_EQ(Info(other, 1).name, QStringLiteral("c.jpg"));
    QByteArray a, b;
    ASSERT_TRUE(store.ReadThumbnailData(RecordId{StoreInternals::Thumbnail(store, day, 4)}, &a));
    ASSERT_TRUE(store.ReadThumbnailData(RecordId{StoreInternals::Thumbnail(store, other, 1)}, &b));
    // The two thumbnails must be equal byte for byte, and the source still has its attachment
    // afterwards, so this is a copy and not a move.
    EXPECT_EQ(a, b);
    EXPECT_NE(StoreInternals::Attachment(store, day, 4), 0u);
}

TEST_F(AttachFixture, LoadAttachmentDecodesPictures)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("t.txt"), "text"), day, 1, nullptr, true));
    ASSERT_TRUE(store.Attach(WritePicture(files + QStringLiteral("/p.png"), Picture(64, 32), "png"), day, 2,
                             nullptr, true));
    std::vector<LoadedAttachment> list;
    for (const AttachmentInfo& info : store.ListAttachments(day)) {
        LoadedAttachment f;
        // Loading succeeds for the text file too; that there is nothing to show is told by
        // isPicture and the null picture, not by the result. Callers have to test the pointer
        // before they use it.
        ASSERT_TRUE(store.LoadAttachment(day, info.number, &f));
        list.push_back(std::move(f));
    }
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].isPicture);
    EXPECT_EQ(list[0].picture, nullptr);
    ASSERT_NE(list[1].picture, nullptr);
    EXPECT_EQ(list[1].picture->Size(), QSize(64, 32));
    EXPECT_EQ(list[1].info.name, QStringLiteral("p.png"));
    EXPECT_EQ(list[1].info.number, 2);
    LoadedAttachment none;
    EXPECT_FALSE(store.LoadAttachment(day, 9, &none));

    // Asked to, Attach hands over what it stored, with the picture.
    LoadedAttachment stored;
    ASSERT_TRUE(store.Attach(WritePicture(files + QStringLiteral("/q.jpg"), Picture(80, 60), "jpeg"), day, 3,
                             &stored, true));
    EXPECT_EQ(stored.info.number, 3);
    // The info handed back must already name the record that was written, so the caller can read
    // the data without looking the attachment up again.
    EXPECT_NE(stored.info.record.value, 0u);
    ASSERT_NE(stored.picture, nullptr);
    EXPECT_EQ(stored.picture->Size(), QSize(80, 60));
}

// Preparing reads and converts the source without touching the data file; storing it later gives
// the same record as attaching the file at once.
TEST_F(AttachFixture, PreparedSourceIsStoredAsTheFileWouldBe)
{
    const QString png = WritePicture(files + QStringLiteral("/p.png"), Picture(64, 32), "png");
    const uint64_t total = store.TotalUnits();
    const std::optional<PreparedAttachment> source = store.PrepareAttachmentSource(png, true);
    ASSERT_TRUE(source);
    // Nothing may be reserved in the store yet, because a prepared source may still be dropped
    // without being attached.
    EXPECT_EQ(store.TotalUnits(), total);
    EXPECT_EQ(source->info.name, QStringLiteral("p.png"));
    EXPECT_TRUE(source->picture);
    EXPECT_EQ(source->bytes.size(), QFileInfo(png).size());
    ASSERT_TRUE(store.Attach(*source, day, 1));
    // The same file is attached directly under number 2, as the standard that the prepared one is
    // compared with, in its data and its time.
    ASSERT_TRUE(store.Attach(png, day, 2, nullptr, true));
    EXPECT_EQ(Data(day, 1), Data(day, 2));
    EXPECT_EQ(Info(day, 1).written, Info(day, 2).written);
    EXPECT_NE(StoreInternals::Thumbnail(store, day, 1), 0u);
    EXPECT_FALSE(store.PrepareAttachmentSource(files, true)); // a folder
    // The list holds this one message only, so the prepared and the direct attach before it passed
    // without any.
    EXPECT_EQ(ui.messages, QList<int>{Str::NotAFile});
}

// Damage that a record can carry: each gives message 122 and no data, and extraction writes nothing.
struct Damage {
    const char* what;
    const char* file; // ".zip" goes in uncompressed
    // Unit 0 is the head, 1 to 4 hold the name, and the data starts at 5.
    int unitInRecord; // the unit of the record that is changed
    std::function<void(uint8_t* unit)> change;
};

class CorruptRecords : public AttachFixture, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(CorruptRecords, Give122AndNothingElse)
{
    QByteArray bytes(5000, '\0');
    // Seven and 251 have no common factor, so the pattern repeats only every 251 bytes. It is
    // regular enough to compress, yet shifted or cut data would not compare equal.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    ASSERT_TRUE(store.Attach(File(QString::fromLatin1(GetParam().file), bytes), day, 1, nullptr, true));
    const Unit u = StoreInternals::Attachment(store, day, 1);
    store.Close();
    // The file is changed while the store is closed, so that the next Open reads the damaged unit
    // and no earlier state of it is in use.
    PatchUnit(path, u + Unit(GetParam().unitInRecord), GetParam().change);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // Verify still passes, because the damage lies within one attachment and not in the structure
    // of the file. It is therefore the reading of the data that has to notice it.
    ASSERT_TRUE(store.Verify());
    QByteArray data("untouched");
    EXPECT_FALSE(store.ReadAttachmentData(RecordId{u}, &data));
    EXPECT_EQ(ui.messages, QList<int>{Str::DecompressFailed});
    ui.messages.clear();
    const QString out = testenv::NewDir(QStringLiteral("out"));
    EXPECT_FALSE(store.ExtractAttachment(day, 1, out, false, false));
    EXPECT_EQ(ui.messages, QList<int>{Str::DecompressFailed});
    EXPECT_TRUE(QDir(out).isEmpty());
}

// The 5000 bytes of c.zip fill 40 data units, or 5120 bytes, so a file size of 1,048,576 points
// far beyond the record. For c.txt the sizes 10 and 6000 lie on either side of the 5000 bytes that
// the stream really gives. The last case overwrites the first 64 bytes of the first data unit, so
// the stream is spoilt from its start.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptRecords,
    ::testing::Values(Damage{"stored_size_beyond_record", "c.txt", 0,
                             [](uint8_t* h) { rec::Put64(h, rec::att::StoredSize, 1u << 20); }},
                      Damage{"file_size_beyond_record", "c.zip", 0,
                             [](uint8_t* h) { rec::Put32(h, rec::att::FileSize, 1u << 20); }},
                      Damage{"stream_longer_than_file_size", "c.txt", 0,
                             [](uint8_t* h) { rec::Put32(h, rec::att::FileSize, 10); }},
                      Damage{"stream_shorter_than_file_size", "c.txt", 0,
                             [](uint8_t* h) { rec::Put32(h, rec::att::FileSize, 6000); }},
                      Damage{"stream_that_does_not_inflate", "c.txt", 5,
                             [](uint8_t* data) { std::memset(data, 0x5A, 64); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AttachFixture, WritesOnADamagedFileFailCleanly)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("a.txt"), "a"), day, 1, nullptr, true));
    store.Close();
    // The header now claims three units more than before, so its total no longer fits the file.
    // Open accepts this and only Verify finds it, which is why the writes below have to refuse by
    // themselves.
    PatchUnit(path, 0,
              [](uint8_t* h) { rec::Put32(h, rec::hdr::Total, rec::Get32(h, rec::hdr::Total) + 3); });
    // Read after the patch and before Open, so that the comparison at the end would also show a
    // change made by opening or closing the file.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_FALSE(store.Verify());
    EXPECT_FALSE(store.Attach(File(QStringLiteral("b.txt"), "b"), day, 2, nullptr, true));
    EXPECT_FALSE(store.RenameAttachment(day, 1, QStringLiteral("x.txt")));
    EXPECT_FALSE(store.SetAttachmentRotation(day, 1, 1));
    EXPECT_FALSE(store.DeleteAttachment(day, 1));
    EXPECT_FALSE(store.CopyAttachment(day, 1, {2024, 1, 1}, 1));
    store.Close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A picture is attached with its thumbnail or not at all: whichever write fails, a true result
// means both records are there, and false leaves no thumbnail behind.
TEST_F(AttachFixture, PictureAttachSucceedsOnlyWithItsThumbnail)
{
    const QString source = WritePicture(files + QStringLiteral("/t.png"), Picture(300, 200), "png");
    bool succeeded = false;
    for (int writes = 0; writes < 24; ++writes) {
        // Lets the given number of writes through and fails from then on; with 0 the very first
        // one fails. Each round thus stops the attach one write later than the round before.
        RecordFileOf(store).File().FailWritesAfter(writes);
        const bool ok = store.Attach(source, day, 1, nullptr, true);
        RecordFileOf(store).File().FailWritesAfter(-1);
        Reopen();
        ASSERT_TRUE(store.Verify()) << writes;
        const bool attachment = StoreInternals::Attachment(store, day, 1) != 0;
        const bool thumbnail = StoreInternals::Thumbnail(store, day, 1) != 0;
        EXPECT_EQ(ok, attachment && thumbnail) << writes;
        // After a failure the attachment alone may be left, but not a thumbnail; both together
        // would mean that the command had succeeded.
        EXPECT_TRUE(ok || !thumbnail) << writes;
        succeeded |= ok;
        if (attachment) {
            // A leftover attachment would occupy number 1 and the next round would not start from
            // the same state.
            ASSERT_TRUE(store.DeleteAttachment(day, 1));
        }
    }
    EXPECT_TRUE(succeeded) << "every attempt failed: the loop stops too early";
}

// A thumbnail that is replaced (after a turn) is written anew before the old one goes: a write that
// stops at any point leaves the picture with a thumbnail.
TEST_F(AttachFixture, InterruptedThumbnailReplacementKeepsAThumbnail)
{
    ASSERT_TRUE(store.Attach(WritePicture(files + QStringLiteral("/w.png"), Picture(400, 100), "png"), day, 1,
                             nullptr, true));
    for (int writes = 0; writes < 20; ++writes) {
        RecordFileOf(store).File().FailWritesAfter(writes);
        // The result is ignored because both outcomes are allowed. The turns add up from round to
        // round, so what is checked is that a readable thumbnail exists and not which way up it
        // is.
        static_cast<void>(store.TurnAttachment(day, 1, 1)); // cut off on purpose
        RecordFileOf(store).File().FailWritesAfter(-1);
        Reopen();
        ASSERT_TRUE(store.Verify()) << writes;
        QByteArray bmp;
        const Unit t = StoreInternals::Thumbnail(store, day, 1);
        ASSERT_NE(t, 0u) << writes;
        EXPECT_TRUE(store.ReadThumbnailData(RecordId{t}, &bmp)) << writes;
        EXPECT_FALSE(QImage::fromData(bmp, "BMP").isNull()) << writes;
        EXPECT_EQ(Data(day, 1).size(), QFileInfo(files + QStringLiteral("/w.png")).size());
    }
}

} // namespace

namespace
{
// Large records are written in pieces; an interruption at any point leaves a valid file in which the
// attachment is either complete or absent.
TEST_F(AttachFixture, LargeAttachmentsSurviveReuseAndInterruptedWrites)
{
    QByteArray big(300'000, '\0');
    QRandomGenerator rng(3);
    // Fills the buffer as 75,000 numbers of four bytes each, which covers the 300,000 bytes
    // exactly. The fixed seed makes every run store the same noise.
    rng.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    const QString source = File(QStringLiteral("big.zip"), big);
    ASSERT_TRUE(store.Attach(source, day, 1, nullptr, true));
    EXPECT_EQ(Data(day, 1), big);
    ASSERT_TRUE(store.DeleteAttachment(day, 1));
    const uint64_t total = store.TotalUnits();
    ASSERT_TRUE(store.Attach(source, day, 1, nullptr, true)); // into the freed run
    // The freed run had exactly the length needed, 5 + 2344 = 2349 units, so the second attach
    // must fit in without making the file longer.
    EXPECT_EQ(store.TotalUnits(), total);
    EXPECT_EQ(Data(day, 1), big);
    for (int writes = 0; writes < 8; ++writes) {
        RecordFileOf(store).File().FailWritesAfter(writes);
        static_cast<void>(store.Attach(source, day, 2, nullptr, true)); // cut off on purpose
        RecordFileOf(store).File().FailWritesAfter(-1);
        Reopen();
        ASSERT_TRUE(store.Verify()) << writes;
        // The result of Attach is not consulted: if a record can be found under 2, its data has to
        // be complete, whatever the call returned.
        if (StoreInternals::Attachment(store, day, 2) != 0) {
            EXPECT_EQ(Data(day, 2), big) << writes;
            ASSERT_TRUE(store.DeleteAttachment(day, 2));
        }
        // Attachment 1 is not part of the command and must come through each interrupted round
        // unchanged.
        EXPECT_EQ(Data(day, 1), big) << writes;
    }
}
} // namespace

namespace
{
// Commands made of several records, interrupted after every possible number of writes (the failed
// write and all that would follow are lost, as in a crash): the reopened file holds what it held
// before the command or all that the command makes of it, and so it stays once recovered.
struct CommandCase {
    const char* name;
    std::function<void(AttachFixture&)> before; // the state the command starts from
    // Hands back the command's own result, which the test compares with what it finds in the file.
    // `before` returns nothing, as the ASSERT macros used in it require.
    std::function<bool(AttachFixture&)> run;
};

class InterruptedCommand : public AttachFixture, public ::testing::WithParamInterface<CommandCase>
{
protected:
    // Every visible record by type, date and content; a thumbnail's times (those of its making)
    // left out.
    std::vector<QString> Snapshot()
    {
        std::vector<QString> out;
        const std::vector<IndexEntry> entries = RecordFileOf(store).Index().Entries();
        for (const IndexEntry& e : entries) {
            // Unit 0 is the file's header. Hidden and free records do not belong to what the user
            // can see, and they may well differ between two files that count as the same state.
            if (e.unit == 0 || e.hidden || e.type == rec::Free)
                continue;
            QByteArray r;
            if (!RecordFileOf(store).ReadRecordAt(e.unit, &r)) {
                // Kept as an entry of its own, so that a record that cannot be read makes the
                // state differ from both good ones instead of dropping out unnoticed.
                out.push_back(QStringLiteral("unreadable"));
                continue;
            }
            // Thumbnails are made afresh in each run, so their times would differ between runs
            // that are otherwise equal.
            if (e.type == rec::Thumbnail)
                std::memset(r.data() + rec::att::Times, 0, 24);
            out.push_back(
                QStringLiteral("%1 %2 %3")
                    .arg(e.type)
                    .arg(e.Date().Key())
                    .arg(QString::fromLatin1(QCryptographicHash::hash(r, QCryptographicHash::Md5).toHex())));
        }
        // Sorted because the order of the units depends on where free space was found, and the
        // same content in another place is the same state.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(InterruptedCommand, LeavesItWhollyDoneOrNotAtAll)
{
    const CommandCase& c = GetParam();
    c.before(*this);
    store.Close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes of the closed file are the starting point of every round. Restoring them is exact,
    // where undoing the command through the store would leave other free units behind.
    const QByteArray start = file.readAll();
    file.close();
    auto restart = [&] {
        // The store has to let go of the file before its content is replaced, and opens it again
        // only when the old bytes are complete.
        store.Close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(start), start.size());
        file.close();
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    };
    restart();
    const std::vector<QString> oldState = Snapshot();
    // One run without interruption shows what the finished command looks like.
    ASSERT_TRUE(c.run(*this));
    const std::vector<QString> newState = Snapshot();
    // If the command changed nothing visible, every round below would pass without proving
    // anything.
    ASSERT_NE(oldState, newState);

    bool sawOld = false, sawNew = false;
    for (int writes = 0; writes < 48; ++writes) {
        restart();
        RecordFileOf(store).File().FailWritesAfter(writes);
        const bool ok = c.run(*this);
        RecordFileOf(store).File().FailWritesAfter(-1);
        Reopen();
        ASSERT_TRUE(store.Verify()) << writes;
        const std::vector<QString> state = Snapshot();
        const bool isOld = state == oldState, isNew = state == newState;
        EXPECT_TRUE(isOld || isNew) << "after " << writes << " writes";
        // The rule holds in one direction only: success requires the new state, but a failed call
        // may have reached it as well, when the write that failed came after the change had taken
        // effect.
        if (ok) {
            EXPECT_TRUE(isNew) << writes;
        }
        // Recovery may complete or clear away what the interruption left over, but it must not
        // change the visible state: a file that showed the old state stays old, and a new one
        // stays new.
        ASSERT_TRUE(store.Recover()) << writes;
        Reopen();
        EXPECT_FALSE(store.HasUnfinishedStep()) << writes;
        EXPECT_EQ(Snapshot(), state) << writes;
        sawOld |= isOld;
        sawNew |= isNew;
    }
    // Both states have to turn up in the 48 rounds, or the interruptions did not cover the command
    // from its start to its end.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew) << "every attempt failed: the loop stops too early";
}

EntryData DayEntry(const DiaryDate& d)
{
    EntryData e;
    e.date = d;
    e.title = QStringLiteral("題");
    e.body = QStringLiteral("本文");
    return e;
}

StickyNote Note(const DiaryDate& d, const QString& text)
{
    StickyNote n;
    n.date = d;
    n.text = text;
    return n;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedCommand,
    ::testing::Values(
        CommandCase{"delete_with_attachments_and_note",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.SaveEntry(DayEntry(f.day)));
                        ASSERT_TRUE(
                            f.store.Attach(f.File(QStringLiteral("a.txt"), "text"), f.day, 1, nullptr, true));
                        ASSERT_TRUE(f.store.Attach(
                            WritePicture(f.files + QStringLiteral("/p.png"), Picture(300, 200), "png"), f.day,
                            2, nullptr, true));
                        // The day now holds an entry, a text file, a picture with its thumbnail
                        // and a sticky note, so the deletion has several records that must not
                        // disappear singly.
                        ASSERT_TRUE(f.store.WriteStickyNote(Note(f.day, QStringLiteral("付箋"))));
                    },
                    [](AttachFixture& f) { return f.store.DeleteEntry(f.day, true, true); }},
        CommandCase{"attach_picture",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.SaveEntry(DayEntry(f.day)));
                        // The source is made here and not in the command, so that every round
                        // attaches the same file.
                        WritePicture(f.files + QStringLiteral("/p.png"), Picture(300, 200), "png");
                    },
                    [](AttachFixture& f) {
                        return f.store.Attach(f.files + QStringLiteral("/p.png"), f.day, 1, nullptr, true);
                    }},
        CommandCase{"turn_picture",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.Attach(
                            WritePicture(f.files + QStringLiteral("/p.png"), Picture(400, 100), "png"), f.day,
                            1, nullptr, true));
                    },
                    [](AttachFixture& f) { return f.store.TurnAttachment(f.day, 1, 1); }},
        CommandCase{
            "rename",
            [](AttachFixture& f) {
                ASSERT_TRUE(f.store.Attach(f.File(QStringLiteral("a.txt"), "text"), f.day, 1, nullptr, true));
            },
            [](AttachFixture& f) {
                // The new name has 90 + 4 = 94 characters, below the limit of 100, but as UTF-8 or
                // UTF-16 it is too long for a single unit of 128 bytes.
                return f.store.RenameAttachment(f.day, 1, QString(90, QChar(u'名')) + QStringLiteral(".txt"));
            }},
        CommandCase{"delete_picture",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.Attach(
                            WritePicture(f.files + QStringLiteral("/p.png"), Picture(300, 200), "png"), f.day,
                            1, nullptr, true));
                    },
                    [](AttachFixture& f) { return f.store.DeleteAttachment(f.day, 1); }},
        CommandCase{"copy_picture",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.Attach(
                            WritePicture(f.files + QStringLiteral("/p.png"), Picture(300, 200), "png"), f.day,
                            1, nullptr, true));
                    },
                    [](AttachFixture& f) {
                        return f.store.CopyAttachment(f.day, 1, {2024, 5, 7}, 1);
                    }},
        CommandCase{"renumber_three_pictures",
                    [](AttachFixture& f) {
                        // The widths of 100, 200 and 300 make the three pictures differ, so a
                        // picture that ended up under the wrong number changes the snapshot.
                        for (int n = 1; n <= 3; ++n)
                            ASSERT_TRUE(
                                f.store.Attach(WritePicture(f.files + QStringLiteral("/p%1.png").arg(n),
                                                            Picture(100 * n, 80), "png"),
                                               f.day, n, nullptr, true));
                    },
                    [](AttachFixture& f) {
                        // The pairs form a ring in which no number is free, so no order of single
                        // steps avoids having two pictures under one number for a time.
                        return f.store.RenumberAttachments(f.day, {{3, 1}, {1, 2}, {2, 3}});
                    }},
        CommandCase{
            "replace_sticky_note",
            [](AttachFixture& f) {
                ASSERT_TRUE(f.store.WriteStickyNote(Note(f.day, QStringLiteral("古い"))));
            },
            [](AttachFixture& f) { return f.store.WriteStickyNote(Note(f.day, QStringLiteral("新しい"))); }},
        CommandCase{"replace_weather_list",
                    [](AttachFixture& f) {
                        ASSERT_TRUE(f.store.WriteWeatherList(CDiaryStore::DefaultWeatherChoices()));
                    },
                    [](AttachFixture& f) {
                        QStringList names = CDiaryStore::DefaultWeatherChoices();
                        // One name is exchanged, so that the old and the new list differ in
                        // content though not in length.
                        names[4] = QStringLiteral("霧");
                        return f.store.WriteWeatherList(names);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
