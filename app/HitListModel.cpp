/*
 * Feeds a Qt table view from a vector of hits that the model owns. SetHits replaces the whole
 * vector inside a model reset, and data() then answers per cell through Hit, which turns a row
 * outside the list into null and so into an empty QVariant.
 */
#include "app/HitListModel.h"

#include "res/MarluneStrings.h"

void CHitListModel::SetHits(std::vector<FindListInfo> hits)
{
    beginResetModel();
    // The swap must stay between the two reset calls, or attached views would keep indexes and row
    // counts of the old list. Pointers obtained from Hit end here too.
    m_hits = std::move(hits);
    endResetModel();
}

const FindListInfo* CHitListModel::Hit(int row) const
{
    return row >= 0 && size_t(row) < m_hits.size() ? &m_hits[size_t(row)] : nullptr;
}

int CHitListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

int CHitListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CHitListModel::data(const QModelIndex& index, int role) const
{
    const FindListInfo* hit = index.isValid() ? Hit(index.row()) : nullptr;
    if (!hit || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (index.column() == DateColumn)
        return hit->dateText;
    // The tool tip shows the excerpt as it is, for a row cut off at the right edge.
    return role == Qt::DisplayRole ? OneLine(hit->text) : hit->text;
}

QVariant CHitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return MarluneString(Str::HitDateColumn);
    case TextColumn:
        return MarluneString(Str::HitTextColumn);
    default:
        return {};
    }
}

QString CHitListModel::OneLine(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char(' ');
    return text;
}
