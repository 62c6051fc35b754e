// zlib streams (RFC 1950) at the default level, passed through zlib in 500,000-byte chunks.
#pragma once

#include <QByteArray>
#include <cstddef>

enum class ZResult { Ok, Failed, NoMemory };

ZResult Deflate(const char* data, size_t size, QByteArray* out);
// Inflates a whole stream. `expected` is the size the record says (a hint only); output beyond
// `limit` bytes is refused as NoMemory so that a damaged record cannot exhaust memory.
ZResult Inflate(const char* data, size_t size, QByteArray* out, size_t expected,
                size_t limit = size_t(1) << 31);
