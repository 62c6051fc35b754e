// Reading the records behind attachments, shared by the QtCore part of the store and its picture part.
#pragma once

#include "store/CDiaryStore.h"
#include "store/StoreUi.h"

#include <QByteArray>

namespace attachrec
{
enum class DataResult { Ok, NotFound, Corrupt, NoMemory };

// The file's bytes of the Attachment (or, with `thumbnailOnly`, only a Thumbnail) record at `unit`.
DataResult ReadRecordData(CDiaryStore& store, Unit unit, bool thumbnailOnly, QByteArray* out);
// Shows the message a failed read calls for; true for a good one.
bool ReportData(IStoreUi* ui, DataResult result);
// Open, whole and not read-only: a store that may take a change.
bool Writable(CDiaryStore& store);
} // namespace attachrec
