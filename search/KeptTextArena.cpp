/*
 * Bump allocation over blocks mapped straight from the system. Add copies each text behind the
 * previous one in the last block and maps a further block when it does not fit. No single text can
 * be released: Clear unmaps everything at once, which ends every view Add handed out.
 */
#include "search/KeptTextArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace
{
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kBlockBytes = size_t(8) << 20;
} // namespace

CKeptTextArena& CKeptTextArena::operator=(CKeptTextArena&& other) noexcept
{
    // Without this test a self-assignment would unmap the very blocks it is about to take.
    if (this != &other) {
        Clear();
        m_blocks = std::move(other.m_blocks);
        other.m_blocks.clear();
    }
    return *this;
}

CKeptTextArena::Block CKeptTextArena::NewBlock(size_t chars)
{
    // Rounds up to whole huge pages: 5,000,000 characters are 10,000,000 bytes and get five pages,
    // 10,485,760 bytes.
    const size_t bytes =
        std::max(kBlockBytes, (chars * sizeof(char16_t) + kHugePage - 1) / kHugePage * kHugePage);
    // One huge page more than needed, so that the block can start on a huge-page boundary.
    const size_t mappingBytes = bytes + kHugePage;
    void* mapping = ::mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    // Rounds up to the next boundary; the original address is kept in the block because munmap
    // needs it.
    const auto start = (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
    return {reinterpret_cast<char16_t*>(start), bytes / sizeof(char16_t), 0, mapping, mappingBytes};
}

QStringView CKeptTextArena::Add(QStringView text)
{
    const size_t n = size_t(text.size());
    if (n == 0)
        return {};
    // A text is never split, so the tail of the previous block stays unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < n)
        m_blocks.push_back(NewBlock(n));
    Block& b = m_blocks.back();
    char16_t* at = b.data + b.used;
    std::memcpy(at, text.utf16(), n * sizeof(char16_t));
    b.used += n;
    return QStringView(at, qsizetype(n));
}

void CKeptTextArena::Clear()
{
    for (const Block& b : m_blocks)
        ::munmap(b.mapping, b.mappingBytes);
    m_blocks.clear();
}

size_t CKeptTextArena::UsedChars() const
{
    size_t chars = 0;
    for (const Block& b : m_blocks)
        chars += b.used;
    return chars;
}

size_t CKeptTextArena::ReservedBytes() const
{
    size_t bytes = 0;
    for (const Block& b : m_blocks)
        bytes += b.capacity * sizeof(char16_t);
    return bytes;
}
