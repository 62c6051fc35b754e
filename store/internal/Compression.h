// zlib streams (RFC 1950) at the default level, passed through zlib in 500,000-byte chunks.
#pragma once

#include <QByteArray>
#include <cstddef>

enum class ZResult { Ok, Failed, NoMemory };

ZResult Deflate(const char* data, size_t size, QByteArray* out);
// Inflates a whole stream into at most `rawSize` bytes, the size its record declares. A stream that
// would give more is damaged (Failed) and is stopped right there, so a small record can never cost
// more time or memory than its own size field allows. Memory grows with the output, not up front.
ZResult Inflate(const char* data, size_t size, QByteArray* out, size_t rawSize);
// Inflates the start of a stream: the first `wanted` bytes of what it gives, from as much of the
// stream as `size` holds (it may be cut off). Ok when `wanted` bytes came out; Failed when the
// stream is damaged or ended or ran out before them.
ZResult InflateStart(const char* data, size_t size, QByteArray* out, size_t wanted);
