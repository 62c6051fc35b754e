// MarluneConv: converts the diary database of the oldest versions into the version-2.1 intermediate
// file that the diary program then takes in. Started by the diary program (or marlune-cli) with the
// old database's path and the intermediate file's path; it has no window and says everything through
// the shared block. Exit code 0 when the intermediate file holds the old diary, 1 otherwise.
#include "converter/CConversion.h"
#include "converter/CConverterLink.h"
#include "platform/CConvertChannel.h"
#include "platform/CPlatformFile.h"
#include "res/MarluneStrings.h"
#include "store/FileKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The file counts as read-only when it carries no write permission or when its folder takes no new
// file (a test file is created there and removed at once).
bool IntermediateWritable(const QString& path)
{
    if (!QFileInfo::exists(path) || CPlatformFile::IsReadOnlyFile(path))
        return false;
    QFile probe(QFileInfo(path).absoluteDir().filePath(QStringLiteral("$marlunetemp$")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

QByteArray DataFileKey()
{
    const QSettings profile(QStringLiteral("Talvik"), QStringLiteral("Marlune"));
    return FileKey(KeyPhrase(profile.value(QLatin1String(kKeyPhraseSetting)).toByteArray()));
}

// The database is read in a child process: a damaged file that makes the reading library crash, run
// out of memory or abort ends that child only, and this process still tells the diary program why.
int ConvertInChild(const QString& oldPath, const QString& intermediatePath, const QByteArray& key,
                   pid_t diaryProcess)
{
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        // Killing the converter (or its ending) ends the reader too.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
#if !defined(__SANITIZE_ADDRESS__)
        // A damaged length must not make the reader take the machine's memory.
        const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        CConvertChannel channel;
        if (!channel.Open(intermediatePath))
            _exit(1);
        CConverterLink link(channel, diaryProcess);
        const int code = RunConversion(oldPath, intermediatePath, key, link);
        channel.Close();
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    CConvertChannel channel;
    if (channel.Open(intermediatePath))
        CConverterLink(channel, diaryProcess).SendMessage(MarluneString(Str::ConvDataBroken));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    const pid_t diaryProcess = getppid();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString oldPath = QFileInfo(args.at(1)).absoluteFilePath();
    const QString intermediatePath = QFileInfo(args.at(2)).absoluteFilePath();
    if (!IntermediateWritable(intermediatePath))
        return 1;
    return ConvertInChild(oldPath, intermediatePath, DataFileKey(), diaryProcess);
}
