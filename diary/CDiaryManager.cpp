/*
 * Keeps the open entry documents, one of them active, and carries commands and formats to that
 * one. OpenDiary closes the windows not marked to stay, finds or loads the document and passes it
 * to Activate; a closing document comes back to CloseDocument, which picks a successor. m_docs
 * owns the documents, m_active only points to one of them or is null, and the host's tab list is
 * kept in step. A window that stops being active saves its edits, except while
 * CDiaryStore::FileTooLarge() holds.
 */
#include "diary/CDiaryManager.h"

#include "diary/CChildFrame.h"
#include "diary/CCmdBar.h"
#include "diary/CEditBar.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CTabBand.h"
#include "diary/DiaryDates.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace
{
// Shows the wait cursor for the life of the object, so an early return, such as a failed load in
// OpenDiary, restores it too. Qt stacks override cursors, which lets these nest.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

CDiaryManager::CDiaryManager(IDiaryHost& host) : m_host(host) {}

CDiaryManager::~CDiaryManager()
{
    m_active = nullptr;
    m_docs.clear();
}

// Returns a snapshot of plain pointers. Loops that close windows run over it, because
// CloseDocument erases from m_docs and would invalidate an iterator into it.
std::vector<CMarluneDoc*> CDiaryManager::Documents() const
{
    std::vector<CMarluneDoc*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    return docs;
}

CMarluneDoc* CDiaryManager::Find(const DiaryDate& date) const
{
    for (const auto& d : m_docs)
        if (d->Date() == date)
            return d.get();
    return nullptr;
}

CMarluneDoc* CDiaryManager::OpenDiary(const DiaryDate& date, bool keepOpen)
{
    if (!date.IsValid())
        return nullptr;
    // Noted before the loop below, since closing windows can change m_active. Reopening the active
    // date leaves the previous one as it was.
    if (m_active && !(m_active->Date() == date))
        m_host.SetPreviousActiveDate(m_active->Date());
    WaitCursor wait;

    // Windows nobody asked to keep go as soon as another entry is opened.
    for (CMarluneDoc* doc : Documents())
        if (!doc->KeepOpen() && !(doc->Date() == date))
            doc->CloseDiary();

    CMarluneDoc* doc = Find(date);
    const bool isNew = doc == nullptr;
    if (isNew) {
        auto created = std::make_unique<CMarluneDoc>(*this, m_host);
        created->CreateFrame();
        // The document joins m_docs and the tabs only after its entry has loaded. On failure the
        // unique_ptr deletes it, while the windows closed above stay closed.
        if (!created->LoadEntry(date))
            return nullptr;
        doc = created.get();
        m_docs.push_back(std::move(created));
        m_host.AddTab(date, keepOpen);
        if (m_docs.size() == 1)
            m_host.EntriesOpenChanged(true);
    }
    Activate(doc);
    // A freshly loaded entry starts unmodified. A window that was already open keeps what was typed
    // into it: it is saved here, and a failed save leaves the flag set for the next trigger.
    if (isNew)
        doc->SetModified(false);
    else if (!CDiaryStore::FileTooLarge())
        doc->SaveIfModified();
    // Opening with keepOpen false never takes the mark away from a window that already has it.
    if (keepOpen)
        doc->SetKeepOpen(true);
    doc->Head()->TabBand()->EnsureCurrentVisible();
    RepaintTabBands();
    if (isNew && !doc->IsNote()) {
        if (m_host.Settings().firstFocusTitle)
            doc->Head()->FocusTitle();
        else
            doc->View()->setFocus();
    } else if (isNew) {
        doc->View()->setFocus();
    }
    return doc;
}

void CDiaryManager::Activate(CMarluneDoc* doc)
{
    if (m_active && m_active != doc && !CDiaryStore::FileTooLarge())
        m_active->SaveIfModified(); // the window that stops being active keeps its edits
    m_active = doc;
    if (!doc)
        return;
    m_host.ShowFrame(doc->Frame());
    doc->Frame()->show();
    const int tab = doc->TabIndex();
    if (tab >= 0)
        m_host.SetCurrentTab(tab);
}

void CDiaryManager::CloseDocument(CMarluneDoc* doc)
{
    const auto it =
        std::find_if(m_docs.begin(), m_docs.end(), [doc](const auto& d) { return d.get() == doc; });
    if (it == m_docs.end())
        return;
    const int tab = doc->TabIndex();
    doc->m_closing = true;
    if (doc->Frame())
        doc->Frame()->hide();
    // The caller may be one of the document's own views: take it down once the event is done.
    it->release()->deleteLater();
    // After release() the slot holds a null pointer, so it has to go before anything loops over
    // m_docs again.
    m_docs.erase(it);
    if (tab >= 0)
        m_host.RemoveTab(tab);
    if (m_active == doc) {
        // Cleared first so that Activate does not save the closing document. The entry of the
        // host's current tab takes over or, if that one has no open document, the last in m_docs.
        m_active = nullptr;
        const int current = m_host.CurrentTab();
        if (current >= 0 && current < m_host.TabCount())
            Activate(Find(m_host.Tab(current).date));
        if (!m_active && !m_docs.empty())
            Activate(m_docs.back().get());
        // The keys go on into the entry now shown, not into whatever widget Qt picks next.
        if (m_active)
            m_active->View()->setFocus();
    }
    if (m_docs.empty())
        m_host.EntriesOpenChanged(false);
    RepaintTabBands();
}

void CDiaryManager::CloseAll()
{
    for (CMarluneDoc* doc : Documents()) {
        if (!CDiaryStore::FileTooLarge())
            doc->SaveIfModified();
        doc->CloseDiary();
    }
}

void CDiaryManager::CloseOthers(const DiaryDate& keep)
{
    for (CMarluneDoc* doc : Documents())
        if (!(doc->Date() == keep))
            doc->CloseDiary();
}

bool CDiaryManager::DeleteDiary(const DiaryDate& date)
{
    struct Questions {
        int first, attachments, sticky;
    };
    // The month is tested first because a year note has a zero day as well: 2024/0/0 is a year
    // note, 2024/5/0 a month note, and anything else a day.
    const Questions q =
        date.month == 0 ? Questions{Str::DeleteYearNote, Str::YearNoteAttachments, Str::YearNoteSticky}
        : date.day == 0 ? Questions{Str::DeleteMonthNote, Str::MonthNoteAttachments, Str::MonthNoteSticky}
                        : Questions{Str::DeleteDay, Str::DayAttachments, Str::DaySticky};
    // All questions come before the first change, so No here or Cancel further down leaves
    // everything as it was. No to a later question still deletes the entry, only without that
    // extra.
    if (m_host.Ask(q.first, AskButtons::YesNo, MsgIcon::Warning, {MakeDiaryTitle(date)}) != AskAnswer::Yes)
        return false;
    CDiaryStore& store = m_host.Store();
    bool withAttachments = false;
    if (store.CountAttachments(date) > 0) {
        const AskAnswer a = m_host.Ask(q.attachments, AskButtons::YesNoCancel, MsgIcon::Warning);
        if (a == AskAnswer::Cancel)
            return false;
        withAttachments = a == AskAnswer::Yes;
    }
    bool withNote = false;
    if (m_host.HasStickyNote(date)) {
        const AskAnswer a = m_host.Ask(q.sticky, AskButtons::YesNoCancel, MsgIcon::Warning);
        if (a == AskAnswer::Cancel)
            return false;
        withNote = a == AskAnswer::Yes;
    }
    if (CMarluneDoc* doc = Find(date)) {
        doc->SaveIfModified();
        doc->CloseDiary();
    }
    const bool deleted = store.DeleteEntry(date, withAttachments, false);
    if (withNote)
        m_host.RemoveStickyNote(date);
    WaitCursor wait;
    m_host.RebuildDayList();
    RepaintTabBands();
    return deleted;
}

void CDiaryManager::SaveAllModified()
{
    if (CDiaryStore::FileTooLarge())
        return;
    for (CMarluneDoc* doc : Documents())
        doc->SaveIfModified();
}

void CDiaryManager::SetBlinkPhase(bool phase)
{
    for (const auto& d : m_docs)
        d->Head()->SetBlinkPhase(phase);
}

void CDiaryManager::RepaintTabBands()
{
    for (const auto& d : m_docs)
        if (d->Head())
            d->Head()->TabBand()->update();
}

void CDiaryManager::ActivateTab(int index)
{
    if (index < 0 || index >= m_host.TabCount())
        return;
    if (CMarluneDoc* doc = OpenDiary(m_host.Tab(index).date, false))
        doc->View()->setFocus();
}

bool CDiaryManager::IsCommandEnabled(int id) const
{
    if (!m_active)
        return false;
    if (!m_active->IsCommandEnabled(id))
        return false;
    return m_active->View()->IsCommandEnabled(id);
}

// Offers the command in a fixed order: the format bar and tab switching here, then the document,
// its head view and last its body view. The first that takes it ends the search, so a command
// known to two of them reaches only the earlier one.
bool CDiaryManager::HandleCommand(int id)
{
    CMarluneDoc* doc = m_active;
    if (!doc)
        return false;
    switch (id) {
    case Cmd::Bold:
    case Cmd::Italic:
    case Cmd::Underline:
    case Cmd::Strike:
    case Cmd::TextColour:
        if (m_editBar) {
            m_editBar->Trigger(id);
            return true;
        }
        break;
    case Cmd::NextTab:
    case Cmd::PreviousTab: {
        const int n = m_host.TabCount();
        // Adding n - 1 steps back without a negative value: with 3 tabs, previous from tab 0 gives
        // (0 + 2) % 3 = 2, and next from tab 2 gives 0. With a single tab nothing moves, yet the
        // command counts as handled.
        if (n > 1)
            ActivateTab((m_host.CurrentTab() + (id == Cmd::NextTab ? 1 : n - 1)) % n);
        return true;
    }
    case Cmd::Timeline:
    case Cmd::ContinueWriting:
        // The frame opens today's entry first; the insert then goes where the body ends.
        doc->Frame()->show();
        break;
    default:
        break;
    }
    if (doc->HandleCommand(id))
        return true;
    if (doc->Head()->HandleCommand(id))
        return true;
    return doc->View()->HandleCommand(id);
}

// Either bar may be null, and a QPointer turns null when its bar is destroyed, which is why each
// use tests it. Call this once for an edit bar: a second connect would apply each format request
// twice.
void CDiaryManager::SetBars(CCmdBar* cmdBar, CEditBar* editBar)
{
    m_cmdBar = cmdBar;
    m_editBar = editBar;
    if (m_editBar)
        connect(m_editBar, &CEditBar::FormatRequested, this, &CDiaryManager::ApplyFormat);
}

void CDiaryManager::ApplyFormat(int id, const QVariant& value)
{
    if (!m_active)
        return;
    CMarluneView* view = m_active->View();
    view->ApplyFormat(id, value);
    view->setFocus();
}

void CDiaryManager::RefreshBars()
{
    CMarluneView* view = m_active ? m_active->View() : nullptr;
    if (m_editBar) {
        if (view)
            m_editBar->Refresh(view->SelectionFormat());
        else
            m_editBar->RefreshWithoutEntry(m_host.Settings().fontName, m_host.Settings().fontHeight);
    }
    if (!m_cmdBar)
        return;
    CmdBarState s;
    if (view) {
        const bool bodyFocus = view->hasFocus();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const bool picture = mime && mime->hasImage();
        // A picture on the clipboard allows paste even when the body lacks the focus; cut, copy,
        // undo and redo need it. Without an active entry all five keep the defaults of
        // CmdBarState.
        s.paste = bodyFocus || picture;
        s.cut = bodyFocus && view->textCursor().hasSelection();
        s.copy = s.cut;
        s.undo = bodyFocus && view->document()->isUndoAvailable();
        s.redo = bodyFocus && view->document()->isRedoAvailable();
    }
    s.searchEnabled = !m_host.SearchTextEmpty();
    s.entriesOnly = m_host.EntriesOnlyFilter();
    s.picturesOnly = m_host.PicturesOnlyFilter();
    m_cmdBar->Refresh(s);
}
