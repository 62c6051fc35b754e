// marlune-cli on a sealed data file: seal, open with the passphrase file or the recovery code, change
// the passphrase, make a new recovery key, compact, unseal.
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
using testenv::CliRun;

// Writes the text as UTF-8 with a line feed after it, and returns the path to hand to an option
// that takes a file. The tests use it for passphrases, recovery keys and a long entry body alike.
// A second call with the same directory and name replaces the earlier content, so secrets that are
// compared with each other get names of their own.
QString SecretFile(const QString& dir, const QString& name, const QString& text)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8() + "\n");
    return path;
}

// Takes the JSON object on the last line of the output, so lines printed before it do not matter.
// Trimming comes first because a final line feed would otherwise make the last piece empty. Output
// that is not a JSON object gives an empty object, whose members read as an empty string or false.
QJsonObject LastJson(const CliRun& r)
{
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    return QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

// One diary goes through the whole sequence, so each step depends on the state the step before it
// left. After the seal, the rekey and the new recovery key, titleWith tries secrets that should
// open the file and ones that should not.
TEST(CliSealed, SealOpenRekeyRecoverAndUnseal)
{
    const QString root = testenv::NewDir(QStringLiteral("cli-sealed"));
    const QString dir = root + QStringLiteral("/data");
    const QString first =
        SecretFile(root, QStringLiteral("first"), QStringLiteral("長い長い合言葉 with spaces"));
    const QString second = SecretFile(root, QStringLiteral("second"), QStringLiteral("二つ目"));
    const QString wrong = SecretFile(root, QStringLiteral("wrong"), QStringLiteral("違う"));
    // The password option goes in front of the command and its arguments. An empty secret adds no
    // option at all, which is how the unsealed steps and the attempt without a passphrase are run.
    auto cli = [&](QStringList args, const QString& secret = QString()) {
        if (!secret.isEmpty())
            args = QStringList{QStringLiteral("--password-file"), secret} + args;
        return testenv::RunCli(dir, args);
    };
    // An empty result stands for a failed get. The stored title is not empty, so comparing with
    // QString() tells a refusal from a successful read.
    auto titleWith = [&](const QString& secret) {
        const CliRun r = cli({QStringLiteral("get"), QStringLiteral("2024-05-01")}, secret);
        return r.exitCode == 0 ? LastJson(r).value(QStringLiteral("title")).toString() : QString();
    };
    const QString title = QStringLiteral("封をした日");

    ASSERT_EQ(cli({QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(
        cli({QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--title"), title}).exitCode,
        0);
    CliRun r = cli({QStringLiteral("seal"), QStringLiteral("--new-password-file"), first});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(LastJson(r).value(QStringLiteral("sealed")).toBool());
    const QString recovery = LastJson(r).value(QStringLiteral("recovery_key")).toString();
    // Checked before the key is written to a file: a missing member would read as an empty string,
    // and the later steps would then fail far from the cause.
    ASSERT_EQ(recovery.size(), 39);
    const QString recoveryFile = SecretFile(root, QStringLiteral("recovery"), recovery);

    // Without the passphrase, or with a wrong one, nothing is read.
    r = cli({QStringLiteral("get"), QStringLiteral("2024-05-01")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("パスフレーズが違います"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(title));
    EXPECT_EQ(titleWith(wrong), QString());
    EXPECT_EQ(titleWith(first), title);
    EXPECT_EQ(titleWith(recoveryFile), title);

    // The old passphrase opens the file and the new one comes from its own option. Only the
    // passphrase is exchanged: the recovery key handed out by the seal has to keep working.
    r = cli({QStringLiteral("rekey"), QStringLiteral("--new-password-file"), second}, first);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(LastJson(r).value(QStringLiteral("passphrase_changed")).toBool()) << r.out.toStdString();
    EXPECT_EQ(titleWith(first), QString());
    EXPECT_EQ(titleWith(second), title);
    EXPECT_EQ(titleWith(recoveryFile), title);

    // The reverse of the rekey: the passphrase stays, while the new recovery key puts the earlier
    // one out of use.
    r = cli({QStringLiteral("recovery-key")}, second);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString fresh = SecretFile(root, QStringLiteral("fresh"),
                                     LastJson(r).value(QStringLiteral("recovery_key")).toString());
    EXPECT_EQ(titleWith(recoveryFile), QString());
    EXPECT_EQ(titleWith(fresh), title);

    r = cli({QStringLiteral("search"), QStringLiteral("封")}, second);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2024-05-01"))) << r.out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("compact")}, second).exitCode, 0);
    r = cli({QStringLiteral("seal-status")}, second);
    EXPECT_TRUE(LastJson(r).value(QStringLiteral("sealed")).toBool()) << r.out.toStdString();
    // The default of -1 makes a missing member fail the comparison, where a default of 0 would
    // pass as "no damage".
    EXPECT_EQ(LastJson(r).value(QStringLiteral("damaged_records")).toInt(-1), 0) << r.out.toStdString();
    EXPECT_EQ(titleWith(second), title);

    r = cli({QStringLiteral("unseal")}, second);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(titleWith(QString()), title);
    r = cli({QStringLiteral("seal-status")});
    EXPECT_FALSE(LastJson(r).value(QStringLiteral("sealed")).toBool()) << r.out.toStdString();
}

// Merging from a sealed diary: its passphrase comes from --source-password-file; a wrong one or none
// merges nothing and leaves both diaries as they were.
TEST(CliSealed, MergeFromASealedSourceTakesItsPassphrase)
{
    const QString root = testenv::NewDir(QStringLiteral("cli-sealed-merge"));
    const QString target = root + QStringLiteral("/target"), source = root + QStringLiteral("/source");
    const QString pass = SecretFile(root, QStringLiteral("pass"), QStringLiteral("元の日記の合言葉"));
    const QString wrong = SecretFile(root, QStringLiteral("wrong"), QStringLiteral("違う"));
    const QString title = QStringLiteral("別のPCで書いた日");
    auto run = [](const QString& dir, const QStringList& args) { return testenv::RunCli(dir, args); };
    // The target is never sealed, so it is read without a secret. An empty string means the day is
    // not there, which is the state before a successful merge.
    auto targetTitle = [&] {
        const CliRun r = run(target, {QStringLiteral("get"), QStringLiteral("2024-06-02")});
        return r.exitCode == 0 ? LastJson(r).value(QStringLiteral("title")).toString() : QString();
    };
    ASSERT_EQ(run(target, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(run(source, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(
        run(source, {QStringLiteral("put"), QStringLiteral("2024-06-02"), QStringLiteral("--title"), title})
            .exitCode,
        0);
    CliRun r = run(source, {QStringLiteral("seal"), QStringLiteral("--new-password-file"), pass});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString sourceFile = source + QStringLiteral("/Marlune42.dat");
    // Taken after the seal and before the first merge, as the reference for the comparison at the
    // end. The file object lives only inside the lambda, so it is closed before the merges run.
    const QByteArray sealedBytes = [&] {
        QFile f(sourceFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The first round passes no secret option, the second a wrong passphrase. Both run before the
    // successful merge, while an empty targetTitle still proves that nothing arrived.
    for (const QStringList& secret :
         {QStringList{}, QStringList{QStringLiteral("--source-password-file"), wrong}}) {
        r = run(target, QStringList{QStringLiteral("--yes"), QStringLiteral("merge"), source} + secret);
        EXPECT_NE(r.exitCode, 0) << r.out.toStdString();
        EXPECT_EQ(targetTitle(), QString());
    }
    r = run(target, {QStringLiteral("--yes"), QStringLiteral("merge"), source,
                     QStringLiteral("--source-password-file"), pass});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(targetTitle(), title);
    QFile f(sourceFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sealedBytes); // the source is only read
}
// A day whose sealed body is damaged is not read as an empty body: get says so and fails, and the
// other days still read.
TEST(CliSealed, GetOfADamagedBodyFails)
{
    const QString root = testenv::NewDir(QStringLiteral("cli-sealed-damage"));
    const QString dir = root + QStringLiteral("/data");
    const QString secret = SecretFile(root, QStringLiteral("secret"), QStringLiteral("合言葉"));
    auto cli = [&](QStringList args) {
        return testenv::RunCli(dir, QStringList{QStringLiteral("--password-file"), secret} + args);
    };
    QString text;
    // 7919 and 20000 share no factor, so the 3000 characters all differ: the offsets run 0, 7919,
    // 15838, 3757 and so on. The highest possible code is 0x4E00 + 19999 = 0x9C1F, below the
    // surrogates, so each QChar is a whole character.
    for (int i = 0; i < 3000; ++i) // little to compress: the body takes many units
        text += QChar(0x4E00 + (i * 7919) % 20000);
    const QString bodyFile = SecretFile(root, QStringLiteral("body"), text);
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("put"), QStringLiteral("2024-05-01"),
                                    QStringLiteral("--title"), QStringLiteral("無事な日")})
                  .exitCode,
              0);
    ASSERT_EQ(
        testenv::RunCli(dir, {QStringLiteral("put"), QStringLiteral("2024-05-02"), QStringLiteral("--title"),
                              QStringLiteral("傷む日"), QStringLiteral("--body-file"), bodyFile})
            .exitCode,
        0);
    ASSERT_EQ(cli({QStringLiteral("seal"), QStringLiteral("--new-password-file"), secret}).exitCode, 0);
    ASSERT_EQ(cli({QStringLiteral("get"), QStringLiteral("2024-05-02")}).exitCode, 0);

    // The longest record by the slots' clear lengths is the body; a byte of its second unit changes.
    QFile f(dir + QStringLiteral("/Marlune42.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    constexpr qint64 kSlotsAt = 640, kSlot = 176;
    qint64 longest = -1;
    uint32_t longestLength = 0;
    // Walks from record to record: u counts slots, and a record's first four bytes give its length
    // in slots. The condition keeps the whole slot inside the bytes read, and a zero length ends
    // the walk, since u would no longer advance.
    for (qint64 u = 0; kSlotsAt + (u + 1) * kSlot <= bytes.size();) {
        uint32_t length = 0;
        std::memcpy(&length, bytes.constData() + kSlotsAt + u * kSlot, 4);
        if (length == 0)
            break;
        if (length > longestLength) {
            longest = u;
            longestLength = length;
        }
        u += length;
    }
    // Shows that the walk found a record of many units, so the slot after its first one still
    // belongs to it.
    ASSERT_GT(longestLength, 10u);
    // Byte 40 of the record's second slot. With longest = 3 this is 640 + 4 * 176 + 40 = 1384.
    const qint64 at = kSlotsAt + (longest + 1) * kSlot + 40;
    ASSERT_TRUE(f.seek(at));
    // Flipping one bit always gives a different byte and keeps the file's size. The seek before it
    // is needed because readAll left the position at the end, where putChar would append.
    ASSERT_TRUE(f.putChar(char(bytes.at(at) ^ 0x20)));
    // Closing writes out the buffered byte before the next command reads the file from another
    // process.
    f.close();

    CliRun r = cli({QStringLiteral("get"), QStringLiteral("2024-05-02")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("解凍に失敗しました"))) << r.err.toStdString();
    // The other day's record was not touched, so it shows that the damage stays with one entry and
    // the file still opens.
    r = cli({QStringLiteral("get"), QStringLiteral("2024-05-01")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(LastJson(r).value(QStringLiteral("title")).toString(), QStringLiteral("無事な日"));
}
} // namespace
