/*
 * Gives a test process one temporary root and points HOME, the XDG folders and TMPDIR into it. A
 * global gtest environment, registered during static initialization, calls Root() before the first
 * test; later calls reuse the same directory, and NewDir() builds on it.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir>& RootDir()
{
    // Destroyed at normal process exit, which deletes the whole tree.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void SetEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// Installed before main's tests run: redirects every per-user folder Qt or we might use.
class PrivateFoldersEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { testenv::Root(); }
};

// gtest takes ownership of the environment, so it is never deleted here.
const auto* kRegistered = ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment);
} // namespace

namespace testenv
{
QString Root()
{
    auto& dir = RootDir();
    if (!dir) {
        // The template is built before TMPDIR changes, so the root itself lies in the original
        // temp folder.
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/marlune-test-XXXXXX"));
        const QString root = dir->path();
        for (const char* sub : {"home", "data", "config", "cache", "tmp", "runtime"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The XDG rules require owner-only access (0700) here.
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetEnv("HOME", root + QStringLiteral("/home"));
        SetEnv("XDG_DATA_HOME", root + QStringLiteral("/data"));
        SetEnv("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
        SetEnv("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
        SetEnv("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
        SetEnv("TMPDIR", root + QStringLiteral("/tmp"));
        QStandardPaths::setTestModeEnabled(true);
    }
    return dir->path();
}

QString NewDir(const QString& hint)
{
    // Hint "diary" gives a name like t-diary-3f9a0c51b7e2, with 12 hex digits keeping repeated
    // hints apart.
    const QString path = Root() + QStringLiteral("/t-") +
                         (hint.isEmpty() ? QString() : hint + QLatin1Char('-')) +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path;
}

QString Fixture(const QString& relative)
{
    // An unset or empty variable falls back to the compiled-in folder.
    QString base = qEnvironmentVariable("MARLUNE_FIXTURES");
    if (base.isEmpty())
        base = QStringLiteral(MARLUNE_FIXTURES_DEFAULT);
    return base + QLatin1Char('/') + relative;
}
} // namespace testenv
