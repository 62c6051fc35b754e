// Storage for the texts the search keeps between searches: large blocks that never move, backed by
// huge pages where the system offers them. Twenty years of bodies come to some 25 MB; kept in small
// heap pieces, a first search spent about as long taking fresh pages from the system as it spent
// reading the file.
#pragma once

#include <QStringView>
#include <cstddef>
#include <vector>

class CKeptTextArena
{
public:
    CKeptTextArena() = default;
    ~CKeptTextArena() { Clear(); }
    CKeptTextArena(const CKeptTextArena&) = delete;
    CKeptTextArena& operator=(const CKeptTextArena&) = delete;
    CKeptTextArena(CKeptTextArena&& other) noexcept : m_blocks(std::move(other.m_blocks))
    {
        other.m_blocks.clear();
    }
    CKeptTextArena& operator=(CKeptTextArena&& other) noexcept;

    // A copy of `text` that stays where it is until Clear; an empty view for an empty text.
    QStringView Add(QStringView text);
    void Clear();
    // Characters stored, and the bytes of the blocks holding them.
    size_t UsedChars() const;
    size_t ReservedBytes() const;

private:
    struct Block {
        char16_t* data;
        size_t capacity; // characters
        size_t used;
        void* mapping;
        size_t mappingBytes;
    };
    static Block NewBlock(size_t chars);

    std::vector<Block> m_blocks;
};
