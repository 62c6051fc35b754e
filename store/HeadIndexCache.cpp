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
constexpr qsizetype kFront = 192, kRecord = 18;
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

uint32_t Crc(const QByteArray& bytes, qsizetype length)
{
    return uint32_t(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(length)));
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
    QFile f(PathFor(dataPath));
    if (!f.open(QIODevice::ReadOnly) || f.size() < kFront + 4)
        return false;
    const QByteArray bytes = f.readAll();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint64_t records = Get(p + 12, 4);
    if (bytes.size() != kFront + qsizetype(records) * kRecord + 4 ||
        Get(p + bytes.size() - 4, 4) != Crc(bytes, bytes.size() - 4) ||
        std::memcmp(bytes.constData(), Front(now, uint32_t(records)).constData(), kFront) != 0)
        return false;
    index->Clear();
    index->Reserve(size_t(records));
    // Stored little-endian, as this machine keeps them.
    static_assert(std::endian::native == std::endian::little);
    for (const uint8_t* r = p + kFront; r < p + kFront + records * kRecord; r += kRecord) {
        IndexEntry e{};
        std::memcpy(&e.unit, r, 8);
        std::memcpy(&e.length, r + 8, 4);
        std::memcpy(&e.year, r + 12, 2);
        e.month = r[14];
        e.day = r[15];
        e.type = r[16];
        e.hidden = r[17];
        index->AppendWalked(e);
    }
    return true;
}

void Save(const QString& dataPath, const Stamp& stamp, const CRecordIndex& index, int64_t nowNs)
{
    constexpr int64_t kSettled = 2'000'000'000;
    if (!g_noSettleTime && (nowNs - stamp.changedNs < kSettled || nowNs - stamp.writtenNs < kSettled))
        return;
    const auto& entries = index.Entries();
    QByteArray out = Front(stamp, uint32_t(entries.size()));
    out.reserve(kFront + qsizetype(entries.size()) * kRecord + 4);
    for (const IndexEntry& e : entries) {
        Put(out, e.unit, 8);
        Put(out, e.length, 4);
        Put(out, uint16_t(e.year), 2);
        out.append(char(e.month)).append(char(e.day)).append(char(e.type)).append(char(e.hidden));
    }
    Put(out, Crc(out, out.size()), 4);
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
