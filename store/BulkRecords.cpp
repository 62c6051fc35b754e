#include "store/BulkRecords.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Compression.h"
#include "store/Progress.h"
#include "store/StoreUi.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace bulk
{
bool ReadRecord(CDiaryStore& store, const IndexEntry& e, QByteArray* record, bool* noMemory)
{
    if (noMemory)
        *noMemory = false;
    try {
        record->resize(qsizetype(uint64_t(e.length) * rec::kUnit));
    } catch (const std::bad_alloc&) {
        if (noMemory)
            *noMemory = true;
        return false;
    }
    return store.ReadUnits(e.unit, e.length, reinterpret_cast<uint8_t*>(record->data()));
}

bool WriteRecord(CDiaryStore& store, QByteArray& record)
{
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    p[1] = 0;
    return store.WriteRecord(p);
}

bool FreeDate(CDiaryStore& store, const DiaryDate& date, unsigned types)
{
    std::vector<Unit> victims;
    for (const IndexEntry& e : store.Index().Entries())
        if (e.unit != 0 && !e.hidden && e.type <= rec::Thumbnail && (types & Bit(e.type)) && e.SameDate(date))
            victims.push_back(e.unit);
    bool ok = true;
    for (Unit u : victims)
        ok = store.FreeRecordAt(u) && ok;
    return ok;
}

bool FreeAttachment(CDiaryStore& store, const DiaryDate& date, uint32_t number)
{
    std::vector<Unit> victims;
    for (const IndexEntry& e : store.Index().Entries()) {
        if (e.hidden || (e.type != rec::Attachment && e.type != rec::Thumbnail) || !e.SameDate(date))
            continue;
        uint8_t unit0[rec::kUnit];
        if (store.ReadUnits(e.unit, 1, unit0) && rec::Get32(unit0, rec::att::Number) == number)
            victims.push_back(e.unit);
    }
    bool ok = true;
    for (Unit u : victims)
        ok = store.FreeRecordAt(u) && ok;
    return ok;
}

bool IsValidDate(const DiaryDate& d)
{
    if (d.year < 1900)
        return false;
    if (d.month == 0)
        return d.day == 0;
    if (d.month > 12)
        return false;
    return d.day == 0 || QDate(d.year, d.month, d.day).isValid();
}

bool BuildPlainBody(const DiaryDate& date, const QByteArray& raw, QByteArray* record, bool* noMemory)
{
    *noMemory = false;
    QByteArray packed;
    switch (Deflate(raw.constData(), size_t(raw.size()), &packed)) {
    case ZResult::Ok:
        break;
    case ZResult::NoMemory:
        *noMemory = true;
        return false;
    case ZResult::Failed:
        return false;
    }
    const uint32_t units = rec::plain::UnitsFor(uint64_t(packed.size()));
    try {
        record->fill('\0', qsizetype(units) * rec::kUnit);
    } catch (const std::bad_alloc&) {
        *noMemory = true;
        return false;
    }
    auto* h = reinterpret_cast<uint8_t*>(record->data());
    RecordHead head;
    head.type = rec::PlainBody;
    head.year = int16_t(date.year);
    head.month = uint8_t(date.month);
    head.day = uint8_t(date.day);
    head.length = units;
    head.EncodeInto(h);
    rec::Put32(h, rec::plain::RawSize, uint32_t(raw.size()));
    h[rec::plain::Compressed] = 1;
    rec::Put32(h, rec::plain::StoredSize, uint32_t(packed.size()));
    std::memcpy(h + rec::plain::Data, packed.constData(), size_t(packed.size()));
    return true;
}
} // namespace bulk

namespace attach
{
namespace
{
bool EndsWithAny(const QString& name, std::initializer_list<const char*> suffixes)
{
    for (const char* s : suffixes)
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

bool KeepsRaw(const QString& name)
{
    return EndsWithAny(name, {".zip", ".lzh"});
}

QString Name(const uint8_t* record)
{
    return bulk::Utf16Field(record + rec::att::Name, rec::att::NameChars);
}

Decode ReadData(const QByteArray& record, QByteArray* out)
{
    if (record.size() < rec::att::Data)
        return Decode::Damaged;
    const auto* h = reinterpret_cast<const uint8_t*>(record.constData());
    const uint64_t available = uint64_t(record.size() - rec::att::Data);
    const uint32_t fileSize = rec::Get32(h, rec::att::FileSize);
    if (h[rec::att::Compressed] != 1) {
        if (fileSize > available)
            return Decode::Damaged;
        *out = record.mid(rec::att::Data, qsizetype(fileSize));
        return Decode::Ok;
    }
    const uint64_t stored = rec::Get64(h, rec::att::StoredSize);
    if (stored > available || fileSize > rec::att::kMaxFileSize)
        return Decode::Damaged;
    // A stream that inflates to more than the record says is damaged, not a reason to run out of memory.
    if (Inflate(record.constData() + rec::att::Data, size_t(stored), out, fileSize) != ZResult::Ok)
        return Decode::Damaged;
    if (uint64_t(out->size()) != fileSize)
        return Decode::Damaged;
    return Decode::Ok;
}

Build MakeRecord(const DiaryDate& date, const FileFacts& facts, const QByteArray& bytes, QByteArray* record)
{
    QByteArray packed;
    const bool compress = !KeepsRaw(facts.name);
    if (compress) {
        switch (Deflate(bytes.constData(), size_t(bytes.size()), &packed)) {
        case ZResult::Ok:
            break;
        case ZResult::NoMemory:
            return Build::NoMemory;
        case ZResult::Failed:
            return Build::CompressFailed;
        }
    }
    const QByteArray& data = compress ? packed : bytes;
    const uint32_t units = rec::att::UnitsFor(uint64_t(data.size()));
    try {
        record->fill('\0', qsizetype(units) * rec::kUnit);
    } catch (const std::bad_alloc&) {
        return Build::NoMemory;
    }
    auto* h = reinterpret_cast<uint8_t*>(record->data());
    RecordHead head;
    head.type = rec::Attachment;
    head.year = int16_t(date.year);
    head.month = uint8_t(date.month);
    head.day = uint8_t(date.day);
    head.length = units;
    head.EncodeInto(h);
    rec::Put32(h, rec::att::Number, facts.number);
    rec::Put32(h, rec::att::FileSize, uint32_t(bytes.size()));
    rec::Put64(h, rec::att::Creation, uint64_t(facts.created));
    rec::Put64(h, rec::att::LastWrite, uint64_t(facts.written));
    rec::Put64(h, rec::att::LastAccess, uint64_t(facts.accessed));
    h[rec::att::Attributes] = facts.attributes;
    h[rec::att::Compressed] = compress ? 1 : 0;
    rec::Put64(h, rec::att::StoredSize, compress ? uint64_t(packed.size()) : 0);
    bulk::PutUtf16Field(h + rec::att::Name, facts.name, rec::att::NameChars);
    std::memcpy(h + rec::att::Data, data.constData(), size_t(data.size()));
    return Build::Ok;
}
} // namespace attach

namespace bulk
{
bool CheckPassword(IStoreUi& ui, IPasswordPrompt* prompt, int introId, const QString& expected)
{
    ui.ShowMessage(introId, MsgIcon::Information);
    for (int attempt = 0; attempt < 3 && prompt; ++attempt) {
        const std::optional<QString> typed = prompt->AskPassword();
        if (!typed)
            return false;
        if (*typed == expected)
            return true;
        ui.ShowMessage(Str::WrongPassword, MsgIcon::Warning);
    }
    return false;
}

QString WithThousands(uint64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}
} // namespace bulk
