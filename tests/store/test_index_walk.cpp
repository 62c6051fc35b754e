// The index the store builds in its one walk over the mapped file gives the answers of walking the
// chain head by head with a read per head: the same records, and the same verdict on damaged files.
#include "store/internal/StoreAccess.h"
#include "tests/store/StoreTestUtil.h"

#include <QFile>
#include <cstring>

namespace
{
struct Walked {
    std::vector<std::array<int64_t, 6>> records; // unit, length, type, year, month, day
    bool intact = false;
};

// The chain as the store walked it before the map: header, then one head after another, each read
// on its own; past the header's total, records that go on chaining still belong to the file.
Walked WalkHeadByHead(const QString& path)
{
    Walked w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const uint64_t physical = uint64_t(f.size()) / rec::kUnit;
    const QByteArray header = PlainUnit(path, 0);
    if (header.size() != rec::kUnit)
        return w;
    const auto* h0 = reinterpret_cast<const uint8_t*>(header.constData());
    const bool magicOk = std::memcmp(h0 + rec::hdr::Magic, rec::hdr::kMagic, 7) == 0;
    uint64_t total = rec::Get32(h0, rec::hdr::Total);
    auto head = [&](uint64_t unit) { return RecordHead::Decode(rec::Bytes(PlainUnit(path, unit))); };
    auto keep = [&](uint64_t unit, const RecordHead& h) {
        w.records.push_back({int64_t(unit), h.length, h.type, h.year, h.month, h.day});
    };
    uint64_t u = 0;
    bool broken = false;
    while (u < total) {
        if (u >= physical) {
            broken = true;
            break;
        }
        const RecordHead h = head(u);
        if (h.length == 0) {
            broken = true;
            break;
        }
        keep(u, h);
        broken = broken || !rec::IsKnownType(h.type);
        u += h.length;
    }
    if (magicOk && !broken && u == total && total > 0) {
        for (; u < physical;) {
            const RecordHead h = head(u);
            if (h.length == 0 || !rec::IsKnownType(h.type) || u + h.length > physical)
                break;
            keep(u, h);
            u += h.length;
        }
        total = u;
    }
    w.intact = magicOk && !broken && u == total && total <= physical && total > 0;
    return w;
}

struct WalkCase {
    const char* name;
    std::function<void(const QString& path, uint64_t lastUnit)> damage;
};

class IndexWalk : public StoreFixture, public ::testing::WithParamInterface<WalkCase>
{
};

TEST_P(IndexWalk, MatchesTheHeadByHeadWalk)
{
    for (int day = 1; day <= 12; ++day) {
        EntryData e;
        e.date = {2024, 5, day};
        e.title = QStringLiteral("題%1").arg(day);
        e.body = QString(40 * day, QChar(u'あ' + day));
        e.rtf = day % 3 ? QByteArray() : QByteArrayLiteral("{\\rtf1 x}");
        ASSERT_TRUE(store.SaveEntry(e));
    }
    ASSERT_TRUE(store.DeleteEntry({2024, 5, 4}, true, true)); // free records in between
    const uint64_t lastUnit = RecordFileOf(store).Index().Entries().back().unit;
    store.Close();
    GetParam().damage(path, lastUnit);

    const Walked expected = WalkHeadByHead(path);
    if (store.Open(true) != CDiaryStore::Opened) {
        EXPECT_FALSE(expected.intact);
        return;
    }
    Walked got;
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
        got.records.push_back({int64_t(e.unit), e.length, e.type, e.year, e.month, e.day});
    EXPECT_EQ(store.Verify(), expected.intact);
    EXPECT_EQ(RecordFileOf(store).ChainIntact(), expected.intact);
    if (expected.intact) {
        EXPECT_EQ(store.TotalUnits(), uint64_t(expected.records.back()[0] + expected.records.back()[1]));
    }
    EXPECT_EQ(got.records, expected.records);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexWalk,
    ::testing::Values(
        WalkCase{"Intact", [](const QString&, uint64_t) {}},
        WalkCase{"MagicChanged",
                 [](const QString& p, uint64_t) { PatchUnit(p, 0, [](uint8_t* h) { h[43] = 'x'; }); }},
        WalkCase{"ZeroLengthMidChain",
                 [](const QString& p, uint64_t last) {
                     PatchUnit(p, last, [](uint8_t* u) { rec::SetLength(u, 0); });
                 }},
        WalkCase{"UnknownTypeMidChain",
                 [](const QString& p, uint64_t) { PatchUnit(p, 3, [](uint8_t* u) { u[0] = 9; }); }},
        WalkCase{"LengthPastTheEnd",
                 [](const QString& p, uint64_t last) {
                     PatchUnit(p, last, [](uint8_t* u) { rec::SetLength(u, 5000); });
                 }},
        WalkCase{"TotalBeyondTheFile",
                 [](const QString& p, uint64_t) {
                     PatchUnit(p, 0, [](uint8_t* h) { rec::Put32(h, rec::hdr::Total, 100000); });
                 }},
        // A total damaged down to a record boundary: the records after it still chain.
        WalkCase{"TotalCutAtARecord",
                 [](const QString& p, uint64_t last) {
                     PatchUnit(p, 0, [last](uint8_t* h) { rec::Put32(h, rec::hdr::Total, uint32_t(last)); });
                 }},
        WalkCase{"TruncatedInTheLastRecord",
                 [](const QString& p, uint64_t last) { QFile::resize(p, qint64(last * rec::kUnit + 60)); }},
        WalkCase{"JustTheHeader", [](const QString& p, uint64_t) { QFile::resize(p, rec::kUnit); }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
