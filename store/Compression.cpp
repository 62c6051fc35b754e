/*
 * Packs and unpacks byte ranges with zlib into a QByteArray and reports the outcome as a ZResult.
 * Deflate compresses a whole buffer, Inflate restores one whose raw size the caller declares, and
 * InflateStart restores just the beginning. Each call has a zlib stream of its own, so the
 * functions share no state and need no order.
 */
#include "store/internal/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace
{
constexpr size_t kChunk = 500'000;

// An inflate stream ended however the function that made it leaves.
struct InflateStream {
    z_stream zs{};
    // Members are initialised in order of declaration, so zs has to stand above ok: inflateInit
    // needs the zeroed stream, whose null allocator fields select zlib's own.
    const bool ok = inflateInit(&zs) == Z_OK;
    InflateStream() = default;
    // A copy would run inflateEnd on the same zlib state a second time.
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream()
    {
        if (ok)
            inflateEnd(&zs);
    }
};
} // namespace

ZResult Deflate(const char* data, size_t size, QByteArray* out)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return ZResult::Failed;
    out->clear();
    try {
        out->reserve(qsizetype(deflateBound(&zs, uLong(size))));
    } catch (const std::bad_alloc&) {
        deflateEnd(&zs);
        return ZResult::NoMemory;
    }
    size_t consumed = 0;
    int rc = Z_OK;
    char buffer[16384];
    do {
        // zlib counts input in uInt, so it gets pieces: 1,200,000 bytes go in as 500,000, 500,000
        // and 200,000, the last with Z_FINISH. Empty input still makes one pass, which writes a
        // valid empty stream.
        const size_t in = std::min(kChunk, size - consumed);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + consumed));
        zs.avail_in = uInt(in);
        consumed += in;
        const int flush = consumed == size ? Z_FINISH : Z_NO_FLUSH;
        // A full buffer means zlib may hold more output, so this input is drained before the next
        // piece replaces next_in. An extra call that finds nothing left reports Z_BUF_ERROR, which
        // is no failure.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                return ZResult::Failed;
            }
            out->append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (consumed < size);
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? ZResult::Ok : ZResult::Failed;
}

ZResult Inflate(const char* data, size_t size, QByteArray* out, size_t rawSize)
{
    InflateStream stream;
    if (!stream.ok)
        return ZResult::Failed;
    z_stream& zs = stream.zs;
    out->clear();
    // One byte of room beyond the declared size tells a stream that runs on from one that ends.
    const size_t room = rawSize + 1;
    size_t produced = 0, consumed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (consumed == size)
                return ZResult::Failed; // truncated stream
            const size_t in = std::min(kChunk, size - consumed);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + consumed));
            zs.avail_in = uInt(in);
            consumed += in;
        }
        if (produced == size_t(out->size())) {
            // For a rawSize of 100,000 the buffer grows to 65,536 and then to 100,001 bytes. As
            // produced is at most rawSize here, there is room to grow by at least one byte.
            const size_t grown = std::min(room, std::max<size_t>(produced * 2, produced + 65536));
            try {
                out->resize(qsizetype(grown));
            } catch (const std::bad_alloc&) {
                return ZResult::NoMemory;
            }
        }
        zs.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
        zs.avail_out = uInt(std::min(kChunk, size_t(out->size()) - produced));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += before - zs.avail_out;
        if (produced > rawSize)
            return ZResult::Failed; // more than the record declares: damaged
        if (rc == Z_MEM_ERROR)
            return ZResult::NoMemory;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return ZResult::Failed;
        // Z_BUF_ERROR means no progress was possible. With input or output used up the next turn
        // supplies more; with both left over, the loop would never end.
        if (rc == Z_BUF_ERROR && zs.avail_in != 0 && zs.avail_out != 0)
            return ZResult::Failed;
    }
    // A stream may end before rawSize; the result is then Ok with the shorter length.
    out->resize(qsizetype(produced));
    return ZResult::Ok;
}

ZResult InflateStart(const char* data, size_t size, QByteArray* out, size_t wanted)
{
    InflateStream stream;
    if (!stream.ok)
        return ZResult::Failed;
    z_stream& zs = stream.zs;
    try {
        out->resize(qsizetype(wanted));
    } catch (const std::bad_alloc&) {
        return ZResult::NoMemory;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    // One piece of input is all this call offers: if it does not yield the wanted bytes, avail_out
    // stays above 0 and the result is Failed.
    zs.avail_in = uInt(std::min(size, kChunk));
    zs.next_out = reinterpret_cast<Bytef*>(out->data());
    zs.avail_out = uInt(wanted);
    const int rc = inflate(&zs, Z_SYNC_FLUSH);
    if (rc == Z_MEM_ERROR)
        return ZResult::NoMemory;
    return (rc == Z_OK || rc == Z_STREAM_END) && zs.avail_out == 0 ? ZResult::Ok : ZResult::Failed;
}
