#include "store/internal/HeadIndexCache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <bit>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace headcache
{
namespace
{
constexpr char kMagic[8] = {'M', 'l', 'n', 'H', 'e', 'a', 'd', 's'};
constexpr uint32_t kVersion = 1;
constexpr qsizetype kFront = 192, kRecord = 10;
bool g_noSettleTime = false;

void Put(QByteArray& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

uint64_t Get(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

QByteArray Front(const Stamp& s, uint32_t records)
{
    QByteArray out(kMagic, sizeof kMagic);
    Put(out, kVersion, 4);
    Put(out, records, 4);
    Put(out, s.device, 8);
    Put(out, s.inode, 8);
    Put(out, s.size, 8);
    Put(out, uint64_t(s.writtenNs), 8);
    Put(out, uint64_t(s.changedNs), 8);
    Put(out, s.total, 8);
    out.append(reinterpret_cast<const char*>(s.header), sizeof s.header);
    return out;
}

uint32_t Crc(const uint8_t* bytes, qsizetype length)
{
    return uint32_t(crc32(crc32(0, nullptr, 0), bytes, uInt(length)));
}
} // namespace

QString PathFor(const QString& dataPath)
{
    const QByteArray where = QFileInfo(dataPath).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/marlune/heads-") +
           QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(32));
}

bool Load(const QString& dataPath, const Stamp& now, CRecordIndex* index)
{
    // Mapped, not read: the file is in the page cache, and a copy of it would cost more than the rest.
    QFile f(PathFor(dataPath));
    if (!f.open(QIODevice::ReadOnly) || f.size() < kFront + 4)
        return false;
    const qsizetype size = qsizetype(f.size());
    const uint8_t* p = f.map(0, size);
    if (!p)
        return false;
    const uint64_t records = Get(p + 12, 4);
    if (size != kFront + qsizetype(records) * kRecord + 4 || Get(p + size - 4, 4) != Crc(p, size - 4) ||
        std::memcmp(p, Front(now, uint32_t(records)).constData(), kFront) != 0)
        return false;
    index->Clear();
    index->Reserve(size_t(records));
    // Stored little-endian, as this machine keeps them. Each record starts where the one before ends.
    static_assert(std::endian::native == std::endian::little);
    uint64_t unit = 0;
    for (const uint8_t* r = p + kFront; r < p + kFront + records * kRecord; r += kRecord) {
        IndexEntry e{};
        e.unit = unit;
        std::memcpy(&e.length, r, 4);
        std::memcpy(&e.year, r + 4, 2);
        e.month = r[6];
        e.day = r[7];
        e.type = r[8];
        e.hidden = r[9];
        if (e.length == 0)
            return false;
        unit += e.length;
        index->AppendWalked(e);
    }
    return unit == now.total;
}

void Save(const QString& dataPath, const Stamp& stamp, const CRecordIndex& index, int64_t nowNs)
{
    constexpr int64_t kSettled = 2'000'000'000;
    if (!g_noSettleTime && (nowNs - stamp.changedNs < kSettled || nowNs - stamp.writtenNs < kSettled))
        return;
    const auto& entries = index.Entries();
    QByteArray out = Front(stamp, uint32_t(entries.size()));
    out.reserve(kFront + qsizetype(entries.size()) * kRecord + 4);
    uint64_t unit = 0;
    for (const IndexEntry& e : entries) {
        if (e.unit != unit || e.length == 0)
            return; // only a chain without gaps is kept: each record's place is where the last one ends
        unit += e.length;
        Put(out, e.length, 4);
        Put(out, uint16_t(e.year), 2);
        out.append(char(e.month)).append(char(e.day)).append(char(e.type)).append(char(e.hidden));
    }
    if (unit != stamp.total)
        return;
    Put(out, Crc(reinterpret_cast<const uint8_t*>(out.constData()), out.size()), 4);
    const QString path = PathFor(dataPath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // A cache needs no flush: a torn one fails its CRC and is made again.
    // Each writer its own work file; the rename puts one whole cache in place.
    const QString work = path + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile f(work);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size()) {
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
