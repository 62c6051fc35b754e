// Runs the built marlune-cli on one data folder. The including test target defines MARLUNE_CLI as
// the tool's path ($<TARGET_FILE:marlune-cli>).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testenv
{
struct CliRun {
    int exitCode;
    QString out, err;
};

inline CliRun RunCli(const QString& dataDir, QStringList args, const QByteArray& input = {})
{
    QProcess p;
    p.setProgram(QStringLiteral(MARLUNE_CLI));
    args.prepend(dataDir);
    args.prepend(QStringLiteral("--data-dir"));
    p.setArguments(args);
    p.start();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// "a b c" as {"a", "b", "c"}: step tables stay readable.
inline QStringList Args(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}
} // namespace testenv
