/*
 * Builds paths from the running program's folder; only the data file lookup checks the disk.
 */
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace
{
QString FromProgramFolder(const QString& relative)
{
    if (!QCoreApplication::instance())
        return QString();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative);
}
} // namespace

QString ProgramDataFile(const QString& name)
{
    const QString beside = FromProgramFolder(name);
    // An empty path means no application object, so the share folder could not be found either.
    if (beside.isEmpty() || QFileInfo(beside).isFile())
        return beside;
    return FromProgramFolder(QStringLiteral("../share/marlune/") + name);
}

QString UserGuideFolder()
{
    return FromProgramFolder(QStringLiteral("../share/doc/marlune/guide"));
}
