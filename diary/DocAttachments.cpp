// The document's attachment operations: attaching, copying, deleting, renumbering, turning,
// renaming and saving, and the link strings of the picture pane.
#include "diary/AttachmentOrder.h"
#include "diary/CChangeFilenameDlg.h"
#include "diary/CChildFrame.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/IDiaryHost.h"
#include "platform/AttachmentMime.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <map>

namespace
{
// The most attachments one date may hold: AtLimit tests it before an operation starts, and
// CopyAttachments again before each copy.
constexpr int kMaxAttachments = 50;

// Qt stacks override cursors, so the destructor takes off the one the constructor put on,
// whichever return ends the scope.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

// True means the date is full and the user has been told, so callers just return. With 49
// attachments stored it answers false, with 50 it shows the warning.
bool CMarluneDoc::AtLimit()
{
    if (m_host.Store().CountAttachments(m_date) < kMaxAttachments)
        return false;
    m_host.ShowMessage(Str::TooManyAttachments, MsgIcon::Warning);
    return true;
}

// Brings the pane back in step with the store after a change. The selection is carried over by
// attachment number, so callers pass the numbers that hold after the change; an empty list leaves
// nothing selected.
void CMarluneDoc::AttachmentsEdited(const std::vector<int>& selectNumbers)
{
    // The reload comes first because the selected flags are then set on the reloaded records.
    LoadAttachments();
    for (CAttachFile& f : m_attachments)
        f.selected =
            std::find(selectNumbers.begin(), selectNumbers.end(), f.info.number) != selectNumbers.end();
    Q_EMIT AttachmentsChanged();
    // The day list's marks and thumbnails come from the store.
    m_host.RebuildDayList();
}

void CMarluneDoc::AttachByDialog()
{
    if (IsReadOnly() || AtLimit())
        return;
    const QStringList filters{
        QStringLiteral("すべてのファイル (*)"),
        QStringLiteral("画像ファイル (*.bmp *.jpg *.jpeg *.gif *.png *.tif *.tiff *.webp *.ico)")};
    const QString path = m_host.ChooseFile(false, MarluneString(Str::AttachDialogTitle),
                                           m_host.Settings().attachLoadFolder, filters);
    if (path.isEmpty())
        return;
    // Remembered before the attach, so the next dialog starts in this folder even when the store
    // refuses the file.
    m_host.SetAttachFolder(false, QFileInfo(path).absolutePath());
    WaitCursor wait;
    CDiaryStore& store = m_host.Store();
    // A new attachment goes behind the highest number and gaps are not filled: numbers 1, 2 and 5
    // give 6. The highest number is read again afterwards to select the newcomer.
    if (store.Attach(path, m_date, store.HighestAttachmentNumber(m_date) + 1, nullptr, true))
        AttachmentsEdited({store.HighestAttachmentNumber(m_date)});
}

// Copies attachments, usually of other dates, to the end of this one. Copies made before a failure
// or before the limit is reached stay, and they are the ones selected at the end.
void CMarluneDoc::CopyAttachments(const std::vector<AttachmentRef>& refs)
{
    if (IsReadOnly() || refs.empty() || AtLimit())
        return;
    CDiaryStore& store = m_host.Store();
    WaitCursor wait;
    std::vector<int> added;
    for (const AttachmentRef& r : refs) {
        // The limit holds for every copy, not only for the first.
        if (store.CountAttachments(m_date) >= kMaxAttachments) {
            m_host.ShowMessage(Str::TooManyAttachments, MsgIcon::Warning);
            break;
        }
        // Read anew for each copy, since the one before raised it: two copies into a date whose
        // highest number is 3 become 4 and 5.
        const int number = store.HighestAttachmentNumber(m_date) + 1;
        if (!store.CopyAttachment({r.year, r.month, r.day}, r.number, m_date, number))
            break;
        added.push_back(number);
    }
    AttachmentsEdited(added);
}

// Handles dropped or pasted data. True means that the data was of a kind handled here, not that
// something was attached: a read-only entry still answers true for attachment references.
bool CMarluneDoc::TakeAttachmentData(const QMimeData* mime, bool intoBody)
{
    if (!mime)
        return false;
    const std::vector<AttachmentRef> refs = AttachmentRefsOf(mime);
    if (!refs.empty()) {
        // One reference to another date is enough to make the whole set a copy, this entry's own
        // attachments in it included.
        const bool own = std::all_of(refs.begin(), refs.end(), [this](const AttachmentRef& r) {
            return DiaryDate{r.year, r.month, r.day} == m_date;
        });
        if (!own) {
            CopyAttachments(refs);
        } else if (intoBody && !IsReadOnly()) {
            // The entry's own attachments dropped on its body become their links.
            for (CAttachFile& f : m_attachments)
                f.selected = std::any_of(refs.begin(), refs.end(),
                                         [&](const AttachmentRef& r) { return r.number == f.info.number; });
            InsertSelectedLinks();
        }
        return true;
    }
    // Only local files count. Data with nothing but web addresses answers false and is left to the
    // caller.
    if (mime->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        if (paths.isEmpty())
            return false;
        AttachFiles(paths);
        return true;
    }
    return false;
}

// Renumbers in the store first and then in the body's links, so a refusal by the store leaves the
// text untouched. The pairs are old number and new number; false is returned only for that
// refusal.
bool CMarluneDoc::ApplyNumbers(const std::vector<std::pair<int, int>>& numbers)
{
    if (!m_host.Store().RenumberAttachments(m_date, numbers))
        return false;
    // Pairs that keep their number are left out, so the body is not searched when nothing really
    // moved.
    std::map<int, int> renumbered;
    for (const auto& [from, to] : numbers)
        if (from != to)
            renumbered[from] = to;
    CMarluneView* view = View();
    if (renumbered.empty() || !view)
        return true;
    const std::vector<TextEdit> edits = LinkRenumberEdits(view->BodyText(), m_date, renumbered);
    if (edits.empty())
        return true;
    // The digits are replaced where they stand, so the rest of the body keeps its formatting.
    QTextCursor c(view->document());
    // The edit block makes all replacements one undo step.
    c.beginEditBlock();
    // Positions are used as they come, with no correction for earlier replacements. Changing 9 to
    // 10 shifts the text behind it by one, so the order of the list matters.
    for (const TextEdit& e : edits) {
        c.setPosition(e.start);
        c.setPosition(e.end, QTextCursor::KeepAnchor);
        c.insertText(e.text);
    }
    c.endEditBlock();
    NoteEdited();
    return true;
}

// Deletes the selected attachments after a question and, with closeGaps, renumbers those that
// remain. The numbers are collected first; m_attachments itself is reloaded only at the end.
void CMarluneDoc::DeleteSelectedAttachments(bool closeGaps)
{
    if (IsReadOnly())
        return;
    std::vector<int> doomed;
    for (const CAttachFile& f : m_attachments)
        if (f.selected)
            doomed.push_back(f.info.number);
    // The empty test stands first, so the question is not asked when nothing is selected.
    if (doomed.empty() ||
        m_host.Ask(Str::AskDeleteAttachments, AskButtons::YesNo, MsgIcon::Warning) != AskAnswer::Yes)
        return;
    CDiaryStore& store = m_host.Store();
    WaitCursor wait;
    // After a failed delete (the store said why) the rest stay, and so do the numbers: the pane
    // shows what the file holds.
    const bool allDeleted = std::all_of(doomed.begin(), doomed.end(),
                                        [&](int number) { return store.DeleteAttachment(m_date, number); });
    if (closeGaps && allDeleted) {
        std::vector<PaneItem> rest;
        // Listed from the store because m_attachments still holds the deleted ones here.
        for (const AttachmentInfo& a : store.ListAttachments(m_date))
            rest.push_back({a.number, false});
        std::sort(rest.begin(), rest.end(),
                  [](const PaneItem& a, const PaneItem& b) { return a.number < b.number; });
        ApplyNumbers(CloseGaps(rest));
    }
    AttachmentsEdited();
}

// Moves the selected attachments to a gap of the pane: insertAt runs from 0, before the first, to
// the size of the list, behind the last.
bool CMarluneDoc::MoveSelectedAttachments(int insertAt)
{
    if (IsReadOnly() || insertAt < 0 || insertAt > int(m_attachments.size()))
        return false;
    std::vector<PaneItem> items;
    std::vector<int> selected;
    for (const CAttachFile& f : m_attachments) {
        items.push_back({f.info.number, f.selected});
        if (f.selected)
            selected.push_back(f.info.number);
    }
    if (selected.empty())
        return false;
    // The gap is turned into the number of the attachment behind it. With numbers 1, 2 and 5, gap
    // 2 gives 5; gap 3 has nothing behind it and gives 99999.
    const int before =
        insertAt < int(m_attachments.size()) ? m_attachments[size_t(insertAt)].info.number : 99999;
    const auto numbers = ReorderNumbers(items, before);
    WaitCursor wait;
    const bool moved = ApplyNumbers(numbers);
    std::vector<int> select;
    // The selection follows the moved attachments: a pair from 3 to 1 selects 1. If the
    // renumbering was refused, the old numbers are selected again.
    for (const auto& [from, to] : numbers)
        if (std::find(selected.begin(), selected.end(), from) != selected.end())
            select.push_back(to);
    AttachmentsEdited(moved ? select : selected);
    return moved;
}

// Turns the selected pictures. Other selected files are passed over but stay selected after the
// reload, which is why two lists of numbers are kept.
void CMarluneDoc::TurnSelectedAttachments(int quarters)
{
    if (IsReadOnly())
        return;
    std::vector<int> turned;
    for (const CAttachFile& f : m_attachments)
        if (f.selected && f.isPicture)
            turned.push_back(f.info.number);
    if (turned.empty())
        return;
    WaitCursor wait;
    std::vector<int> selected;
    for (const CAttachFile& f : m_attachments)
        if (f.selected)
            selected.push_back(f.info.number);
    for (int number : turned)
        if (!m_host.Store().TurnAttachment(m_date, number, quarters))
            break; // the store said why; the pane shows what the file holds
    AttachmentsEdited(selected);
}

void CMarluneDoc::RenameSelectedAttachment()
{
    if (IsReadOnly())
        return;
    const CAttachFile* chosen = nullptr;
    int count = 0;
    for (const CAttachFile& f : m_attachments)
        if (f.selected) {
            chosen = &f;
            ++count;
        }
    if (count == 0) {
        m_host.ShowMessage(Str::SelectAttachment, MsgIcon::Information);
        return;
    }
    if (count > 1) {
        m_host.ShowMessage(Str::SelectOneAttachment, MsgIcon::Information);
        return;
    }
    // The number is copied and the pointer into m_attachments is not used once the dialog has run,
    // so a reload in the meantime does no harm.
    const int number = chosen->info.number;
    CChangeFilenameDlg dialog(chosen->info.name, Frame());
    dialog.SetMessage([this](int id) { m_host.ShowMessage(id, MsgIcon::Warning); });
    if (m_host.ExecDialog(dialog) != QDialog::Accepted)
        return;
    if (m_host.Store().RenameAttachment(m_date, number, dialog.NewName()))
        AttachmentsEdited({number});
}

// Asks for a target for each selected attachment in turn. Numbers and names are copied out first,
// so the loop does not depend on m_attachments while dialogs are open. Read-only entries can be
// saved from too.
void CMarluneDoc::SaveSelectedAttachments()
{
    std::vector<std::pair<int, QString>> chosen;
    for (const CAttachFile& f : m_attachments)
        if (f.selected)
            chosen.emplace_back(f.info.number, f.info.name);
    for (const auto& [number, name] : chosen) {
        // The stored name is outside input: only its safe form is offered as the file name.
        QString safe = name;
        for (QChar& c : safe)
            if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
                c = QLatin1Char('_');
        const QString start = QDir(m_host.Settings().attachSaveFolder).filePath(safe);
        const QString path = m_host.ChooseFile(true, QStringLiteral("名前を付けて保存"), start,
                                               {QStringLiteral("すべてのファイル (*)")});
        // Cancel skips this attachment only; the dialog for the next one still opens.
        if (path.isEmpty())
            continue;
        m_host.SetAttachFolder(true, QFileInfo(path).absolutePath());
        // Its scope is one turn of the loop, so the wait cursor is gone before the next dialog
        // opens.
        WaitCursor wait;
        if (!m_host.Store().ExtractAttachment(m_date, number, path, true, false))
            return; // the store said why; the user chooses again for the rest
    }
}

// The links follow each other in list order with nothing added between them. A read-only entry
// gives an empty string, which also stops InsertSelectedLinks.
QString CMarluneDoc::SelectedLinks() const
{
    if (IsReadOnly())
        return QString();
    QString links;
    for (const CAttachFile& f : m_attachments)
        if (f.selected)
            links += AttachmentLink(m_date, f.info.number, f.isPicture);
    return links;
}

void CMarluneDoc::InsertSelectedLinks()
{
    CMarluneView* view = View();
    const QString links = SelectedLinks();
    if (!view || links.isEmpty())
        return;
    view->ReplaceSelection(links);
    view->setFocus();
}
