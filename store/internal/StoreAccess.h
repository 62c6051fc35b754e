// The store's own door to its record engine: for the whole-file operations (free functions that
// move records between files) and for the store's tests. Nothing outside store/ includes it.
#pragma once

#include "store/CDiaryStore.h"
#include "store/internal/RecordFile.h"

// The record engine of `store` (every store has one, open or not).
CRecordFile& RecordFileOf(CDiaryStore& store);
inline const CRecordFile& RecordFileOf(const CDiaryStore& store)
{
    return RecordFileOf(const_cast<CDiaryStore&>(store));
}

// The records behind the store's values, for the whole-file operations and the store's tests.
struct StoreInternals {
    static Unit EntryHead(const CDiaryStore& s, const DiaryDate& d) { return s.FindEntryHead(d); }
    static Unit RichBody(CDiaryStore& s, const DiaryDate& d) { return s.FindRichBody(d); }
    static Unit WeatherList(const CDiaryStore& s) { return s.FindWeatherList(); }
    static Unit Attachment(CDiaryStore& s, const DiaryDate& d, int number, AttachmentInfo* info = nullptr)
    {
        return s.FindAttachmentUnit(0, d, number, info);
    }
    static Unit Thumbnail(CDiaryStore& s, const DiaryDate& d, int number, AttachmentInfo* info = nullptr)
    {
        return s.FindThumbnailUnit(0, d, number, info);
    }
    static bool SetAttachmentNumber(CDiaryStore& s, Unit unit, int number)
    {
        return s.SetAttachmentNumber(unit, number);
    }
};
