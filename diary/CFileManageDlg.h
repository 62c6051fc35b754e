// Dialog 135 "添付ファイルの管理": every attachment of the data file with its date, sizes and number,
// the totals and compression rate of the selection (or of all), sorting by column, and deleting.
#pragma once

#include "store/AttachmentTable.h"

#include <QDialog>
#include <vector>

class CDiaryStore;
class IProgress;
class IStoreUi;
class QLabel;
class QTreeWidget;

class CFileManageDlg : public QDialog
{
    Q_OBJECT
public:
    // Reads the list at once (with `progress` when given); a cancelled walk shows 217 and what was
    // read is not listed. `progress` also serves deleting, so it outlives the dialog.
    CFileManageDlg(CDiaryStore& store, IStoreUi& ui, IProgress* progress, QWidget* parent = nullptr);

    // Something was deleted: the caller refreshes the day list.
    bool Deleted() const { return m_deleted; }
    int RowCount() const;
    const AttachmentTotals& Totals() const { return m_totals; }
    QTreeWidget* List() const { return m_list; }
    // Button 5 "選択ファイルを削除".
    void DeleteSelected();

private:
    void Fill(const std::vector<ManagedRow>& rows);
    void UpdateTotals();

    CDiaryStore& m_store;
    IStoreUi& m_ui;
    IProgress* m_progress;
    QTreeWidget* m_list;
    QLabel* m_sizeTotal;
    QLabel* m_storedTotal;
    QLabel* m_rate;
    AttachmentTotals m_totals;
    bool m_deleted = false;
};
