// The container: creation, header, verification, allocation, growth, limits and sharing.
#include "store/internal/StoreAccess.h"
#include "tests/store/StoreTestUtil.h"

#include "platform/CPlatformFile.h"
#include "res/MarluneStrings.h"

#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The expected header is built byte by byte. A unit is 128 bytes and a new file is the header
// alone, so both the header's own length (byte 8) and the file's total (byte 24) are 1.
TEST_F(StoreFixture, NewFileIsOneUnitWithTheDocumentedHeader)
{
    store.Close();
    EXPECT_EQ(QFileInfo(path).size(), 128);
    const QByteArray h = PlainUnit(path, 0);
    QByteArray expected(128, '\0');
    expected[0] = char(0xFF);
    expected[8] = 1;
    expected[24] = 1;
    expected[39] = 4;
    expected[40] = 70;
    memcpy(expected.data() + 41, "Marlune", 7);
    expected[48] = 1;
    expected[49] = 0; // plain text not chosen yet: the first start asks
    expected[50] = 1;
    expected[51] = 1;
    expected[52] = char(1280 & 0xFF);
    expected[53] = char(1280 >> 8);
    EXPECT_EQ(h.toHex(), expected.toHex());
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_TRUE(store.Verify());
    // The total counts the header as a unit, so an empty store has a total of 1, not 0.
    EXPECT_EQ(store.TotalUnits(), 1u);
}

// The header is unit 0, so the five-unit record takes units 1 to 5. Once it is freed, a three-unit
// record goes to units 1 to 3, and units 4 and 5 must remain as a free record of their own.
TEST_F(StoreFixture, FreedRunIsReusedAndTheRestStaysFree)
{
    const Unit five = Raw(rec::Attachment, {2024, 1, 1}, 5);
    // This record keeps the freed run away from the end of the file, so the reuse is of a hole
    // between two records.
    Raw(rec::Attachment, {2024, 1, 2}, 1);
    const auto size = QFileInfo(path).size();
    ASSERT_TRUE(RecordFileOf(store).FreeRecordAt(five));
    const Unit three = Raw(rec::Attachment, {2024, 1, 3}, 3);
    EXPECT_EQ(three, five);
    EXPECT_EQ(QFileInfo(path).size(), size);
    // The remainder needs a head of its own at the first unit after the new record, because the
    // records have to follow one another without gaps for Verify to pass.
    const RecordHead rest = RecordFileOf(store).ReadHeadAt(five + 3);
    EXPECT_EQ(rest.type, rec::Free);
    EXPECT_EQ(rest.length, 2u);
    Reopen();
    EXPECT_TRUE(store.Verify());
}

// Two free runs of 2 units at units 1 and 3 make 4 units together, enough for a request of 3 that
// neither run could meet alone. One unit is left over.
TEST_F(StoreFixture, AdjacentFreeRecordsAreMergedForALargerRequest)
{
    const Unit a = Raw(rec::Attachment, {2024, 1, 1}, 2);
    const Unit b = Raw(rec::Attachment, {2024, 1, 2}, 2);
    Raw(rec::Attachment, {2024, 1, 3}, 1);
    RecordFileOf(store).FreeRecordAt(a);
    RecordFileOf(store).FreeRecordAt(b);
    // FindFreeSpace does the merge and the split itself: the heads read below have changed
    // although no record has been written yet. The result is therefore not a mere query.
    EXPECT_EQ(RecordFileOf(store).FindFreeSpace(3), a);
    EXPECT_EQ(RecordFileOf(store).ReadHeadAt(a).length, 3u);
    EXPECT_EQ(RecordFileOf(store).ReadHeadAt(a + 3).type, rec::Free);
    EXPECT_EQ(RecordFileOf(store).ReadHeadAt(a + 3).length, 1u);
    Reopen();
    EXPECT_TRUE(store.Verify());
}

// The free run has 2 units and a record right behind it, so a request for 3 cannot use it. With
// the header the total is 1 + 2 + 1 = 4; the new record starts at unit 4 and the total becomes 7.
TEST_F(StoreFixture, ShortFreeRunBeforeARecordMakesTheFileGrow)
{
    const Unit a = Raw(rec::Attachment, {2024, 1, 1}, 2);
    Raw(rec::Attachment, {2024, 1, 2}, 1);
    RecordFileOf(store).FreeRecordAt(a);
    const uint64_t total = store.TotalUnits();
    const Unit c = Raw(rec::Attachment, {2024, 1, 3}, 3);
    EXPECT_EQ(c, total);
    EXPECT_EQ(store.TotalUnits(), total + 3);
    EXPECT_EQ(QFileInfo(path).size(), qint64((total + 3) * 128));
}

struct LimitCase {
    // This count includes the header unit, which is why the test fills the file with one record of
    // unitsBefore - 1 units.
    uint64_t unitsBefore; // the file's total before the write
    uint32_t request;
    bool allowed;
};

// StoreFixture is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SizeLimit : public StoreFixture, public ::testing::WithParamInterface<LimitCase>
{
};

// The real limit is 99,000,000,000 bytes; a scaled limit keeps the same arithmetic without the disk.
TEST_P(SizeLimit, RefusesAWritePastTheLimit)
{
    const LimitCase c = GetParam();
    const uint64_t limit = 99 * 128; // 99 units
    RecordFileOf(store).SetSizeLimitForTesting(limit);
    Raw(rec::Attachment, {2000, 1, 1}, uint32_t(c.unitsBefore - 1));
    ASSERT_EQ(store.TotalUnits(), c.unitsBefore);
    // Writing the filler record may not leave anything behind in the list that is compared in full
    // after the tested write.
    ui.messages.clear();
    QByteArray r(qsizetype(c.request) * 128, '\0');
    r[0] = rec::Attachment;
    // WriteRecord gets a bare pointer, so the length it works with has to come from this field of
    // the record's head.
    rec::Put32(reinterpret_cast<uint8_t*>(r.data()), 8, c.request);
    EXPECT_EQ(RecordFileOf(store).WriteRecord(reinterpret_cast<const uint8_t*>(r.constData())), c.allowed);
    // The flag belongs to the class, not to one store. When the rows run in one process, an
    // allowed write after a refused one also shows that the earlier refusal does not stick.
    EXPECT_EQ(CDiaryStore::FileTooLarge(), !c.allowed);
    EXPECT_EQ(ui.messages, c.allowed ? QList<int>{} : QList<int>{Str::DataTooLarge});
    EXPECT_EQ(store.TotalUnits(), c.allowed ? c.unitsBefore + c.request : c.unitsBefore);
}

// Reaching the limit exactly is allowed: 98 + 1 and 50 + 49 both make 99 units. 98 + 2 and 50 + 50
// make 100 and are refused.
INSTANTIATE_TEST_SUITE_P(Table, SizeLimit,
                         ::testing::Values(LimitCase{98, 1, true}, LimitCase{98, 2, false},
                                           LimitCase{50, 49, true}, LimitCase{50, 50, false}));

// The limit is in bytes and divides evenly into units: 99,000,000,000 / 128 = 773,437,500, a
// number that still fits the header's 32-bit total.
TEST(SizeLimitValue, IsNinetyNineBillionBytes)
{
    EXPECT_EQ(rec::kSizeLimit, 99'000'000'000ull);
}

// Damage applied to a valid file with three records: each must fail Verify, quickly and safely.
struct Damage {
    // The name becomes the end of the test's name, so it may hold only characters gtest accepts
    // there: no spaces or hyphens.
    const char* name;
    std::function<void(const QString& path)> apply;
};

class VerifyDamage : public StoreFixture, public ::testing::WithParamInterface<Damage>
{
};

// A valid file is closed, damaged on disk and opened again. Open may refuse it, which is accepted;
// if it opens, Verify must fail, a save must be refused and the bytes must stay as they were.
TEST_P(VerifyDamage, IsRejected)
{
    EntryData e;
    e.date = {2024, 5, 1};
    e.title = QStringLiteral("題");
    e.body = QStringLiteral("本文");
    ASSERT_TRUE(store.SaveEntry(e));
    store.Close();
    GetParam().apply(path);
    const int opened = store.Open();
    if (opened == CDiaryStore::Opened) {
        EXPECT_FALSE(store.Verify());
        // Nothing may be written into a damaged file, and reads must come back empty-handed safely.
        const QByteArray before = [&] {
            // The bytes are taken after Open and Verify, so the later comparison covers just the
            // save, the read and the close.
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        e.title = QStringLiteral("別");
        EXPECT_FALSE(store.SaveEntry(e));
        // The text is not compared: the call only has to come back from a damaged file without
        // crashing or writing.
        store.ReadPlainBodyText(e.date);
        store.Close();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// This changes the length in the head alone, leaving the next record and the header's total as
// they were, so the chain no longer fits together.
void SetLength(const QString& path, uint64_t unit, uint32_t length)
{
    PatchUnit(path, unit, [length](uint8_t* u) { rec::SetLength(u, length); });
}

// PatchUnit hands over the unit in its plain form: h[45] is the 'u' of the name that starts at
// byte 41. The truncated file has 2 * 128 + 50 = 306 bytes and so ends inside a unit.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyDamage,
    ::testing::Values(
        Damage{"MagicLetterChanged",
               [](const QString& p) { PatchUnit(p, 0, [](uint8_t* h) { h[45] = 'X'; }); }},
        Damage{"LastRecordOneUnitLonger",
               [](const QString& p) {
                   // the last record of the chain, whatever a save left there
                   CDiaryStore s;
                   s.SetPath(p);
                   ASSERT_EQ(s.Open(true), CDiaryStore::Opened);
                   // The entry is copied by value because it is used after the store that owns the
                   // index has been closed.
                   const IndexEntry last = RecordFileOf(s).Index().Entries().back();
                   // The store has to let go of the file before it is patched, and the test opens
                   // it again afterwards.
                   s.Close();
                   // The header's total is not raised with the length, so the last record now
                   // claims one unit past the end.
                   SetLength(p, last.unit, last.length + 1);
               }},
        Damage{"ZeroLength", [](const QString& p) { SetLength(p, 1, 0); }},
        Damage{"UnknownType", [](const QString& p) { PatchUnit(p, 1, [](uint8_t* u) { u[0] = 8; }); }},
        Damage{"TotalLargerThanFile",
               [](const QString& p) { PatchUnit(p, 0, [](uint8_t* h) { rec::Put32(h, 24, 1000); }); }},
        Damage{"HugeLength", [](const QString& p) { SetLength(p, 1, 0xFFFFFFFFu); }},
        Damage{"Truncated", [](const QString& p) { QFile::resize(p, 128 * 2 + 50); }},
        Damage{"EmptyFile", [](const QString& p) { QFile::resize(p, 0); }},
        Damage{"ForeignBytes",
               [](const QString& p) {
                   QFile f(p);
                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                   // 4,096 bytes are exactly 32 units, so the size alone does not give the file
                   // away. The formula repeats the same bytes on each run, starting 0, 138, 25.
                   QByteArray junk(4096, '\0');
                   for (int i = 0; i < junk.size(); ++i)
                       junk[i] = char((i * 7919) % 251);
                   f.write(junk);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal has to work inside one process too, where a POSIX record lock would not stop a
// second opener. Closing the first store must free the file at once.
TEST_F(StoreFixture, SecondOpenerInThisProcessIsTold_InUse)
{
    CDiaryStore second;
    second.SetPath(path);
    EXPECT_EQ(second.Open(), CDiaryStore::InUse);
    store.Close();
    EXPECT_EQ(second.Open(), CDiaryStore::Opened);
}

TEST_F(StoreFixture, OpenerInAnotherProcessIsTold_InUse)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPlatformFile f;
        // The child reports the open result as its exit status. _exit leaves without running the
        // exit handlers and test teardown it inherited from the parent.
        _exit(int(f.Open(path, false)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(CPlatformFile::OpenResult::InUse));
}

TEST_F(StoreFixture, ReadOnlyFileOpensReadOnlyAndRefusesWrites)
{
    store.Close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // Open gives the same result for a read-only file as for a writable one, so a caller learns
    // the difference only from IsReadOnly.
    EXPECT_TRUE(store.IsReadOnly());
    EXPECT_TRUE(store.Verify());
    EntryData e;
    e.date = {2024, 1, 1};
    e.title = QStringLiteral("x");
    EXPECT_FALSE(store.SaveEntry(e));
    store.Close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Unit 0 can be written only after ArmGuard; the first, unguarded write must fail, so the zeros
// never replace the header.
TEST_F(StoreFixture, HeaderWriteWithoutGuardIsRefused)
{
    uint8_t unit[128] = {};
    RecordFileOf(store).File().Seek(0);
    EXPECT_FALSE(RecordFileOf(store).File().Write(unit, sizeof unit));
    RecordFileOf(store).File().Seek(0);
    RecordFileOf(store).File().ArmGuard();
    // The length is 0, so this shows that the armed guard lets a write through without touching
    // the header's bytes.
    EXPECT_TRUE(RecordFileOf(store).File().Write(PlainUnit(path, 0).constData(), 0));
}

TEST_F(StoreFixture, HeaderSettingsRoundTrip)
{
    store.SetPassword(QStringLiteral("abcdefghij"));
    store.SetPlainTextMode(false);
    store.SetSkipEnter(false);
    store.SetAutoResize(false);
    store.SetMaxPictureSize(2048);
    Reopen();
    EXPECT_EQ(store.GetPassword(), QStringLiteral("abcdefghij"));
    EXPECT_FALSE(store.GetPlainTextMode());
    EXPECT_TRUE(store.PlainTextModeChosen());
    EXPECT_FALSE(store.GetSkipEnter());
    EXPECT_FALSE(store.GetAutoResize());
    EXPECT_EQ(store.GetMaxPictureSize(), 2048u);
    store.Close();
    const QByteArray h = PlainUnit(path, 0);
    // The password field has 11 bytes, 28 to 38: ten characters and a closing NUL. Byte 39 already
    // belongs to the next field.
    EXPECT_EQ(h.mid(28, 11), QByteArray("abcdefghij") + QByteArray(1, '\0'));
    // False is stored as 2 because 0 means that nothing has been chosen yet. That is how
    // PlainTextModeChosen can tell the two apart.
    EXPECT_EQ(h[49], char(2));
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    store.SetPassword(QString());
    store.Close();
    // Clearing the password must zero the whole field, not just its first byte, so that no old
    // characters stay in the file.
    EXPECT_EQ(PlainUnit(path, 0).mid(28, 11), QByteArray(11, '\0'));
}

// A file longer than its header's total: the records past the total stay readable and growth
// starts at the file's end, so a save never makes the file shorter.
struct LongerThanTotal {
    const char* name;
    bool totalCut;      // the header's total moved down to the start of the second entry
    int zeroUnitsAdded; // units of zeros after the chain, as a crash during growth leaves them
};

class FileLongerThanTotal : public StoreFixture, public ::testing::WithParamInterface<LongerThanTotal>
{
};

TEST_P(FileLongerThanTotal, SavingKeepsEveryRecordAndNeverShrinksTheFile)
{
    const LongerThanTotal& c = GetParam();
    const QList<DiaryDate> dates{{2024, 5, 1}, {2024, 5, 2}, {2024, 5, 3}};
    for (const DiaryDate& d : dates) {
        EntryData e;
        e.date = d;
        e.title = QStringLiteral("題%1").arg(d.day);
        // Each day gets a letter of its own, one code point further per day, so a body read back
        // under the wrong date shows up.
        e.body = QString(400, QChar(u'あ' + d.day));
        ASSERT_TRUE(store.SaveEntry(e));
    }
    // A unit number of 0 means that no record was found; it cannot be a record's place because
    // unit 0 is the header.
    const Unit second = StoreInternals::EntryHead(store, dates[1]);
    ASSERT_NE(second, 0u);
    store.Close();
    if (c.zeroUnitsAdded) {
        ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() + c.zeroUnitsAdded * rec::kUnit));
    }
    // With the total cut to where the second entry's head starts, that head and whatever follows
    // it lie past the total, although still inside the file.
    if (c.totalCut)
        PatchUnit(path, 0, [second](uint8_t* h) { rec::Put32(h, rec::hdr::Total, uint32_t(second)); });
    const qint64 before = QFileInfo(path).size();

    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // A file longer than its total is accepted, unlike the opposite case, where the total claims
    // more units than the file has.
    ASSERT_TRUE(store.Verify());
    EntryData added;
    added.date = {2024, 6, 1};
    added.title = QStringLiteral("新");
    added.body = QStringLiteral("新しい本文"); // the file has no free run: it grows
    ASSERT_TRUE(store.SaveEntry(added));
    EXPECT_GE(QFileInfo(path).size(), before);

    Reopen();
    ASSERT_TRUE(store.Verify());
    // After the save has grown the file, its size and the header's total agree again, whichever of
    // the two was off before.
    EXPECT_EQ(QFileInfo(path).size(), qint64(store.TotalUnits() * rec::kUnit));
    for (const DiaryDate& d : dates) {
        QString title;
        EXPECT_TRUE(store.ReadEntryHead(d, &title, nullptr, nullptr)) << d.Key().toStdString();
        EXPECT_EQ(title, QStringLiteral("題%1").arg(d.day));
        EXPECT_EQ(store.ReadPlainBodyText(d), QString(400, QChar(u'あ' + d.day)));
    }
    EXPECT_EQ(store.ReadPlainBodyText(added.date), added.body);
}

INSTANTIATE_TEST_SUITE_P(Table, FileLongerThanTotal,
                         ::testing::Values(LongerThanTotal{"TotalCutToARecordBoundary", true, 0},
                                           LongerThanTotal{"ZerosAfterTheChain", false, 40},
                                           LongerThanTotal{"TotalCutAndZerosAfter", true, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, GrowthOnAFullDiskShowsCannotWriteMoreAndRestoresTheLength)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString mnt = testenv::NewDir(QStringLiteral("tmpfs"));
    // The 65,536 bytes have room for the header and two records, 128 + 2 * 25,600 = 51,328 bytes;
    // a third would need 76,928.
    if (mount("marlune-test", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    {
        // The inner block ends the store's life before umount, which fails while a file on the
        // mount is still open.
        CDiaryStore small(&ui);
        const QString p = mnt + QStringLiteral("/Marlune42.dat");
        small.SetPath(p);
        ASSERT_TRUE(small.Create(p));
        ASSERT_EQ(small.Open(), CDiaryStore::Opened);
        QByteArray r(200 * 128, '\0'); // 25,600 bytes: the third does not fit into 64 KiB
        r[0] = rec::Attachment;
        rec::Put32(reinterpret_cast<uint8_t*>(r.data()), 8, 200);
        bool ok = true;
        int written = 0;
        // The bound of 10 ends the loop if no write ever fails; the check on ok then reports it.
        while (ok && written < 10) {
            ok = RecordFileOf(small).WriteRecord(reinterpret_cast<const uint8_t*>(r.constData()));
            written += ok;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(ui.messages.contains(Str::CannotWriteMore));
        // The size must match the total again, so whatever the failed write added to the file has
        // been given back.
        EXPECT_EQ(QFileInfo(p).size(), qint64(small.TotalUnits() * 128));
        small.Close();
        ASSERT_EQ(small.Open(), CDiaryStore::Opened);
        EXPECT_TRUE(small.Verify());
        small.Close();
    }
    umount(QFile::encodeName(mnt).constData());
}
} // namespace

namespace
{
// A process with no room left for another thread's stack: the background close cannot start its
// thread, and must close the descriptor itself instead of throwing out of the file swap.
TEST(PlatformFile, CloseInBackgroundWithoutAThreadClosesHereAndDoesNotThrow)
{
    // The address space limit cannot be undone once the hard limit is lowered, so it is set in a
    // child process and the rest of the suite keeps its room.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        long pages = 0;
        // The first number in statm is the process's whole address space in pages. If it cannot be
        // read, pages stays 0 and the child reports a failed setup.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The limit is the space in use plus 256 KiB, far less than the usual stack of a new
        // thread, while small allocations still fit.
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (256u << 10);
        const rlimit limit{room, room};
        // Status 2 means that the setup failed, status 1 that the descriptor stayed open, so the
        // parent's message tells them apart.
        if (fd < 0 || pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        CPlatformFile::CloseInBackground(fd);
        // A thread stack the parent left cached can still let the thread start after all (the suite
        // run whole has had threads before this fork); then the descriptor closes a moment later.
        bool closed = false;
        // The wait is at most 200 * 10 ms, or 2 seconds. A closed descriptor shows itself when
        // fcntl fails with EBADF.
        for (int wait = 0; wait < 200 && !closed; ++wait) {
            closed = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
            if (!closed)
                ::usleep(10000);
        }
        ::_exit(closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exception that leaves the child uncaught ends it by a signal, so a normal exit is the
    // proof that nothing was thrown out.
    ASSERT_TRUE(WIFEXITED(status)) << "the close threw (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
