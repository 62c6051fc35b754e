// Text export and import.
#include "res/MarluneStrings.h"
#include "store/CDibImage.h"
#include "store/Codepage932.h"
#include "tests/fileops/FileOpsTestUtil.h"

#include <QImage>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
// Drives ExportText and ImportText between a diary store and a folder on disk, then checks the
// files, records, results and message numbers they leave. Tests put entries or attachments into
// the store, or files into the folder, run one direction and read the other side back. TextTest
// holds the folder that both directions share, and the parameterised fixtures add case tables or
// mounted file systems to it. Where a test compares the data file itself, the store is closed
// before each checksum and reopened in between. Dates with a zero day or month stand for whole
// months or years, while this one gives 2024-03-15.txt and a folder 2024-03-15.
const DiaryDate kDay{2024, 3, 15};

// Export writes to `out` and import reads from it, so a round trip needs no copying. Tests that
// need a different target put it below this folder.
struct TextTest : StoreFixture {
    void SetUp() override
    {
        StoreFixture::SetUp();
        out = testenv::NewDir(QStringLiteral("export"));
    }
    // A file that cannot be opened gives the text <missing> rather than an empty array, so a
    // comparison can tell an absent file from an empty one.
    QByteArray Read(const QString& name) const
    {
        QFile f(out + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open
    // therefore ends this helper and marks the test failed, but the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(out + QLatin1Char('/') + name).absolutePath());
        QFile f(out + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString out;
    CNoProgress none;
};

// Gives the bytes expected of a UTF-16 file, with or without the closing zero unit.
QByteArray Utf16(const QString& s, bool nul)
{
    QByteArray b = rec::Utf16WithNul(s);
    // The terminator is one UTF-16 unit, so exactly two bytes come off and the last real character
    // stays.
    if (!nul)
        b.chop(2);
    return b;
}

// The three entries cover the three name forms: a full date gives 2024-03-15.txt, day 0 gives
// 2024-03.txt, and month and day 0 give 2024.txt.
TEST_F(TextTest, ExportWritesTheLayoutByteForByte)
{
    ASSERT_TRUE(
        store.SaveEntry(Entry(kDay, QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("晴れ"))));
    // This month entry has a title, yet the file expected below holds just the body. The TITLE and
    // WEATHER lines belong to day entries.
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 0}, QStringLiteral("t"), QStringLiteral("月の\r\nノート"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 0, 0}, QString(), QStringLiteral("年"))));
    const QString header = QStringLiteral("TITLE:A\r\nWEATHER:晴れ\r\n\r\n");
    // The second pass finds the files of the first in the same folder, so it also checks that an
    // export replaces what is there instead of keeping or extending it.
    for (TextEncoding enc : {TextEncoding::Utf16, TextEncoding::ShiftJis}) {
        ExportOptions o;
        o.encoding = enc;
        ScriptedProgress progress;
        ASSERT_EQ(ExportText(store, out, o, progress), BulkResult::Done);
        // The progress object is new in each pass, so the list must hold this title exactly once
        // per export.
        EXPECT_EQ(progress.titles, QList<int>{228});
        const bool u = enc == TextEncoding::Utf16;
        EXPECT_EQ(Read(QStringLiteral("2024-03-15.txt")),
                  u ? Utf16(header + QStringLiteral("x"), true) : ToCp932(header + QStringLiteral("x")));
        EXPECT_EQ(Read(QStringLiteral("2024-03.txt")), u ? Utf16(QStringLiteral("月の\r\nノート"), true)
                                                         : ToCp932(QStringLiteral("月の\r\nノート")));
        EXPECT_EQ(Read(QStringLiteral("2024.txt")),
                  u ? Utf16(QStringLiteral("年"), true) : ToCp932(QStringLiteral("年")));
    }
}

// The second pass exports what the first one imported, so a loss in either direction would also
// show up under the other encoding.
TEST_F(TextTest, ExportAndImportRoundTrip)
{
    ASSERT_TRUE(
        store.SaveEntry(Entry(kDay, QStringLiteral("題"), QStringLiteral("一\r\n二"), QStringLiteral("雨"))));
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 0}, QString(), QStringLiteral("month"))));
    for (TextEncoding enc : {TextEncoding::Utf16, TextEncoding::ShiftJis}) {
        ExportOptions o;
        o.encoding = enc;
        o.attachments = false;
        ASSERT_EQ(ExportText(store, out, o, none), BulkResult::Done);
        // Both entries must be gone before the import. Otherwise the reads below would succeed on
        // the old records even if the import stored nothing.
        ASSERT_TRUE(store.DeleteEntry(kDay, false, false));
        ASSERT_TRUE(store.DeleteEntry({2024, 3, 0}, false, false));
        // The pair counts entry files first and attachments second.
        EXPECT_EQ(CountImportable(out), std::make_pair(2, 0));
        ASSERT_EQ(ImportText(store, out, enc, none), BulkResult::Done);
        QString title, weather;
        ASSERT_TRUE(store.ReadEntryHead(kDay, &title, &weather, nullptr));
        EXPECT_EQ(title, QStringLiteral("題"));
        EXPECT_EQ(weather, QStringLiteral("雨"));
        // The body comes back without the header lines, which the import has turned into the title
        // and weather checked above.
        EXPECT_EQ(store.ReadPlainBodyText(kDay), QStringLiteral("一\r\n二"));
        EXPECT_EQ(store.ReadPlainBodyText({2024, 3, 0}), QStringLiteral("month"));
    }
}

struct DateNameCase {
    const char* name;
    bool valid;
    // Compared only when `valid` is true, so the rejected names leave it empty.
    DiaryDate date;
};

class DateNames : public ::testing::TestWithParam<DateNameCase>
{
};

TEST_P(DateNames, AreValidatedAsDates)
{
    DiaryDate d;
    // The name is decoded from UTF-8 because one case spells its year in full-width digits, which
    // must be refused although they are digits in Unicode.
    EXPECT_EQ(ParseDateName(QString::fromUtf8(GetParam().name), &d), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(d, GetParam().date);
    }
}

// Names have four, seven or ten characters with padded numbers, so 2024-3-1 and 20240301 fail.
// Calendar rules apply: 29 February passes in 2024 and fails in 2023, and 1900 is accepted where
// 1899 is not. The character after the year must be a hyphen, but the one after the month may be
// anything, so 2024x03-01 fails and 2024-03x01 is 1 March.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateNames,
    ::testing::Values(DateNameCase{"2024-02-29", true, {2024, 2, 29}}, DateNameCase{"2024-02-30", false, {}},
                      DateNameCase{"2023-02-29", false, {}}, DateNameCase{"1899-01-01", false, {}},
                      DateNameCase{"1900-01-01", true, {1900, 1, 1}},
                      DateNameCase{"2024-03", true, {2024, 3, 0}}, DateNameCase{"2024-13", false, {}},
                      DateNameCase{"2024", true, {2024, 0, 0}}, DateNameCase{"2024x03-01", false, {}},
                      DateNameCase{"2024-03x01", true, {2024, 3, 1}}, DateNameCase{"memo", false, {}},
                      DateNameCase{"２０２４", false, {}}, DateNameCase{"2024-3-1", false, {}},
                      DateNameCase{"20240301", false, {}}));

struct ParseCase {
    const char* name;
    QByteArray bytes; // Shift-JIS file content
    const char* title;
    const char* weather;
    const char* body;
};

// TextTest already brings the googletest base class, so the parameter comes through
// WithParamInterface. TestWithParam would add that base a second time.
class ImportParsing : public TextTest, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(ImportParsing, ReadsTitleWeatherAndBody)
{
    Write(QStringLiteral("2024-03-15.txt"), GetParam().bytes);
    // Done is expected for every case, including the one with malformed bytes: odd content does
    // not make the import fail.
    ASSERT_EQ(ImportText(store, out, TextEncoding::ShiftJis, none), BulkResult::Done);
    QString title, weather;
    static_cast<void>(store.ReadEntryHead(kDay, &title, &weather, nullptr)); // none: no title
    EXPECT_EQ(title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(weather, QString::fromUtf8(GetParam().weather));
    EXPECT_EQ(store.ReadPlainBodyText(kDay), QString::fromUtf8(GetParam().body));
}

// A header is cut from the body only when both lines are there. With TITLE alone the title is
// taken, but the body keeps the whole text including that line. Bare line feeds come back as CR
// LF, and a stray carriage return is dropped, so a, CR, b reads as ab. In the malformed case the
// lone 0x82 does not swallow the line end after it, so the WEATHER line is still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportParsing,
    ::testing::Values(ParseCase{"Full", ToCp932(QStringLiteral("TITLE:t\r\nWEATHER:晴れ\r\n\r\nb1\r\nb2")),
                                "t", "晴れ", "b1\r\nb2"},
                      ParseCase{"FullWidthColon", ToCp932(QStringLiteral("TITLE:t\r\nWEATHER：雨\r\n\r\nb")),
                                "t", "雨", "b"},
                      ParseCase{"LineFeedsOnly", ToCp932(QStringLiteral("TITLE:t\nWEATHER:w\n\nb1\nb2")), "t",
                                "w", "b1\r\nb2"},
                      ParseCase{"TitleWithoutWeather", ToCp932(QStringLiteral("TITLE:t\r\nbody")), "t", "",
                                "TITLE:t\r\nbody"},
                      ParseCase{"NoHeader", ToCp932(QStringLiteral("just\r\ntext")), "", "", "just\r\ntext"},
                      ParseCase{"StrayCarriageReturns", QByteArray("TITLE:t\r\r\nWEATHER:w\r\n\r\na\rb"), "t",
                                "w", "ab"},
                      // Bytes that are no Shift-JIS become the decoder's substitute, one per bad byte.
                      ParseCase{"MalformedShiftJis", QByteArray("TITLE:\x82\r\nWEATHER:w\r\n\r\n\x81\xff"),
                                "\x1a", "w", "\x1a\x1a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextTest, ImportSkipsNonDateNamesAndAttachmentsWithTakenNames)
{
    // Takes the name photo.jpg and number 1 before the import, so the file of that name must give
    // way and new attachments start at 2.
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("photo.jpg"), "old"));
    Write(QStringLiteral("2024-02-30.txt"), "x");
    Write(QStringLiteral("memo.txt"), "x");
    Write(QStringLiteral("2024-03-15/photo.jpg"), "new photo");
    Write(QStringLiteral("2024-03-15/a.txt"), "aaa");
    Write(QStringLiteral("2024-03-15/b.zip"), "bbb");
    Write(QStringLiteral("notadate/c.txt"), "ccc");
    // The two text files with unusable names and the folder notadate are left out. The count does
    // include photo.jpg, because it does not look at names already taken in the store: photo.jpg,
    // a.txt and b.zip make 3.
    EXPECT_EQ(CountImportable(out), std::make_pair(0, 3));
    ASSERT_EQ(ImportText(store, out, TextEncoding::ShiftJis, none), BulkResult::Done);
    EXPECT_EQ(Attachments(store, kDay), (QList<AttachmentSeen>{{1, QStringLiteral("photo.jpg"), "old", true},
                                                               {2, QStringLiteral("a.txt"), "aaa", true},
                                                               {3, QStringLiteral("b.zip"), "bbb", false}}));
    // The rejected 2024-02-30.txt must not end up as the note of February 2024 through a partial
    // match of its name.
    EXPECT_EQ(StoreInternals::EntryHead(store, {2024, 2, 0}), 0u);
}

TEST_F(TextTest, ExportedAttachmentsGetDistinctSafeNamesInsideTheDateFolder)
{
    // Number 2 is added before number 1 on purpose of the check below: the plain name must go to
    // the lower number, not to the record stored first.
    ASSERT_TRUE(AddAttachment(store, kDay, 2, QStringLiteral("memo.txt"), "second"));
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("memo.txt"), "first"));
    ASSERT_TRUE(AddAttachment(store, kDay, 3, QStringLiteral("../../escape.txt"), "e"));
    ASSERT_TRUE(AddAttachment(store, kDay, 4, QStringLiteral(".."), "d"));
    ExportOptions o;
    // Without entries the folder listing holds nothing but the date folder and its attachments, so
    // it can be compared whole.
    o.entries = false;
    ASSERT_EQ(ExportText(store, out, o, none), BulkResult::Done);
    EXPECT_EQ(Read(QStringLiteral("2024-03-15/memo.txt")), "first");
    EXPECT_EQ(Read(QStringLiteral("2024-03-15/memo(2).txt")), "second");
    QStringList files = FilesBelow(out);
    files.sort();
    // Slashes become underscores, which turns ../../escape.txt into a single file name, and the
    // bare .. gets an underscore in front so that it no longer names the parent folder.
    EXPECT_EQ(files, (QStringList{QStringLiteral("2024-03-15"), QStringLiteral("2024-03-15/.._.._escape.txt"),
                                  QStringLiteral("2024-03-15/_.."), QStringLiteral("2024-03-15/memo(2).txt"),
                                  QStringLiteral("2024-03-15/memo.txt")}));
    // Seen from the date folder, ../../escape.txt would land beside `out`, so that is the place
    // looked at here.
    EXPECT_TRUE(QFileInfo::exists(testenv::Root()) &&
                !QFileInfo::exists(QFileInfo(out).absolutePath() + QStringLiteral("/escape.txt")));
}

TEST_F(TextTest, ExportThatCannotWriteFailsAndLeavesTheDataFile)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("A"), QStringLiteral("x"))));
    // The checksum is taken with the store closed both before and after, so the two values compare
    // a file at rest.
    store.Close();
    const QByteArray before = Checksum(path);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    const QString notAFolder = out + QStringLiteral("/file");
    Write(QStringLiteral("file"), "x"); // a file where the folder should be: every create fails
    EXPECT_EQ(ExportText(store, notAFolder, ExportOptions{}, none), BulkResult::Failed);
    EXPECT_EQ(ui.messages.last(), 124);
    store.Close();
    EXPECT_EQ(Checksum(path), before);
}

TEST_F(TextTest, ImportedPicturesAreShrunkAndGetThumbnails)
{
    // At 2000 by 1500 the picture must shrink. The expected 1280 by 960 is the same 4:3 shape,
    // both sides multiplied by 0.64.
    QImage photo(2000, 1500, QImage::Format_RGB32);
    photo.fill(qRgb(200, 80, 20));
    // QImage::save does not create folders, so the date folder has to exist first.
    QDir().mkpath(out + QStringLiteral("/2024-03-15"));
    ASSERT_TRUE(photo.save(out + QStringLiteral("/2024-03-15/photo.jpg"), "JPEG"));
    ASSERT_EQ(ImportText(store, out, TextEncoding::ShiftJis, none), BulkResult::Done);
    const Unit picture = StoreInternals::Attachment(store, kDay, 1);
    ASSERT_NE(picture, 0u);
    QByteArray bytes;
    ASSERT_TRUE(store.ReadAttachmentData(RecordId{picture}, &bytes));
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(1280, 960));
    const Unit thumbnail = StoreInternals::Thumbnail(store, kDay, 1);
    ASSERT_NE(thumbnail, 0u);
    ASSERT_TRUE(store.ReadThumbnailData(RecordId{thumbnail}, &bytes));
    // The thumbnail is stored as a BMP and has one fixed size, whatever the shape of the picture.
    EXPECT_EQ(QImage::fromData(bytes, "BMP").size(), CDibImage::ThumbnailSize());
}

// A target folder that refuses writes: read-only, or on a file system that is full. Root ignores
// permission bits, so there both come from a small tmpfs mounted over the folder.
struct UnwritableCase {
    const char* name;
    // True asks for a file system without enough room, false for a folder that is read-only.
    bool full;
    int message;
};

class ExportIntoUnwritable : public TextTest, public ::testing::WithParamInterface<UnwritableCase>
{
protected:
    void TearDown() override
    {
        // The unmount comes first, because while the tmpfs is mounted the path leads to it and not
        // to the folder underneath. Write permission is then given back so that the folder can be
        // removed later.
        if (mounted)
            ::umount2(QFile::encodeName(target).constData(), MNT_DETACH);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TextTest::TearDown();
    }
    // False when this machine cannot make such a folder.
    bool MakeTarget(bool full)
    {
        target = out + QStringLiteral("/target");
        QDir().mkpath(target);
        // Without root the read-only case works through permission bits, but no full file system
        // can be made, so that case returns false and the test is skipped.
        if (::geteuid() != 0) {
            return !full && QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner);
        }
        // The full variant is mounted writable with 64k of space: files can be created there, but
        // a large one cannot be completed.
        mounted = ::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", full ? 0 : MS_RDONLY,
                          "size=64k") == 0;
        return mounted;
    }
    QString target;
    bool mounted = false;
};

TEST_P(ExportIntoUnwritable, FailsAndLeavesTheDataFileUnchanged)
{
    // The body alone is larger than the small file system can hold.
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("A"), QString(300000, QLatin1Char('x')))));
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("memo.txt"), "memo"));
    store.Close();
    const QByteArray before = Checksum(path);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // Skipping leaves the test body early, yet TearDown still runs and undoes whatever was set up.
    if (!MakeTarget(GetParam().full))
        GTEST_SKIP() << "no such folder can be made here (a full one needs root and tmpfs)";
    // The target must be empty again after each pass, so the second encoding starts from the same
    // state as the first.
    for (TextEncoding enc : {TextEncoding::ShiftJis, TextEncoding::Utf16}) {
        ExportOptions o;
        o.encoding = enc;
        EXPECT_EQ(ExportText(store, target, o, none), BulkResult::Failed);
        EXPECT_EQ(ui.messages.last(), GetParam().message);
        EXPECT_EQ(FilesBelow(target), QStringList()) << "a partly written file is removed";
    }
    store.Close();
    EXPECT_EQ(Checksum(path), before);
}

// The two numbers tell the failures apart: 124 where a file cannot be created, 123 where the space
// runs out while writing.
INSTANTIATE_TEST_SUITE_P(Cases, ExportIntoUnwritable,
                         ::testing::Values(UnwritableCase{"ReadOnly", false, 124},
                                           UnwritableCase{"Full", true, 123}),
                         [](const auto& info) { return std::string(info.param.name); });

// A date folder that someone replaced by a link to another place: the export refuses to enter it
// and writes nothing there.
TEST_F(TextTest, ExportNeverEntersALinkPlantedAsADateFolder)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("A"), QStringLiteral("x"))));
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("memo.txt"), "memo"));
    ASSERT_TRUE(AddAttachment(store, kDay, 2, QStringLiteral("photo.jpg"), "jpeg"));
    const QString elsewhere = testenv::NewDir(QStringLiteral("elsewhere"));
    // The first argument is where the link points, the second is the link itself, which takes the
    // name the export wants for its date folder.
    ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/2024-03-15")));
    ui.answers = {true, true, true}; // skipping is offered for damaged attachments, not for this
    EXPECT_EQ(ExportText(store, out, ExportOptions{}, none), BulkResult::Failed);
    EXPECT_EQ(FilesBelow(elsewhere), QStringList());
    // The link must also survive: the export may neither remove it nor put a real folder in its
    // place.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/2024-03-15")).isSymLink());
}

// An attachment that cannot be written ends the export: the skip question is about damaged
// records, so answering Yes to every question must not turn a full disk into a success.
struct AttachmentWriteCase {
    const char* name;
    bool fullDisk; // else a folder holds the attachment's name
    int message;
};

class ExportAttachmentWriteFailure : public TextTest,
                                     public ::testing::WithParamInterface<AttachmentWriteCase>
{
protected:
    void TearDown() override
    {
        // The tmpfs lies over `out` itself, so it has to go before the base class tears down.
        if (mounted)
            ::umount2(QFile::encodeName(out).constData(), MNT_DETACH);
        TextTest::TearDown();
    }
    bool mounted = false;
};

TEST_P(ExportAttachmentWriteFailure, StopsWithoutAskingToSkip)
{
    const AttachmentWriteCase& c = GetParam();
    // 200,000 bytes are about three times the 64k file system, so this attachment cannot fit,
    // while the five bytes of the second one could.
    QByteArray noise(200'000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("big.bin"), noise));
    ASSERT_TRUE(AddAttachment(store, kDay, 2, QStringLiteral("small.txt"), "small"));
    if (c.fullDisk) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a full file system needs root and tmpfs";
        mounted = ::mount("tmpfs", QFile::encodeName(out).constData(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
    } else {
        // The folder inside big.bin keeps it from being empty, so it cannot be cleared away by a
        // simple folder removal to make room for the file.
        ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/2024-03-15/big.bin/inside")));
    }
    ui.answers = {true, true, true};
    ExportOptions o;
    o.entries = false;
    EXPECT_EQ(ExportText(store, out, o, none), BulkResult::Failed);
    EXPECT_EQ(ui.questions, QList<int>());
    // Taking the last element of an empty list is not allowed, so the test stops here if no
    // message came.
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages.last(), c.message);
    // Attachment 2 comes after the failing one and nothing blocks it, so its absence shows that
    // the export stopped.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/2024-03-15/small.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportAttachmentWriteFailure,
                         ::testing::Values(AttachmentWriteCase{"NameTakenByAFolder", false, 124},
                                           AttachmentWriteCase{"FullDisk", true, 123}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure after some files were written says that they are there.
TEST_F(TextTest, AFailedExportTellsOfTheFilesItLeft)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("A"), QStringLiteral("x"))));
    ASSERT_TRUE(AddAttachment(store, kDay, 1, QStringLiteral("big.bin"), "data"));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/2024-03-15/big.bin/inside")));
    EXPECT_EQ(ExportText(store, out, ExportOptions{}, none), BulkResult::Failed);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/2024-03-15.txt")));
    // The whole list is compared: first the cause, then the notice about files left behind, and
    // nothing else.
    EXPECT_EQ(ui.messages, (QList<int>{124, Str::ExportFailedFilesLeft}));
}

TEST_F(TextTest, CancelStopsTheExport)
{
    for (int d = 1; d <= 5; ++d)
        ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, d}, QStringLiteral("t"), QStringLiteral("b"))));
    // The argument 2 makes the progress cancel so that two of the five entries are written. Those
    // files stay, as the count at the end requires.
    ScriptedProgress cancelling(2);
    EXPECT_EQ(ExportText(store, out, ExportOptions{}, cancelling), BulkResult::Cancelled);
    EXPECT_EQ(ui.messages.last(), 217);
    EXPECT_EQ(FilesBelow(out).size(), 2);
}
} // namespace
