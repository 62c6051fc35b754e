/*
 * Works out new attachment numbers and the text edits that follow from them, without touching a
 * list or a body itself. The pairs of old and new number say what to renumber; LinkRenumberEdits
 * takes the same relation as a map and finds the links through FindLinkAt.
 */
#include "diary/AttachmentOrder.h"

#include <algorithm>

std::vector<std::pair<int, int>> ReorderNumbers(const std::vector<PaneItem>& items, int before)
{
    std::vector<std::pair<int, int>> out;
    int next = 1;
    const auto take = [&](auto wanted) {
        for (const PaneItem& item : items)
            if (wanted(item))
                out.emplace_back(item.number, next++);
    };
    // All three passes draw on the same counter. With items 1 to 5, 2 and 5 selected and before =
    // 4, they take 1, 3, then 2, 5, then 4, which become 1 to 5 in that order.
    take([&](const PaneItem& i) { return !i.selected && i.number < before; });
    take([](const PaneItem& i) { return i.selected; });
    take([&](const PaneItem& i) { return !i.selected && i.number >= before; });
    return out;
}

std::vector<std::pair<int, int>> CloseGaps(const std::vector<PaneItem>& items)
{
    std::vector<std::pair<int, int>> out;
    int next = 1;
    for (const PaneItem& item : items)
        out.emplace_back(item.number, next++);
    return out;
}

QString AttachmentLink(const DiaryDate& date, int number, bool picture)
{
    return (picture ? QStringLiteral("【添付画像:") : QStringLiteral("【添付ファイル:")) + date.SlashText() +
           QStringLiteral("-%1】").arg(number, 3, 10, QLatin1Char('0'));
}

std::vector<TextEdit> LinkRenumberEdits(const QString& body, const DiaryDate& date,
                                        const std::map<int, int>& newNumbers)
{
    std::vector<TextEdit> edits;
    for (qsizetype at = body.indexOf(u'【'); at >= 0; at = body.indexOf(u'【', at + 1)) {
        const LinkHit hit = FindLinkAt(body, int(at) + 1);
        // With two opening brackets in a row the hit starts at the second, which the next round
        // finds.
        if (hit.start != at || !hit.valid || (hit.kind != LinkHit::Picture && hit.kind != LinkHit::File))
            continue;
        if (hit.hasDate && !(hit.date == date))
            continue;
        const auto it = newNumbers.find(hit.number);
        // A number above 999 does not fit the three digits that are replaced.
        if (it == newNumbers.end() || it->second == hit.number || it->second > 999)
            continue;
        // The three digits before the closing bracket.
        const int digits = hit.start + hit.length - 4;
        edits.push_back({digits, digits + 3, QStringLiteral("%1").arg(it->second, 3, 10, QLatin1Char('0'))});
        at = hit.start + hit.length - 1;
    }
    std::reverse(edits.begin(), edits.end());
    return edits;
}
