// The search hands out views into its arena: they must stay put while the arena grows and moves.
#include "search/KeptTextArena.h"

#include <QString>
#include <gtest/gtest.h>

TEST(KeptTextArena, ViewsStayValidAsBlocksAreAddedAndTheArenaMoves)
{
    CKeptTextArena arena;
    const QStringView small = arena.Add(u"日記の題");
    const QString large(5'000'000, QChar(u'字')); // more than a block holds
    const QStringView big = arena.Add(large);
    std::vector<QStringView> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(arena.Add(QString::number(i)));
    EXPECT_TRUE(arena.Add(QString()).isEmpty());

    CKeptTextArena moved = std::move(arena);
    EXPECT_EQ(small, u"日記の題");
    EXPECT_EQ(big, large);
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(many[size_t(i)], QString::number(i));
    EXPECT_EQ(
        moved.UsedChars(), size_t(4 + large.size()) + [&] {
            size_t n = 0;
            for (const QStringView v : many)
                n += size_t(v.size());
            return n;
        }());
    EXPECT_GE(moved.ReservedBytes(), moved.UsedChars() * sizeof(char16_t));
    EXPECT_EQ(arena.UsedChars(), 0u);
}
