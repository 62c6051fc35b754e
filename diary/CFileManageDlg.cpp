/*
 * Lists the attachments of the store with their dates and sizes, sums them up and deletes the
 * selected ones. The constructor does the whole load: it builds the widgets, reads the attachments
 * with progress reports and passes the rows to Fill, which ends in UpdateTotals. Each list item
 * carries a copy of its row, and totals and deletion work from that copy, not from the displayed
 * text. Rows leave the list one by one as the store reports them deleted, without a new read.
 */
#include "diary/CFileManageDlg.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"
#include "store/StoreUi.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace
{
// The values are the tree's column indexes, so their order has to match the header labels, and
// Number has to stay last for the loop that sums the widths.
enum Column { Name, Date, Size, Stored, Number };
constexpr int kRowRole = Qt::UserRole;

// Sizes and numbers sort as numbers, the date by the date itself, the name as text.
class CRowItem : public QTreeWidgetItem
{
public:
    explicit CRowItem(const ManagedRow& row) : m_row(row)
    {
        setText(Name, row.name);
        setText(Date, ManagedDateText(row.date));
        setText(Size, GroupedNumber(row.size));
        setText(Stored, GroupedNumber(row.stored));
        setText(Number, QString::number(row.number));
        for (int c : {Size, Stored, Number})
            setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    const ManagedRow& Row() const { return m_row; }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // The cast is unchecked, so the tree may hold CRowItem items only.
        const ManagedRow& o = static_cast<const CRowItem&>(other).m_row;
        switch (treeWidget() ? treeWidget()->sortColumn() : Date) {
        case Size:
            return m_row.size < o.size;
        case Stored:
            return m_row.stored < o.stored;
        case Number:
            return m_row.number < o.number;
        case Date:
            // The number breaks ties, so the attachments of one day stay in order. Notes come
            // before the days they cover, as their missing parts are zero: 2024/0/0, 2024/5/0,
            // 2024/5/1.
            return std::tie(m_row.date.year, m_row.date.month, m_row.date.day, m_row.number) <
                   std::tie(o.date.year, o.date.month, o.date.day, o.number);
        default:
            return QTreeWidgetItem::operator<(other);
        }
    }

private:
    ManagedRow m_row;
};
} // namespace

CFileManageDlg::CFileManageDlg(CDiaryStore& store, IStoreUi& ui, IProgress* progress, QWidget* parent)
    : QDialog(parent), m_store(store), m_ui(ui), m_progress(progress)
{
    setObjectName(QStringLiteral("fileManageDialog"));
    setWindowTitle(QStringLiteral("添付ファイルの管理"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("attachmentList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({MarluneString(Str::ColumnFileName), MarluneString(Str::ColumnDate),
                             MarluneString(Str::ColumnSize), MarluneString(Str::ColumnStoredSize),
                             MarluneString(Str::ColumnNumber)});
    // The fixed widths are meant for 96 dpi; at 144 dpi the scale is 1.5 and the name column gets
    // 330 pixels.
    const double scale = logicalDpiX() / 96.0;
    m_list->setColumnWidth(Name, int(220 * scale));
    // Wide enough for a whole day's date in the dialog's font.
    const int dateWidth = m_list->fontMetrics().horizontalAdvance(ManagedDateText({2000, 12, 31})) + 16;
    m_list->setColumnWidth(Date, std::max(int(100 * scale), dateWidth));
    m_list->setColumnWidth(Size, int(110 * scale));
    m_list->setColumnWidth(Stored, int(110 * scale));
    m_list->headerItem()->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(Stored, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(Number, Qt::AlignRight | Qt::AlignVCenter);
    const int numberWidth =
        m_list->fontMetrics().horizontalAdvance(MarluneString(Str::ColumnNumber) + QStringLiteral("0000")) +
        16;
    m_list->setColumnWidth(Number, numberWidth);

    m_sizeTotal = new QLabel(this);
    m_sizeTotal->setObjectName(QStringLiteral("sizeTotal"));
    m_storedTotal = new QLabel(this);
    m_storedTotal->setObjectName(QStringLiteral("storedTotal"));
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("compressionRate"));
    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel(QStringLiteral("圧縮前サイズ合計："), this), 0, 0);
    totals->addWidget(m_sizeTotal, 0, 1, Qt::AlignRight);
    totals->addWidget(new QLabel(QStringLiteral("圧縮後サイズ合計："), this), 1, 0);
    totals->addWidget(m_storedTotal, 1, 1, Qt::AlignRight);
    totals->addWidget(new QLabel(QStringLiteral("圧縮率："), this), 2, 0);
    totals->addWidget(m_rate, 2, 1, Qt::AlignRight);
    // The empty third column takes the spare width, which keeps the figures next to their labels.
    totals->setColumnStretch(2, 1);

    auto* remove = new QPushButton(QStringLiteral("選択ファイルを削除(&D)"), this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setEnabled(store.CanWrite());
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects, so the dialog stays open after a deletion; the close
    // button's RejectRole leads to reject().
    buttons->addButton(remove, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(totals);
    layout->addWidget(buttons);
    // Wide enough that every column, the last (添付順) too, is in view at the start.
    int columns = 0;
    for (int c = Name; c <= Number; ++c)
        columns += m_list->columnWidth(c);
    // What takes width beside the columns: the frame on both sides, a vertical scroll bar whether
    // shown or not, the layout margins and 4 spare pixels.
    const int chrome = 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       layout->contentsMargins().left() + layout->contentsMargins().right() + 4;
    resize(std::max(int(640 * scale), columns + chrome), int(480 * scale));

    connect(remove, &QPushButton::clicked, this, &CFileManageDlg::DeleteSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFileManageDlg::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CFileManageDlg::UpdateTotals);

    if (progress)
        progress->Begin(Str::ReadingAttachments);
    // A result without a value is treated as a cancelled read, which differs from a store without
    // attachments. The dialog then still opens, with an empty list and totals to match.
    const auto all = store.AllAttachments(progress);
    if (progress)
        progress->End();
    std::vector<ManagedRow> rows;
    if (all) {
        rows.reserve(all->size());
        for (const DatedAttachment& a : *all)
            rows.push_back(RowOf(a));
    } else {
        ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
    }
    Fill(rows);
}

void CFileManageDlg::Fill(const std::vector<ManagedRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const ManagedRow& r : rows)
        items << new CRowItem(r);
    // Sorting is off while the rows go in, so the tree orders them as a whole instead of during
    // insertion. Fill adds to what is there and does not clear the list first.
    m_list->setSortingEnabled(false);
    m_list->addTopLevelItems(items);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(Date, Qt::AscendingOrder);
    UpdateTotals();
}

int CFileManageDlg::RowCount() const
{
    return m_list->topLevelItemCount();
}

// Sums the selected rows, or the whole list when nothing is selected. Besides each selection
// change, Fill and DeleteSelected call it directly, because the set of rows can change there while
// the selection stays empty.
void CFileManageDlg::UpdateTotals()
{
    std::vector<ManagedRow> rows;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const bool some = !selected.isEmpty();
    const int n = some ? int(selected.size()) : m_list->topLevelItemCount();
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back(static_cast<CRowItem*>(some ? selected[i] : m_list->topLevelItem(i))->Row());
    m_totals = TotalsOf(rows, {});
    m_sizeTotal->setText(GroupedNumber(m_totals.size));
    m_storedTotal->setText(GroupedNumber(m_totals.stored));
    m_rate->setText(m_totals.RateText() + QStringLiteral("%"));
}

void CFileManageDlg::DeleteSelected()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        m_ui.ShowMessage(Str::AttachListEmptySelection, MsgIcon::Warning);
        return;
    }
    if (!m_ui.AskYesNo(Str::AskDeleteAttachmentFiles, MsgIcon::Warning, {}))
        return;
    // Several hundred take seconds: the progress window (shown after a moment) can stop the run; what
    // was deleted until then stays deleted.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CNoProgress none;
    // CNoProgress takes the place of a null m_progress, so the loop can call Step without a test.
    IProgress& progress = m_progress ? *m_progress : none;
    progress.Begin(Str::DeletingAttachments);
    const qsizetype n = selected.size();
    bool cancelled = false;
    for (qsizetype i = n - 1; i >= 0 && !cancelled; --i) {
        auto* item = static_cast<CRowItem*>(selected[i]);
        if (m_store.DeleteAttachment(item->Row().date, item->Row().number)) {
            // Deleting the item also takes it out of the tree; its pointer in `selected` is not
            // used again. When the store reports a failure, the row stays in the list.
            delete item;
            m_deleted = true;
        }
        // The percentage done: with n = 4 the index runs 3, 2, 1, 0 and reports 25, 50, 75, 100. A
        // false answer from Step ends the loop, with the current item already handled.
        cancelled = !progress.Step(int((n - i) * 100 / n));
    }
    progress.End();
    // Taken back before the message below, so that the box does not appear under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    UpdateTotals();
    if (cancelled)
        m_ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
}
