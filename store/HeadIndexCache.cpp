#include "store/internal/HeadIndexCache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace headcache
{
namespace
{
bool g_noSettleTime = false;
} // namespace

QString PathFor(const QString& dataPath)
{
    const QByteArray where = QFileInfo(dataPath).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/marlune/heads-") +
           QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(32));
}

bool Load(const QString& dataPath, const Stamp& now, std::vector<CachedRecord>* records)
{
    // Mapped, not read: the file is in the page cache, and a copy of it would cost more than the rest.
    QFile f(PathFor(dataPath));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const uint8_t* p = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    return p && ParseCache(p, size_t(f.size()), now, records);
}

void Save(const QString& dataPath, const Stamp& stamp, const CRecordIndex& index, int64_t nowNs)
{
    constexpr int64_t kSettled = 2'000'000'000;
    if (!g_noSettleTime && (nowNs - stamp.changedNs < kSettled || nowNs - stamp.writtenNs < kSettled))
        return;
    std::vector<CachedRecord> records;
    records.reserve(index.Entries().size());
    for (const IndexEntry& e : index.Entries())
        records.push_back({e.unit, e.length, e.year, e.month, e.day, e.type, e.hidden});
    const std::string out = CacheBytes(stamp, records);
    if (out.empty())
        return;
    const QString path = PathFor(dataPath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // A cache needs no flush: a torn one fails its CRC and is made again.
    // Each writer its own work file; the rename puts one whole cache in place.
    const QString work = path + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile f(work);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        f.remove();
        return;
    }
    f.close();
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(work);
}

void SetNoSettleTimeForTesting(bool none)
{
    g_noSettleTime = none;
}
} // namespace headcache
