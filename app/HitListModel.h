// The search window's hit list as a model over the hits of a list search: two columns (the date and
// the text on one line), one row per hit. The view asks only for the rows it shows, so a hundred
// thousand hits cost no more to show than ten.
#pragma once

#include "search/CSearchEngine.h"

#include <QAbstractTableModel>
#include <vector>

class CHitListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, TextColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void SetHits(std::vector<FindListInfo> hits);
    void Clear() { SetHits({}); }
    const std::vector<FindListInfo>& Hits() const { return m_hits; }
    // The hit of a row; null outside the list.
    const FindListInfo* Hit(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A hit's text on one line: line breaks and other control characters show as spaces.
    static QString OneLine(QString text);

private:
    std::vector<FindListInfo> m_hits;
};
