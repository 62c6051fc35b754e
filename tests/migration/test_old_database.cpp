// The migration of old databases end to end: the real MarluneConv reads the fixture databases, the
// intake takes its output in, and the data file is swapped; cancel, crash and damage on the way.
#include "platform/CConvertChannel.h"
#include "store/Codepage932.h"
#include "store/Conv21File.h"
#include "tests/migration/MigrationTestUtil.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>

namespace
{
// The colour expected for title colour codes 0 to 15, with the code as index: code 1 gives
// 0x0000FF. ExpectHolds checks the range before it indexes.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                   0x00FFFF, 0x808080, 0x404040, 0x000080, 0x800000, 0x008000,
                                   0x808000, 0x800080, 0x008080, 0xFFFFFF};

// Reads by position and leaves missing parts at 0: "2004/03" has seven characters, so the month is
// 3 and the day 0. It does not use the converter's ParseOldDate, so a mistake there cannot hide in
// the expectation.
DiaryDate DateOf(const QString& text)
{
    DiaryDate d;
    d.year = text.left(4).toInt();
    d.month = text.size() > 4 ? text.mid(5, 2).toInt() : 0;
    d.day = text.size() >= 8 ? text.mid(8, 2).toInt() : 0;
    return d;
}

// Limits are in CP932 bytes, not characters, so the text is cut in that encoding and decoded
// again: 40 bytes are 20 kanji or 40 Latin letters.
QString Cut(const QString& text, int bytes)
{
    return FromCp932(ToCp932(text).left(bytes));
}

// Lower-case hex, the form in which the expectations are compared.
QByteArray Sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Everything the expectations list is in the store: the last Main row of each date, every note,
// the first attachment of each date and number.
void ExpectHolds(CDiaryStore& store, const QJsonObject& expect)
{
    const QJsonObject tables = expect[QStringLiteral("tables")].toObject();
    // Rows are put in by date in file order, so a later row replaces an earlier one and only the
    // last of each date is checked.
    QMap<QString, QJsonObject> lastOfDate;
    for (const QJsonValue& row : tables[QStringLiteral("Main")].toArray())
        lastOfDate[row[QStringLiteral("日付")].toString()] = row.toObject();
    for (const QJsonObject& row : lastOfDate) {
        const DiaryDate date = DateOf(row[QStringLiteral("日付")].toString());
        EntryHeadFields head;
        // A failed ASSERT leaves only this function; the test that called it goes on with its own
        // checks.
        ASSERT_TRUE(store.ReadEntryHead(date, &head)) << date.Key().toStdString();
        EXPECT_EQ(head.title, Cut(row[QStringLiteral("タイトル")].toString(), 40));
        // Two limits apply, 20 bytes and then 10 characters. Ten kanji pass both, while 20 Latin
        // letters pass the first and are halved by the second.
        EXPECT_EQ(head.weather, Cut(row[QStringLiteral("天気")].toString(), 20).left(10));
        // Only the low byte of the code counts, so -1 becomes 255. From 16 on there is no palette
        // entry and the colour must be 0xFFFFFF.
        const int colour = row[QStringLiteral("タイトル色コード")].toInt() & 0xFF;
        EXPECT_EQ(head.colours.titleColour, colour < 16 ? kPalette[colour] : 0xFFFFFFu);
        const QString body = store.ReadPlainBodyText(date);
        const QJsonValue content = row[QStringLiteral("内容")];
        // The expectations hold a body either as plain text or as a $memo object with the hash of
        // its UTF-8 form. A null content reads as an empty string, so the body must then be empty
        // too.
        if (content.isObject()) {
            EXPECT_EQ(Sha(body.toUtf8()),
                      content[QStringLiteral("$memo")][QStringLiteral("sha256_utf8")].toString().toLatin1());
        } else {
            EXPECT_EQ(body, content.toString());
        }
    }
    // A table the expectations do not list gives an empty array here, so the loop does not run and
    // a database without sticky notes needs no special case.
    for (const QJsonValue& row : tables[QStringLiteral("Husen")].toArray()) {
        const auto note = store.ReadStickyNote(DateOf(row[QStringLiteral("日付")].toString()));
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->text, Cut(row[QStringLiteral("タイトル")].toString(), 40));
        EXPECT_EQ(note->face, row[QStringLiteral("フォント名")].toString());
        EXPECT_EQ(note->weight, row[QStringLiteral("フォント太さ")].toInt());
        EXPECT_EQ(note->background, uint32_t(row[QStringLiteral("背景色コード")].toInt()));
    }
    QSet<QString> seen;
    for (const QJsonValue& row : tables[QStringLiteral("AttachedFile")].toArray()) {
        const DiaryDate date = DateOf(row[QStringLiteral("日付")].toString());
        const int number = row[QStringLiteral("SEQ")].toInt();
        const QString key = date.Key() + QLatin1Char('-') + QString::number(number);
        if (seen.contains(key))
            continue; // the converter keeps the first of a date and number
        seen.insert(key);
        const auto found = store.FindAttachment(date, number);
        ASSERT_TRUE(found) << number;
        const AttachmentInfo& info = *found;
        const QJsonObject binary = row[QStringLiteral("内容")][QStringLiteral("$binary")].toObject();
        QByteArray data;
        ASSERT_TRUE(store.ReadAttachmentData(info.record, &data));
        // The expected name takes the way of the real one: to CP932, shortened to at most 256
        // bytes, and back. Size and hash are compared under that name.
        if (info.name ==
            FromCp932(CConv21File::ShortenName(ToCp932(row[QStringLiteral("ファイル名")].toString())))) {
            EXPECT_EQ(int(info.fileSize), binary[QStringLiteral("bytes")].toInt());
            EXPECT_EQ(Sha(data), binary[QStringLiteral("sha256")].toString().toLatin1());
        }
    }
}

// An empty password means the database is not protected, and the user must then not be asked.
struct FixtureCase {
    const char* file;
    const char* password;
};

class MigrateFixture : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(MigrateFixture, EverythingArrivesAndTheDatabaseIsKeptAsBackup)
{
    const FixtureCase c = GetParam();
    OldDbSetup s(QString::fromUtf8(c.file));
    FixedPassword password({QString::fromUtf8(c.password)});
    // The options hold only a pointer, so the password object has to live until Migrate returns.
    s.options.password = &password;
    ScriptedProgress progress;
    ASSERT_TRUE(s.Migrate(progress));
    ExpectHolds(s.store, Expectations(QString::fromUtf8(c.file)));
    EXPECT_EQ(s.store.GetPassword(), QString::fromUtf8(c.password));
    // The first character decides: an empty string starts with its terminating zero and expects no
    // question, any other expects exactly one, as the first answer is right.
    EXPECT_EQ(password.asked, *c.password ? 1 : 0);
    EXPECT_FALSE(QFile::exists(s.oldPath));
    EXPECT_TRUE(QFile::exists(s.BackupPath()));
    EXPECT_TRUE(s.ui.messages.contains(Str::OldBackupSaved));
    EXPECT_TRUE(s.ui.messages.contains(Str::OldMigrated));
    // Numbered messages and free texts are recorded apart. A successful run reports only by
    // number, so any text here is an error, and it is printed.
    EXPECT_TRUE(s.ui.texts.isEmpty()) << s.ui.texts.join(QLatin1Char('|')).toStdString();
    // The converter fills the first half of the bar and the intake the second, up to 100.
    EXPECT_TRUE(progress.percents.contains(50));
    EXPECT_TRUE(progress.percents.contains(100));
    s.ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MigrateFixture,
                         ::testing::Values(FixtureCase{"Marlune.mdb", ""},
                                           FixtureCase{"Marlune11.mdb", "abc"},
                                           FixtureCase{"Marlune17.dat", ""},
                                           FixtureCase{"missing-husen.mdb", ""}));

// The fixture has two rows for 15 March and one attachment number used twice on that day. The
// later text wins, but among attachments the first one stays, which leaves two in the list. The
// attachment of 16 March has a name over the limit and must keep its extension within 256 bytes.
TEST(MigrateOldDatabase, SameDateTwiceKeepsTheLaterRowAndDuplicateAttachmentIsSkipped)
{
    OldDbSetup s(QStringLiteral("Marlune.mdb"));
    ScriptedProgress progress;
    ASSERT_TRUE(s.Migrate(progress));
    EXPECT_EQ(s.store.ReadPlainBodyText({2004, 3, 15}),
              QStringLiteral("同じ日付の二つ目の行。\r\nこちらが後から書かれた内容。"));
    const std::vector<AttachmentInfo> list = s.store.ListAttachments({2004, 3, 15});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, QStringLiteral("写真.jpg"));
    EXPECT_EQ(list[1].name, QStringLiteral("メモ.txt"));
    const std::vector<AttachmentInfo> cut = s.store.ListAttachments({2004, 3, 16});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(cut[0].name.endsWith(QStringLiteral(".txt")));
    EXPECT_LE(ToCp932(cut[0].name).size(), 256);
}

// The answers are given in the order typed; an empty list stands for a user who gives none.
struct PasswordCase {
    QStringList typed;
    bool migrated;
    int wrongMessages;
};

TEST(MigrateOldDatabase, PasswordRightOnSecondTryOrWrongThrice)
{
    // The comparison is exact: capitals, full-width letters and a trailing blank all count as
    // wrong. The third wrong answer ends the migration, while giving no answer ends it without any
    // message about a wrong password.
    const PasswordCase cases[] = {
        {{QStringLiteral("ABC"), QStringLiteral("abc")}, true, 1},
        {{QStringLiteral("x"), QStringLiteral("ａｂｃ"), QStringLiteral("abc ")}, false, 3},
        {{}, false, 0}};
    for (const PasswordCase& c : cases) {
        OldDbSetup s(QStringLiteral("Marlune11.mdb"));
        const QByteArray before = Checksum(s.dataPath);
        FixedPassword password(c.typed);
        s.options.password = &password;
        ScriptedProgress progress;
        EXPECT_EQ(s.Migrate(progress), c.migrated);
        EXPECT_EQ(s.ui.messages.count(Str::WrongPassword), c.wrongMessages);
        // The notice that the database is protected comes once, however many attempts follow.
        EXPECT_EQ(s.ui.messages.count(Str::OlderPasswordProtected), 1);
        EXPECT_EQ(QFile::exists(s.oldPath), !c.migrated);
        if (!c.migrated) {
            // The store is closed before the checksum, so that closing it is covered as well: it
            // must not write anything either.
            s.store.Close();
            EXPECT_EQ(Checksum(s.dataPath), before);
        }
        s.ExpectNothingLeft();
    }
}

// Cancels once the bar passes `above`: 50 lets the converter finish and stops the intake.
class CancelAbove : public ScriptedProgress
{
public:
    explicit CancelAbove(int limit) : m_limit(limit) {}
    // Returning false asks for the cancel. With a limit of 50, step 50 still goes on and 51 stops;
    // a limit of 100 lets every step up to the end pass.
    bool Step(int percent) override
    {
        percents.append(percent);
        return percent <= m_limit;
    }

private:
    int m_limit;
};

// Presses Cancel while the converter waits for its password answer, so that it sees the request at
// its first row whatever the speed of either side.
class CancelDuringPassword : public FixedPassword
{
public:
    // The path must be the one the migration uses, because the shared objects are found by it.
    CancelDuringPassword(const QString& intermediate)
        : FixedPassword({QStringLiteral("abc")}), m_path(intermediate)
    {
    }
    std::optional<QString> AskPassword() override
    {
        // A second channel opened on the same objects, so the request reaches the converter as if
        // the program itself had set it. The right password is given afterwards; otherwise the run
        // would end over the password and not over the cancel.
        CConvertChannel channel;
        EXPECT_TRUE(channel.Open(m_path));
        channel.Set(CConvertChannel::Cancel);
        return FixedPassword::AskPassword();
    }

private:
    QString m_path;
};

// Looks into the shared block while the user is asked: the password is no longer there, so a kill
// of the program now leaves nothing of it in shared memory.
class PasswordGoneWhileAsked : public FixedPassword
{
public:
    explicit PasswordGoneWhileAsked(const QString& intermediate)
        : FixedPassword({QStringLiteral("abc")}), m_path(intermediate)
    {
    }
    std::optional<QString> AskPassword() override
    {
        CConvertChannel channel;
        EXPECT_TRUE(channel.Open(m_path));
        // The guard is a temporary and lets go of the lock at the end of this statement, before
        // the answer is given and the converter goes on.
        slotHeldPassword = CConvertChannel::CLocked(channel).HasPassword();
        return FixedPassword::AskPassword();
    }
    // Starts as true, so the test also fails if the question never comes and nobody looks.
    bool slotHeldPassword = true;

private:
    QString m_path;
};

TEST(MigrateOldDatabase, ThePasswordLeavesSharedMemoryAsSoonAsItIsTaken)
{
    OldDbSetup s(QStringLiteral("Marlune11.mdb"));
    PasswordGoneWhileAsked password(s.options.intermediatePath);
    s.options.password = &password;
    ScriptedProgress progress;
    EXPECT_TRUE(s.Migrate(progress));
    EXPECT_EQ(password.asked, 1);
    EXPECT_FALSE(password.slotHeldPassword);
}

// The first half uses the protected database and cancels at the password question, with a bar
// limit that never stops. The second uses the unprotected one, where no question comes and the bar
// stops the run once it is past 50.
TEST(MigrateOldDatabase, CancelInEitherHalfChangesNothing)
{
    for (int half = 1; half <= 2; ++half) {
        OldDbSetup s(half == 1 ? QStringLiteral("Marlune11.mdb") : QStringLiteral("Marlune.mdb"));
        const QByteArray before = Checksum(s.dataPath);
        const QByteArray oldBefore = Checksum(s.oldPath);
        CancelDuringPassword password(s.options.intermediatePath);
        s.options.password = &password;
        CancelAbove progress(half == 1 ? 100 : 50);
        EXPECT_FALSE(s.Migrate(progress));
        // In the first half the notice arrives as a text, in the second as a message number, so
        // each is looked for in its own list.
        if (half == 1) {
            EXPECT_EQ(s.ui.texts, QStringList{MarluneString(Str::Cancelled)});
        } else {
            EXPECT_TRUE(s.ui.messages.contains(Str::Cancelled));
        }
        s.store.Close();
        EXPECT_EQ(Checksum(s.dataPath), before);
        EXPECT_EQ(Checksum(s.oldPath), oldBefore);
        s.ExpectNothingLeft();
    }
}

// The converter dies (here while it waits for the password): the program goes on with its data.
class KillConverter : public FixedPassword
{
public:
    KillConverter() : FixedPassword({QStringLiteral("abc")}) {}
    std::optional<QString> AskPassword() override
    {
        // Taken while the converter waits, so it is sure to be running. The list is kept for the
        // test, which expects exactly one child.
        killed = ConverterChildren();
        for (pid_t pid : killed)
            ::kill(pid, SIGKILL);
        // The answer is the right one, so the failure can only come from the converter's death.
        return FixedPassword::AskPassword();
    }
    QList<pid_t> killed;
};

TEST(MigrateOldDatabase, ConverterKilledMidRunLeavesNothingBehind)
{
    OldDbSetup s(QStringLiteral("Marlune11.mdb"));
    const QByteArray before = Checksum(s.dataPath);
    KillConverter password;
    s.options.password = &password;
    ScriptedProgress progress;
    EXPECT_FALSE(s.Migrate(progress));
    EXPECT_EQ(password.killed.size(), 1);
    // The failed run must leave the store open and usable, without the caller opening it again.
    EXPECT_TRUE(s.store.IsOpen());
    s.store.Close();
    EXPECT_EQ(Checksum(s.dataPath), before);
    EXPECT_TRUE(QFile::exists(s.oldPath));
    s.ExpectNothingLeft();
}

// Eleven damaged copies go through the whole migration: six cut short, then five with one page of
// noise. A run may succeed on noise, but a failed one must say why and leave the data file as it
// was.
TEST(MigrateOldDatabase, DamagedDatabasesFailWithAMessage)
{
    QFile fixture(testenv::Fixture(QStringLiteral("olddb/Marlune.mdb")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    std::vector<QByteArray> damaged;
    for (qsizetype cut : {qsizetype(0), qsizetype(100), qsizetype(2048), qsizetype(4096), qsizetype(4096 * 3),
                          good.size() / 2})
        damaged.push_back(good.left(cut));
    // Pages overwritten with noise: the catalog, a table definition, the data.
    uint32_t seed = 12345;
    for (qsizetype page : {1, 2, 3, 5, 8}) {
        QByteArray b = good;
        for (qsizetype i = page * 4096; i < std::min(b.size(), (page + 1) * 4096); ++i) {
            // A fixed seed gives the same noise on each run, so a failure can be repeated. The
            // seed is carried on from page to page, which gives each its own bytes; the unsigned
            // product wraps, and the top byte is used.
            seed = seed * 1103515245u + 12345u;
            b[i] = char(seed >> 24);
        }
        damaged.push_back(b);
    }
    // One clock for all eleven runs: 30 seconds together, under three each on average, so a
    // converter that stalls on damage shows up here.
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < damaged.size(); ++i) {
        OldDbSetup s(QStringLiteral("Marlune.mdb"));
        QFile f(s.oldPath);
        // Overwrites the copy made by the setup, which is writable for this reason; the fixture
        // itself stays as it is.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged[i]);
        f.close();
        const QByteArray before = Checksum(s.dataPath);
        ScriptedProgress progress;
        const bool migrated = s.Migrate(progress);
        // Noise may leave some page unread; whatever it does, the converter never takes the program
        // down, and a failure is always explained.
        if (!migrated) {
            EXPECT_FALSE(s.ui.texts.isEmpty()) << i;
            s.store.Close();
            EXPECT_EQ(Checksum(s.dataPath), before) << i;
        }
        if (i < 5) { // cut before the last table's pages
            EXPECT_FALSE(migrated) << i;
        }
        s.ExpectNothingLeft();
    }
    EXPECT_LT(timer.elapsed(), 30000);
}

// Cut where libmdb still opens every table: the last page (the attachments) gone, or a cut inside a
// page (a long body and the sticky note). What could not be read fails the whole migration.
TEST(MigrateOldDatabase, APartlyReadableDatabaseIsDamagedNotMigratedInPart)
{
    QFile fixture(testenv::Fixture(QStringLiteral("olddb/Marlune.mdb")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    // The cuts below are chosen for this size. Of 53 pages, 52 * 4096 drops just the last, and
    // 150000 ends 2544 bytes into the page after the first 36. A fixture of another size would
    // need new cuts.
    ASSERT_EQ(good.size(), 53 * 4096);
    for (const qsizetype cut : {qsizetype(52 * 4096), qsizetype(150000)}) {
        OldDbSetup s(QStringLiteral("Marlune.mdb"));
        QFile f(s.oldPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(good.left(cut));
        f.close();
        const QByteArray before = Checksum(s.dataPath);
        ScriptedProgress progress;
        EXPECT_FALSE(s.Migrate(progress)) << cut;
        EXPECT_TRUE(s.ui.texts.contains(MarluneString(Str::ConvDataBroken))) << cut;
        EXPECT_TRUE(QFile::exists(s.oldPath)) << cut;
        // The backup belongs to a finished migration, so after a failure the database must still
        // be under its old name only.
        EXPECT_FALSE(QFile::exists(s.BackupPath())) << cut;
        s.store.Close();
        EXPECT_EQ(Checksum(s.dataPath), before) << cut;
        s.ExpectNothingLeft();
    }
}

// The whole list is compared, so the user is told once and not again by a second text.
TEST(MigrateOldDatabase, NoSystemRowIsADamagedDatabase)
{
    OldDbSetup s(QStringLiteral("broken-nosystemrow.mdb"));
    ScriptedProgress progress;
    EXPECT_FALSE(s.Migrate(progress));
    EXPECT_EQ(s.ui.texts, QStringList{MarluneString(Str::ConvDataBroken)});
    EXPECT_TRUE(QFile::exists(s.oldPath));
    s.ExpectNothingLeft();
}

TEST(MigrateOldDatabase, MissingConverterIsTold)
{
    OldDbSetup s(QStringLiteral("Marlune17.dat"));
    // A path in the new data folder, where no such program exists. The message must be the only
    // one, with no further notice about a cancel or a broken database.
    s.options.converterPath = QDir(s.folder).filePath(QStringLiteral("MarluneConv"));
    ScriptedProgress progress;
    EXPECT_FALSE(s.Migrate(progress));
    EXPECT_EQ(s.ui.messages, QList<int>{Str::ConverterMissing});
    s.ExpectNothingLeft();
}

TEST(MigrateOldDatabase, StaleObjectsOfACrashedRunAreReplaced)
{
    OldDbSetup s(QStringLiteral("Marlune17.dat"));
    const QString path = s.options.intermediatePath;
    // A crashed run's objects: a block and a progress event left signalled.
    const int fd = shm_open(CConvertChannel::BlockName(path).toUtf8().constData(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The initial value 1 makes the semaphore signalled. A run that took it over instead of
    // replacing it would see progress that nobody reported.
    sem_t* stale = sem_open(CConvertChannel::EventName(CConvertChannel::Progress, path).toUtf8().constData(),
                            O_CREAT, 0600, 1u);
    ASSERT_NE(stale, SEM_FAILED);
    // Closing gives up only this process's handle; the named semaphore stays, just as the block
    // outlives its descriptor. That is the state a crash leaves.
    sem_close(stale);
    // Makes sure the leftovers are really found under this path; without them the run would prove
    // nothing.
    ASSERT_TRUE(CConvertChannel::AnyExists(path));
    ScriptedProgress progress;
    EXPECT_TRUE(s.Migrate(progress));
    s.ExpectNothingLeft();
}

// An event is signalled once however many set it at once: two sides setting it together must not
// leave it counted twice, or a later wait would see a report that was never sent.
TEST(ConvertChannel, AnEventSetFromManySidesAtOnceIsSignalledOnce)
{
    // The names of the shared objects come from the path, so a folder of its own keeps this
    // channel apart from other tests.
    const QString path =
        QDir(testenv::NewDir(QStringLiteral("channel"))).filePath(QStringLiteral("conv21.tmp"));
    CConvertChannel owner;
    ASSERT_TRUE(owner.Create(path));
    constexpr int kSides = 4;
    std::vector<std::unique_ptr<CConvertChannel>> sides;
    for (int i = 0; i < kSides; ++i) {
        sides.push_back(std::make_unique<CConvertChannel>());
        ASSERT_TRUE(sides.back()->Open(path));
    }
    // Sets that overlap are a matter of timing, so one round proves little and the race is tried
    // 300 times.
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (auto& side : sides)
            threads.emplace_back([&ready, &side] {
                ++ready;
                // Each thread spins until all four are there, so that the calls to Set fall as
                // close together as possible; starting a thread takes far longer than setting an
                // event.
                while (ready.load() < kSides) {
                }
                side->Set(CConvertChannel::Progress);
            });
        for (std::thread& t : threads)
            t.join();
        // Takes signals until none is left: 0 would mean a lost event, 2 or more a counted one.
        // Emptying it also gives the next round a clear start. All threads are joined by now, so
        // the ASSERT may leave the test.
        int taken = 0;
        while (owner.TryWait(CConvertChannel::Progress))
            ++taken;
        ASSERT_EQ(taken, 1) << "round " << round;
    }
}

// The block's fields only through the lock's guard; a message too long is cut, the password slot is
// empty once taken.
TEST(ConvertChannel, TheGuardedBlockKeepsItsFieldsInBounds)
{
    const QString path =
        QDir(testenv::NewDir(QStringLiteral("channel"))).filePath(QStringLiteral("conv21.tmp"));
    CConvertChannel diary, converter;
    ASSERT_TRUE(diary.Create(path));
    ASSERT_TRUE(converter.Open(path));
    {
        // The inner scope releases the lock before the other side takes its guard on the same
        // block; with both held in one thread the test would wait for itself.
        CConvertChannel::CLocked block(converter);
        block.SetMessage(QByteArray(5000, 'm'));
        block.SetPassword(QByteArray(40, 'p'));
        block.SetProgress(42);
    }
    CConvertChannel::CLocked block(diary);
    // Of 5000 bytes 1023 arrive, and of the 40 password bytes 15. Neither may run into its
    // neighbour, so the progress value set last must still read 42.
    EXPECT_EQ(block.Message(), QByteArray(1023, 'm'));
    EXPECT_EQ(block.Progress(), 42);
    EXPECT_EQ(block.TakePassword(), QByteArray(15, 'p'));
    EXPECT_FALSE(block.HasPassword());
    // Taking a second time is allowed and gives an empty array, not the old password.
    EXPECT_EQ(block.TakePassword(), QByteArray());
}

// The converter waiting for its password answer ends when the program that started it is gone.
TEST(Converter, EndsWhenTheDiaryProgramIsGone)
{
    const QString folder = testenv::NewDir(QStringLiteral("orphan"));
    const QString oldPath = QDir(folder).filePath(QStringLiteral("Marlune11.mdb"));
    ASSERT_TRUE(QFile::copy(testenv::Fixture(QStringLiteral("olddb/Marlune11.mdb")), oldPath));
    const QString intermediate = QDir(folder).filePath(QStringLiteral("conv21.tmp"));
    // The file and the channel must be there before the converter starts, as the diary program
    // would have made them.
    ASSERT_TRUE(CConv21File::CreateEmpty(intermediate, FileKey(BuiltInKeyPhrase())));
    CConvertChannel channel;
    ASSERT_TRUE(channel.Create(intermediate));
    QProcess shell;
    // The shell starts the converter in the background, prints its pid and ends, so the converter
    // loses its parent at once. $0, $1 and $2 are the converter, the old database and the
    // intermediate file, quoted against blanks in the paths.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" \"$2\" & echo $!"),
                                       QStringLiteral(MARLUNE_CONVERTER), oldPath, intermediate});
    ASSERT_TRUE(shell.waitForFinished(5000));
    const pid_t converter = pid_t(shell.readAllStandardOutput().trimmed().toInt());
    ASSERT_GT(converter, 0);
    // Once the request is there, the converter has put up its password and is waiting. The clock
    // starts only now, so opening the database does not count towards the five seconds.
    ASSERT_TRUE(channel.Wait(CConvertChannel::PasswordRequest, 10000));
    QElapsedTimer timer;
    timer.start();
    // No stat file means the process is gone; state Z means it has ended and only waits to be
    // collected. The program name stands in parentheses and may itself contain one, so the state
    // is looked for two characters after the last.
    auto running = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(converter));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line[line.lastIndexOf(')') + 2] != 'Z';
    };
    while (running() && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(running());
    // The converter wiped the password it had put up: nobody took it.
    EXPECT_FALSE(CConvertChannel::CLocked(channel).HasPassword());
}

TEST(Cli, MigratesAnOldDatabase)
{
    OldDbSetup s(QStringLiteral("Marlune11.mdb"));
    // The command line program is a process of its own and opens the same data file, so the test
    // gives it up first.
    s.store.Close();
    const QString passwordFile = QDir(s.folder).filePath(QStringLiteral("pw.txt"));
    QFile pw(passwordFile);
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    // The line end is not part of the password: the database opens with "abc", so the program has
    // to drop it.
    pw.write("abc\n");
    pw.close();
    QProcess cli;
    cli.start(QStringLiteral(MARLUNE_CLI),
              {QStringLiteral("--data-dir"), s.folder, QStringLiteral("--password-file"), passwordFile,
               QStringLiteral("migrate"), s.oldPath});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Standard output must hold the JSON result and nothing else, or parsing gives an empty object
    // and the checks fail.
    const QJsonObject result = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    EXPECT_TRUE(result[QStringLiteral("migrated")].toBool());
    EXPECT_EQ(result[QStringLiteral("backup")].toString(), s.BackupPath());
    // The store still has its key and path from the setup, so it can be opened again on the file
    // the other process has changed.
    ASSERT_EQ(s.store.Open(), CDiaryStore::Opened);
    EXPECT_EQ(s.store.ReadPlainBodyText({2003, 12, 25}), QStringLiteral("プレゼントを交換した。"));
}
} // namespace
