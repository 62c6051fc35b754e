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
