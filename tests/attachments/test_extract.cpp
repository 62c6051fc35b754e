// Extracting attachments: names made safe, numbered copies, times and read-only state restored.
#include "tests/attachments/AttachmentTestUtil.h"

#include "store/internal/AttachmentFiles.h"
#include "store/internal/StoreAccess.h"

#include <QDirIterator>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{

// The expected name is the one for attachment number 3, which shows up only where a fallback name
// is needed.
struct SafeCase {
    QString stored;
    QString safe;
};

class SafeNames : public ::testing::TestWithParam<SafeCase>
{
};

TEST_P(SafeNames, NeverNameAPlaceOutsideTheFolder)
{
    const QString safe = SafeFileName(GetParam().stored, 3);
    EXPECT_EQ(safe, GetParam().safe) << GetParam().stored.toStdString();
    EXPECT_FALSE(safe.contains(QLatin1Char('/')));
    // Counted in UTF-8 bytes, as Linux file systems do for a name; the QString length would miss
    // the overflow of a Japanese name.
    EXPECT_LE(safe.toUtf8().size(), 255);
}

const QString kLongJapanese = QString(255, QChar(0x65E5)); // 255 × 日 = 765 UTF-8 bytes

// Only the part after the last slash, backslash or drive colon counts; if that is empty, "." or
// "..", the name is built from the number, 3 giving attachment003. A lone surrogate becomes "_"
// while the emoji's proper pair stays. The long name keeps 83 characters: 83 x 3 + 4 = 253 bytes,
// and one more would make 256. The literal with \x01 is split because the following b would
// otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeNames,
    ::testing::Values(SafeCase{QStringLiteral("memo.txt"), QStringLiteral("memo.txt")},
                      SafeCase{QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
                      SafeCase{QStringLiteral("..\\..\\Windows\\evil.dll"), QStringLiteral("evil.dll")},
                      SafeCase{QStringLiteral("C:evil.txt"), QStringLiteral("evil.txt")},
                      SafeCase{QStringLiteral("/abs/path.txt"), QStringLiteral("path.txt")},
                      SafeCase{QStringLiteral(".."), QStringLiteral("attachment003")},
                      SafeCase{QStringLiteral("."), QStringLiteral("attachment003")},
                      SafeCase{QStringLiteral("dir/"), QStringLiteral("attachment003")},
                      SafeCase{QStringLiteral("a\x01"
                                              "b\x7F.txt"),
                               QStringLiteral("a_b_.txt")},
                      SafeCase{QString(QChar(0xD800)) + QStringLiteral("x.txt"), QStringLiteral("_x.txt")},
                      SafeCase{QStringLiteral("😀.png"), QStringLiteral("😀.png")},
                      SafeCase{kLongJapanese + QStringLiteral(".txt"),
                               QString(83, QChar(0x65E5)) + QStringLiteral(".txt")}));

TEST(SafeNames, CopiesAreNumberedBeforeTheExtension)
{
    // The third argument is the copy number. A leading dot does not start an extension, so
    // .profile gets its number at the end.
    EXPECT_EQ(SafeFileName(QStringLiteral("memo.txt"), 2, 2), QStringLiteral("memo(2).txt"));
    EXPECT_EQ(SafeFileName(QStringLiteral("README"), 2, 3), QStringLiteral("README(3)"));
    EXPECT_EQ(SafeFileName(QStringLiteral(".profile"), 2, 2), QStringLiteral(".profile(2)"));
    // The copy number is counted before the name is cut: 82 characters (246 bytes), "(2)" and
    // ".txt" make 253, whereas 83 would make 256.
    EXPECT_EQ(SafeFileName(kLongJapanese + QStringLiteral(".txt"), 2, 2).toUtf8().size(), 246 + 3 + 4);
}

// Puts `name` into the name field of attachment `number`, as a file from elsewhere might carry it.
void ForgeName(CDiaryStore& store, const DiaryDate& d, int number, const QString& name)
{
    // A zero unit means there is no such attachment. The ASSERTs here leave only this helper; the
    // calling test goes on.
    const Unit u = StoreInternals::Attachment(store, d, number);
    ASSERT_NE(u, 0u);
    // Starting from zeros ends a short name properly and wipes what is left of the old one.
    uint8_t field[rec::att::NameBytes] = {};
    for (qsizetype i = 0; i < name.size() && i < rec::att::NameChars; ++i)
        rec::Put16(field, int(i * 2), name.at(i).unicode());
    // The name field takes the four units right after the record's first one, and is written unit
    // by unit past the store's own methods.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RecordFileOf(store).WriteUnitAt(u + 1 + Unit(i), field + i * rec::kUnit));
}

QStringList AllFilesUnder(const QString& root)
{
    // Hidden and system entries are included so that a stray file of any kind shows up. The
    // results keep their leading slash as long as root has none at its end, and are sorted because
    // the iterator promises no order.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size());
    out.sort();
    return out;
}

TEST_F(AttachFixture, SameNamesBecomeNumberedCopies)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("memo.txt"), "first"), day, 1, nullptr, true));
    ASSERT_TRUE(store.Attach(File(QStringLiteral("other.txt"), "other"), day, 2, nullptr, true));
    ASSERT_TRUE(store.Attach(File(QStringLiteral("memo.txt"), "second"), day, 3, nullptr, true));
    const QString out = testenv::NewDir(QStringLiteral("out"));
    // Extraction order decides who gets the plain name. Attachment 1 takes memo.txt, so attachment
    // 3 becomes memo(2).txt: the bracket holds the copy number, not the attachment's. The trailing
    // slash checks that a folder may be given that way too.
    for (int n : {1, 2, 3})
        ASSERT_TRUE(store.ExtractAttachment(day, n, out + QLatin1Char('/'), false, false)) << n;
    EXPECT_EQ(AllFilesUnder(out), (QStringList{QStringLiteral("/memo(2).txt"), QStringLiteral("/memo.txt"),
                                               QStringLiteral("/other.txt")}));
    QFile second(out + QStringLiteral("/memo(2).txt"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("second"));
}

// Stored names that try to leave the folder land inside it, and nothing is written anywhere else.
TEST_F(AttachFixture, StoredNamesCannotEscapeTheTargetFolder)
{
    // The target lies three levels down so that a name climbing one or two folders would still
    // land under root, where the listing at the end sees it.
    const QString root = testenv::NewDir(QStringLiteral("jail"));
    const QString out = root + QStringLiteral("/a/b/out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QStringList names = {QStringLiteral("../escape1.txt"), QStringLiteral("..\\..\\escape2.txt"),
                               QStringLiteral(".."), QStringLiteral("/tmp/escape3.txt"),
                               QStringLiteral("C:..\\escape4.txt")};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(
            store.Attach(File(QStringLiteral("x.txt"), QByteArray::number(i)), day, i + 1, nullptr, true));
        // Names are forged after attaching because a file on disk cannot have a slash in its name.
        ForgeName(store, day, i + 1, names[i]);
    }
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(store.ExtractAttachment(day, i + 1, out, false, false)) << i;
    // The third name, "..", leaves nothing usable, so its file is called after its number, 3.
    EXPECT_EQ(AllFilesUnder(root),
              (QStringList{QStringLiteral("/a/b/out/attachment003"), QStringLiteral("/a/b/out/escape1.txt"),
                           QStringLiteral("/a/b/out/escape2.txt"), QStringLiteral("/a/b/out/escape3.txt"),
                           QStringLiteral("/a/b/out/escape4.txt")}));
    // The absolute path lies outside root and needs its own check, which also fails if such a file
    // was there beforehand.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escape3.txt")));
}

TEST_F(AttachFixture, ALinkInTheFolderIsNotFollowed)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("memo.txt"), "payload"), day, 1, nullptr, true));
    const QString out = testenv::NewDir(QStringLiteral("out"));
    const QString victim =
        WriteFile(testenv::NewDir(QStringLiteral("elsewhere")) + QStringLiteral("/victim"), "safe");
    // The link has exactly the name the extraction will want. An ordinary file there would lead to
    // a numbered copy, but a link makes the extraction fail, and its target must keep its
    // contents.
    ASSERT_TRUE(QFile::link(victim, out + QStringLiteral("/memo.txt")));
    EXPECT_FALSE(store.ExtractAttachment(day, 1, out, false, false));
    EXPECT_EQ(ui.messages, QList<int>{Str::FileWriteFailed});
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("safe"));
}

struct StampCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    bool sourceReadOnly;
    bool makeReadOnly;
    bool fullPath;
};

// The parameter comes through WithParamInterface because AttachFixture already brings in the gtest
// base class, which TestWithParam would add a second time.
class ExtractedStamps : public AttachFixture, public ::testing::WithParamInterface<StampCase>
{
};

TEST_P(ExtractedStamps, CarryTheAttachedFilesTimesAndReadOnlyState)
{
    const StampCase c = GetParam();
    const QString source = File(QStringLiteral("dated.txt"), "old news");
    // utimensat takes the access time first, then the write time. Two different values show up a
    // mix-up of the two.
    const timespec times[2] = {{1'000'000'000, 0}, {1'200'000'000, 0}}; // access 2001, write 2008
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    if (c.sourceReadOnly) {
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0444), 0);
    }
    struct statx sx {
    };
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(source).constData(), 0, STATX_BTIME, &sx), 0);
    // A creation time cannot be set, so the file system is asked for it. Where it reports none,
    // the write time is expected instead.
    const int64_t expectedCreation =
        (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : 1'200'000'000;

    ASSERT_TRUE(store.Attach(source, day, 1, nullptr, true));
    const AttachmentInfo f = Info(day, 1);
    EXPECT_EQ(f.written, 1'200'000'000);
    // With the usual relatime mounts, reading a file whose access time is older than its write
    // time sets the access time to now. Attach must therefore not record a time changed by its own
    // reading.
    EXPECT_EQ(f.accessed, 1'000'000'000);
    EXPECT_EQ(f.created, expectedCreation);
    // This flag reflects the source only; makeReadOnly takes effect at extraction.
    EXPECT_EQ(f.attributes & rec::att::kReadOnly, c.sourceReadOnly ? 1 : 0);

    const QString out = testenv::NewDir(QStringLiteral("out"));
    const QString target = out + (c.fullPath ? QStringLiteral("/renamed.txt") : QStringLiteral("/dated.txt"));
    ASSERT_TRUE(store.ExtractAttachment(day, 1, c.fullPath ? target : out, c.fullPath, c.makeReadOnly));
    struct stat st {
    };
    // The times are taken before the file is opened below, since reading it could move the access
    // time.
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'200'000'000);
    EXPECT_EQ(st.st_atim.tv_sec, 1'000'000'000);
    // Read-only means that no write bit is set for owner, group or others; either the source's
    // state or the request is enough.
    EXPECT_EQ((st.st_mode & 0222) == 0, c.sourceReadOnly || c.makeReadOnly);
    QFile extracted(target);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("old news"));
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractedStamps,
                         ::testing::Values(StampCase{"writable", false, false, false},
                                           StampCase{"read_only_source", true, false, false},
                                           StampCase{"made_read_only", false, true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AttachFixture, OverlongTargetsAndMissingFoldersAreRefused)
{
    ASSERT_TRUE(store.Attach(File(QStringLiteral("memo.txt"), "m"), day, 1, nullptr, true));
    const QString out = testenv::NewDir(QStringLiteral("out"));
    EXPECT_FALSE(store.ExtractAttachment(day, 1, out + QLatin1Char('/') + QString(260, QLatin1Char('d')),
                                         false, false));
    // The length is refused with its own message, not with the general write failure that the
    // missing folder gives.
    EXPECT_EQ(ui.messages, QList<int>{Str::ExtractPathTooLong});
    // Messages pile up in the fixture, so the first one has to go before the next comparison.
    ui.messages.clear();
    EXPECT_FALSE(store.ExtractAttachment(day, 1, out + QStringLiteral("/no/such/folder"), false, false));
    EXPECT_EQ(ui.messages, QList<int>{Str::FileWriteFailed});
    // Neither refusal may leave anything behind, not even part of the missing folder chain.
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_FALSE(store.ExtractAttachment(day, 2, out, false, false)); // no such attachment
}

} // namespace
