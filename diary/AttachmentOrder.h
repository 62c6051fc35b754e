// The attachment pane's rules apart from the widget: the numbers a reorder or a delete gives, the
// link strings of attachments and their rewrite in the body after a renumbering.
#pragma once

#include "diary/BodyText.h"
#include "store/StoreTypes.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

// One attachment of the list, in list order.
struct PaneItem {
    int number = 0;
    bool selected = false;
};

// The new numbers 1..n after moving the selected attachments in front of the one numbered `before`
// (99999: to the end): first the unselected ones below `before`, then the selected ones, then the
// rest, each group in list order. Pairs of old and new number, in the new order.
std::vector<std::pair<int, int>> ReorderNumbers(const std::vector<PaneItem>& items, int before);
// The numbers 1..n in list order, closing the gaps a delete left.
std::vector<std::pair<int, int>> CloseGaps(const std::vector<PaneItem>& items);

// "【添付画像:2024/01/05-003】" or "【添付ファイル:2024/01/05-003】".
QString AttachmentLink(const DiaryDate& date, int number, bool picture);

// The edits that make every link of `date` in `body` (dated forms and the short forms of the entry
// itself) name the new number of its attachment, from the last to the first so that they can be
// applied in order. A link is rewritten once, with the number it had before.
std::vector<TextEdit> LinkRenumberEdits(const QString& body, const DiaryDate& date,
                                        const std::map<int, int>& newNumbers);
