#include "migration/OldDatabaseMigration.h"

#include "platform/CConvertChannel.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/Conv21File.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstring>

namespace
{
// How long one round of the wait for the converter sleeps: short enough that the window keeps
// painting and a Cancel is seen at once, long enough that the program stays idle meanwhile.
constexpr int kRoundMs = 25;
// After Cancel the converter stops at its next row; one that does not within this time is stopped.
constexpr int kCancelGraceMs = 10000;
constexpr int kPasswordAttempts = 3;
const QString kConverterName = QStringLiteral("MarluneConv");

QString BackupPathOf(const QString& oldPath)
{
    return oldPath.left(oldPath.size() - 4) + QStringLiteral(".backup");
}

// Everything RunConverter made goes on every way out: the converter, the shared objects, the file.
class CConverterRun
{
public:
    CConverterRun(CDiaryStore& work, const QString& oldPath, const OldDatabaseOptions& options,
                  IProgress& progress)
        : m_work(work), m_ui(*work.Ui()), m_oldPath(oldPath), m_options(options), m_progress(progress)
    {
    }
    ~CConverterRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
        m_channel.Close();
        if (!m_intermediate.isEmpty())
            QFile::remove(m_intermediate);
        if (m_progressOpen)
            m_progress.End();
    }
    CConverterRun(const CConverterRun&) = delete;
    CConverterRun& operator=(const CConverterRun&) = delete;

    BulkResult Run();

private:
    bool Start(const QString& converter);
    // Serves the converter until it ends; true when it ended with 0.
    bool Serve();
    void OnProgress();
    void OnMessage();
    void OnPasswordRequest();
    // Lets the window run and passes a Cancel on to the converter.
    void Pump();

    CDiaryStore& m_work;
    IStoreUi& m_ui;
    QString m_oldPath;
    const OldDatabaseOptions& m_options;
    IProgress& m_progress;
    CConvertChannel m_channel;
    QProcess m_process;
    QString m_intermediate;
    bool m_progressOpen = false;
    int m_position = 0;
    QElapsedTimer m_cancelledAt;
};

BulkResult CConverterRun::Run()
{
    const QString converter = m_options.converterPath.isEmpty() ? FindConverter() : m_options.converterPath;
    if (converter.isEmpty() || !QFileInfo(converter).isExecutable()) {
        m_ui.ShowMessage(Str::ConverterMissing, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    const QString intermediate =
        m_options.intermediatePath.isEmpty() ? DefaultIntermediatePath() : m_options.intermediatePath;
    if (!CConv21File::CreateEmpty(intermediate, m_work.Key()))
        return BulkResult::Failed;
    m_intermediate = intermediate;
    if (!m_channel.Create(m_intermediate))
        return BulkResult::Failed;
    m_progress.Begin(Str::Migrating);
    m_progressOpen = true;
    if (!Start(converter) || !Serve())
        return BulkResult::Failed;
    m_channel.Close();
    // The intake fills the second half of the same bar.
    const BulkResult result = TakeInOlderFile(5, m_intermediate, m_work, true, m_options.intake, m_progress);
    m_progress.End();
    m_progressOpen = false;
    return result;
}

bool CConverterRun::Start(const QString& converter)
{
    m_process.setProgram(converter);
    // Arguments go to the program as they are: no command line is parsed on the way.
    m_process.setArguments({m_oldPath, m_intermediate});
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    return m_process.waitForStarted(-1);
}

bool CConverterRun::Serve()
{
    for (;;) {
        // Reports first, so that a message sent just before the converter ended is still shown.
        if (m_channel.TryWait(CConvertChannel::Progress)) {
            OnProgress();
            continue;
        }
        if (m_channel.TryWait(CConvertChannel::Message)) {
            OnMessage();
            continue;
        }
        if (m_channel.TryWait(CConvertChannel::PasswordRequest)) {
            OnPasswordRequest();
            continue;
        }
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0))
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if (m_channel.Wait(CConvertChannel::Progress, kRoundMs))
            OnProgress();
        Pump();
    }
}

void CConverterRun::Pump()
{
    if (!m_progress.Step(m_position)) {
        if (!m_cancelledAt.isValid())
            m_cancelledAt.start();
        m_channel.Set(CConvertChannel::Cancel);
    }
    if (m_cancelledAt.isValid() && m_cancelledAt.elapsed() > kCancelGraceMs)
        m_process.kill();
}

void CConverterRun::OnProgress()
{
    const int value = CConvertChannel::CLocked(m_channel).Progress();
    // The converter's work fills the first half of the bar.
    m_position = std::clamp(int(value), 0, 100) / 2;
    Pump();
}

void CConverterRun::OnMessage()
{
    const QByteArray text = CConvertChannel::CLocked(m_channel).Message();
    m_ui.ShowText(FromCp932(text).left(99), MsgIcon::Warning);
}

void CConverterRun::OnPasswordRequest()
{
    // Taken out of shared memory at once: a kill while the user types leaves nothing there.
    QByteArray bytes = CConvertChannel::CLocked(m_channel).TakePassword();
    const QString expected = FromCp932(bytes);
    explicit_bzero(bytes.data(), size_t(bytes.size()));

    m_ui.ShowMessage(Str::OlderPasswordProtected, MsgIcon::Information);
    PasswordAnswer answer = PasswordAnswer::Cancelled;
    for (int attempt = 1; attempt <= kPasswordAttempts && m_options.password; ++attempt) {
        const std::optional<QString> typed = m_options.password->AskPassword();
        if (!typed)
            break;
        if (*typed == expected) { // case and width matter
            answer = PasswordAnswer::Right;
            break;
        }
        m_ui.ShowMessage(Str::WrongPassword, MsgIcon::Warning);
        if (attempt == kPasswordAttempts)
            answer = PasswordAnswer::WrongThrice;
    }
    CConvertChannel::CLocked(m_channel).SetAnswer(answer);
    m_channel.Set(CConvertChannel::PasswordAnswered);
}
} // namespace

QString FindConverter()
{
    const QStringList folders = {QCoreApplication::applicationDirPath(),
                                 QStringLiteral(MARLUNE_CONVERTER_INSTALL_DIR),
                                 QStringLiteral(MARLUNE_CONVERTER_BUILD_DIR)};
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(kConverterName));
        if (!folder.isEmpty() && candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QString DefaultIntermediatePath()
{
    const QString folder = DefaultDataFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("conv21.tmp"));
}

BulkResult RunConverter(CDiaryStore& work, const QString& oldPath, const OldDatabaseOptions& options,
                        IProgress& progress)
{
    return CConverterRun(work, oldPath, options, progress).Run();
}

// States: work copy made; converter done and its output taken into the work copy; swapped (the data
// file holds the old diary); old database renamed to ".backup"; attachments compressed. The old
// database keeps its name until the swap, so an interruption before it offers the migration again.
bool MigrateOldDatabase(CDiaryStore& store, const QString& oldPath, const OldDatabaseOptions& options,
                        IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    const BulkResult result = ReplaceThroughWorkCopy(
        store, [&](CDiaryStore& work) { return RunConverter(work, oldPath, options, progress); });
    if (result != BulkResult::Done)
        return false;
    const QString backupPath = BackupPathOf(oldPath);
    // A backup name that cannot be freed leaves the old file where it is, and it is offered again.
    if ((!QFileInfo::exists(backupPath) || QFile::remove(backupPath)) && QFile::rename(oldPath, backupPath))
        ui.ShowMessage(Str::OldBackupSaved, MsgIcon::Information, {QDir::toNativeSeparators(backupPath)});
    switch (CompressAttachmentsPass(store, progress)) {
    case BulkResult::Done:
        ui.ShowMessage(Str::OldMigrated, MsgIcon::Information);
        return true;
    case BulkResult::Failed:
        ui.ShowMessage(Str::CompressPassFailed, MsgIcon::Information);
        return false;
    default:
        return false; // the pass told of the cancel itself
    }
}
