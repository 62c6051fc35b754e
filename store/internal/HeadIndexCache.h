// A copy of a normal data file's index in the user's cache folder, so that a command that only reads
// (get, list, search from the command line) does not walk the whole file to find one day. It is a
// cache, never trusted over the data file: it is taken only when the data file is the very file it
// was made from and unchanged since (device, inode, size, modification time and status-change time,
// which no program can set back, with the header unit as stored), and when a sample of its records
// still has those heads in the file. Anything else (no cache, another file, a damaged or torn cache)
// walks the file as before and writes the cache anew. A sealed file never has one: its dates are not
// to be written anywhere in clear.
//
// Byte layout of the cache file (little-endian), "<cache>/marlune/heads-<hash of the data path>":
//   offset        size  field
//   0             8     magic "MlnHeads"
//   8             4     version 1
//   12            4     n, the number of records
//   16            8     device of the data file
//   24            8     inode
//   32            8     size in bytes
//   40            8     modification time, ns since 1970
//   48            8     status-change time, ns since 1970
//   56            8     total units (the header's, which the walk ended at)
//   64            128   the header unit as stored in the data file (enciphered)
//   192           n*10  records in the order of the file, each beginning where the one before ends
//                       (the first at unit 0, the last ending at the total): length in units (4),
//                       year (2, signed), month, day, type, hidden (1 each)
//   192 + n*10    4     CRC-32 (zlib) of every byte before it
#pragma once

#include "store/internal/HeadIndexFile.h"
#include "store/internal/RecordIndex.h"

#include <QString>
#include <cstdint>

namespace headcache
{

// The cache file of the data file at `dataPath`.
QString PathFor(const QString& dataPath);
// The cached records of the file stamped `now`; false when there is no cache that matches it whole.
bool Load(const QString& dataPath, const Stamp& now, std::vector<CachedRecord>* records);
// Writes the cache (to a new file renamed over the old one); failures are ignored. Not done when the
// file changed within the last two seconds: a write in the same clock tick as the stamp would not move
// its times.
void Save(const QString& dataPath, const Stamp& stamp, const CRecordIndex& index, int64_t nowNs);
// Tests write caches of files they just made: they wait no time for the file to settle.
void SetNoSettleTimeForTesting(bool none);
} // namespace headcache
