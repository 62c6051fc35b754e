/*
 * Gives the whole-file operations access to single records through the store's record file, plus a
 * password check and a number format. The two freeing functions first gather the matching units
 * from the index and then free them, so the index is not walked while records are being freed.
 */
#include "store/internal/BulkRecords.h"
#include "store/internal/StoreAccess.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"
#include "store/StoreUi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace bulk
{
bool ReadRecord(CDiaryStore& store, const IndexEntry& e, QByteArray* record, bool* noMemory)
{
    return RecordFileOf(store).ReadRecordAt(e.unit, record, noMemory);
}

bool WriteRecord(CDiaryStore& store, QByteArray& record)
{
    return RecordFileOf(store).WriteRecord(reinterpret_cast<const uint8_t*>(record.constData()));
}

bool FreeDate(CDiaryStore& store, const DiaryDate& date, unsigned types)
{
    std::vector<Unit> victims;
    // The limit on the type is tested before Bit, whose shift is undefined once it reaches the
    // width of unsigned.
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
        if (e.unit != 0 && !e.hidden && e.type <= rec::Thumbnail && (types & Bit(e.type)) && e.SameDate(date))
            victims.push_back(e.unit);
    bool ok = true;
    // The call stands before "&& ok", so one failure does not keep the remaining records from
    // being tried.
    for (Unit u : victims)
        ok = RecordFileOf(store).FreeRecordAt(u) && ok;
    return ok;
}

bool FreeAttachment(CDiaryStore& store, const DiaryDate& date, uint32_t number)
{
    std::vector<Unit> victims;
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries()) {
        if (e.hidden || (e.type != rec::Attachment && e.type != rec::Thumbnail) || !e.SameDate(date))
            continue;
        // The number is taken from the record itself, whose first unit holds it.
        uint8_t unit0[rec::kUnit];
        if (RecordFileOf(store).ReadUnits(e.unit, 1, unit0) && rec::Get32(unit0, rec::att::Number) == number)
            victims.push_back(e.unit);
    }
    bool ok = true;
    for (Unit u : victims)
        ok = RecordFileOf(store).FreeRecordAt(u) && ok;
    return ok;
}

} // namespace bulk

namespace bulk
{
bool CheckPassword(IStoreUi& ui, IPasswordPrompt* prompt, int introId, const QString& expected)
{
    ui.ShowMessage(introId, MsgIcon::Information);
    // Without a prompt the loop is not entered and the answer is false.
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
    // Works from the right so that the positions still to come stay valid: 1234567 gets a comma at
    // 4, then at 1.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}
} // namespace bulk
