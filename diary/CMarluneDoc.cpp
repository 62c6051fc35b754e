/*
 * Holds the state of one open diary entry and carries its data between the store and the window's
 * head and body. LoadEntry fills the views and only then lets them report edits; NoteEdited marks
 * the entry as modified, and SaveIfModified decides whether SaveEntry writes it. Everything is
 * keyed by m_date, including the search for the entry's tab, so a change of date has to follow a
 * strict order. CreateFrame must run before loading or saving, because both work directly on the
 * window's views.
 */
#include "diary/CMarluneDoc.h"

#include "diary/CChildFrame.h"
#include "diary/CDateChangeDlg.h"
#include "diary/CDiaryManager.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneView.h"
#include "diary/CPictureView.h"
#include "diary/DiaryDates.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <algorithm>
#include <map>

CMarluneDoc::CMarluneDoc(CDiaryManager& manager, IDiaryHost& host) : m_manager(manager), m_host(host) {}

CMarluneDoc::~CMarluneDoc()
{
    // The window goes with its document; its views must not reach back while they are taken down.
    m_closing = true;
    delete m_frame.data();
}

void CMarluneDoc::CreateFrame()
{
    m_frame = new CChildFrame(*this, m_host, m_host.FrameParent());
    m_frame->hide();
}

CChildFrame* CMarluneDoc::Frame() const
{
    return m_frame.data();
}

CHeadView* CMarluneDoc::Head() const
{
    return m_frame ? m_frame->Head() : nullptr;
}

CMarluneView* CMarluneDoc::View() const
{
    return m_frame ? m_frame->Body() : nullptr;
}

QString CMarluneDoc::Title() const
{
    return MakeDiaryTitle(m_date);
}

bool CMarluneDoc::StoreReadOnly(CDiaryStore& store)
{
    return !store.CanWrite();
}

bool CMarluneDoc::IsReadOnly() const
{
    return StoreReadOnly(m_host.Store());
}

// Finds the tab by date, so the result depends on the current m_date; -1 means the entry has no
// tab.
int CMarluneDoc::TabIndex() const
{
    for (int i = 0; i < m_host.TabCount(); ++i)
        if (m_host.Tab(i).date == m_date)
            return i;
    return -1;
}

// Fails only for an invalid date. A date without a stored entry still opens, with an empty title
// and weather.
bool CMarluneDoc::LoadEntry(const DiaryDate& date)
{
    if (!date.IsValid())
        return false;
    m_date = date;
    CDiaryStore& store = m_host.Store();
    CHeadView* head = Head();
    CMarluneView* view = View();
    m_frame->setWindowTitle(Title());
    m_frame->SetNoteLayout(IsNote());

    QString entryTitle, weather;
    // Preset from the settings, because the colours are handed to the head even when no stored
    // entry is found.
    EntryColours colours = m_host.Settings().titleDefaults;
    if (store.ReadEntryHead(m_date, &entryTitle, &weather, &colours)) {
        head->SetEntry(entryTitle, weather, colours);
        // Stays empty in plain text mode or when the store returns no rich body; in both cases the
        // plain text is loaded instead.
        std::optional<QByteArray> rich;
        if (!store.GetPlainTextMode())
            rich = store.ReadRichBody(m_date);
        if (rich)
            view->LoadRtf(*rich);
        else
            view->LoadPlain(store.ReadPlainBodyText(m_date));
    } else {
        head->SetEntry({}, {}, colours);
    }
    LoadAttachments();
    m_host.AddRecentEntry(Title());
    view->FinishLoad();
    head->FinishLoad();
    // Cleared last, so nothing that happened while the views were being filled leaves the entry
    // marked as modified.
    m_modified = false;
    return true;
}

// Rebuilds the list from the store for the current date, so it must run again whenever m_date
// changes.
void CMarluneDoc::LoadAttachments()
{
    m_attachments.clear();
    CDiaryStore& store = m_host.Store();
    // Thumbnails come from their records: a pane of fifty photos opens without decoding one.
    std::map<int, RecordId> thumbnails;
    for (const AttachmentInfo& t : store.ListThumbnails(m_date))
        thumbnails.emplace(t.number, t.record);
    for (const AttachmentInfo& info : store.ListAttachments(m_date)) {
        CAttachFile file(info);
        if (IsPictureName(file.info.name)) {
            QByteArray bytes;
            const auto it = thumbnails.find(file.info.number);
            // A thumbnail record that cannot be read or decoded leaves the bitmap null, which
            // leads to the rebuild from the picture below.
            if (it != thumbnails.end() && store.ReadThumbnailData(it->second, &bytes))
                file.bitmap = QImage::fromData(bytes, "BMP");
            // An older file may lack the thumbnail record: it is built from the picture then.
            if (file.bitmap.isNull() && store.ReadAttachmentData(info.record, &bytes))
                file.bitmap = CDibImage::ThumbnailFromData(bytes, info.rotation).Image();
            // The name alone does not make a picture: a file with a picture's name that gives no
            // bitmap is listed as an ordinary attachment.
            file.isPicture = !file.bitmap.isNull();
        }
        // After every attachment whose number is not greater: the list stays in number order.
        auto at = std::upper_bound(m_attachments.begin(), m_attachments.end(), file.info.number,
                                   [](int n, const CAttachFile& f) { return n < f.info.number; });
        // With 1, 2 and 5 in the list, 3 goes before 5, and a second 2 would go after the first.
        m_attachments.insert(at, std::move(file));
    }
    Q_EMIT AttachmentsChanged();
}

// The number is remembered even without a window; the result is then false.
bool CMarluneDoc::SelectAttachment(int number)
{
    m_selectedAttachment = number;
    return m_frame && m_frame->Pictures()->SelectAttachment(number);
}

// The pane's focus index is used directly as an index into m_attachments, so the pane has to show
// them in the same order. 0 means that nothing is selected.
int CMarluneDoc::SelectedAttachment() const
{
    if (!m_frame)
        return m_selectedAttachment;
    const int index = m_frame->Pictures()->FocusIndex();
    return index >= 0 && index < int(m_attachments.size()) ? m_attachments[size_t(index)].info.number : 0;
}

// Writes the image to the temporary folder as both JPG and PNG, attaches the smaller file and
// deletes both. Returns false for a read-only store, a null image, a full entry, or when neither
// format could be written.
bool CMarluneDoc::AttachPicture(const QImage& image)
{
    if (IsReadOnly() || image.isNull())
        return false;
    CDiaryStore& store = m_host.Store();
    if (store.CountAttachments(m_date) >= 50) {
        m_host.ShowMessage(Str::TooManyAttachments, MsgIcon::Warning);
        return false;
    }
    const QDateTime now = m_host.Now();
    const QString stem = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString folder = m_host.TemporaryFolder();
    QDir().mkpath(folder);
    const QString jpg = folder + QLatin1Char('/') + stem + QStringLiteral(".jpg");
    const QString png = folder + QLatin1Char('/') + stem + QStringLiteral(".png");
    const bool jpgOk = image.save(jpg, "JPG");
    const bool pngOk = image.save(png, "PNG");
    if (!jpgOk && !pngOk)
        return false;
    // The smaller file is kept; the PNG when both are the same size.
    const bool useJpg = jpgOk && (!pngOk || QFileInfo(jpg).size() < QFileInfo(png).size());
    // Already encoded the smaller way here, so the store's conversion on attach is not asked for.
    const bool ok =
        store.Attach(useJpg ? jpg : png, m_date, store.HighestAttachmentNumber(m_date) + 1, nullptr, false);
    // Runs whether or not the attach succeeded; removing a file that was not written merely
    // returns false.
    QFile::remove(jpg);
    QFile::remove(png);
    // The picture was attached under the highest number plus one, so the highest number is now its
    // own.
    if (ok)
        AttachmentsEdited({store.HighestAttachmentNumber(m_date)});
    return ok;
}

void CMarluneDoc::AttachFiles(QStringList paths)
{
    if (IsReadOnly() || paths.isEmpty())
        return;
    CDiaryStore& store = m_host.Store();
    if (store.CountAttachments(m_date) >= 50) {
        m_host.ShowMessage(Str::TooManyAttachments, MsgIcon::Warning);
        return;
    }
    // Files get rising numbers in the order they are attached, so sorting first makes the number
    // order the name order: "B.txt" and "a.txt" are attached as a, then B.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(paths.begin(), paths.end(), collator);
    for (const QString& path : paths) {
        // The limit holds for every file of a drop, not only before the first.
        if (store.CountAttachments(m_date) >= 50) {
            m_host.ShowMessage(Str::TooManyAttachments, MsgIcon::Warning);
            break;
        }
        // A failed file ends the run; those attached before it stay.
        if (!store.Attach(path, m_date, store.HighestAttachmentNumber(m_date) + 1, nullptr, true))
            break;
    }
    // Also reached after a break, so files attached before the stop are still announced.
    AttachmentsEdited();
}

// While the data file is too large this reports false, which disables the Save command and turns
// SaveIfModified into a no-op. The flag itself is kept.
bool CMarluneDoc::IsModified() const
{
    return m_modified && !CDiaryStore::FileTooLarge();
}

void CMarluneDoc::SetModified(bool modified)
{
    m_modified = modified;
}

void CMarluneDoc::SetKeepOpen(bool keep)
{
    m_keepOpen = keep;
    const int tab = TabIndex();
    // NoteEdited calls this on each edit, so the tab bands are repainted only when the pin really
    // changes.
    if (tab >= 0 && m_host.Tab(tab).pinned != keep) {
        m_host.SetTabPinned(tab, keep);
        m_manager.RepaintTabBands();
    }
}

void CMarluneDoc::NoteEdited()
{
    // Views being taken down with the document may still send changes; those must not mark it or
    // touch the tabs.
    if (m_closing)
        return;
    m_modified = true;
    SetKeepOpen(true);
    if (Head())
        Head()->update();
}

// Collects the entry from the head and body and writes it. It neither checks nor clears
// m_modified; that is left to the callers, so a failed save stays marked.
bool CMarluneDoc::SaveEntry()
{
    CHeadView* head = Head();
    CMarluneView* view = View();
    EntryData entry;
    entry.date = m_date;
    entry.title = head->Title();
    // The title edit stops typing at 64 characters but lets a longer paste in, so the limit is
    // enforced here. The edit is corrected too, so it shows what is stored.
    if (entry.title.size() > 64) {
        entry.title.truncate(64);
        head->SetTitleText(entry.title);
        m_host.ShowMessage(Str::TitleTooLong, MsgIcon::Warning);
    }
    entry.weather = head->Weather().left(10);
    entry.colours = head->Colours();
    const QString body = view->BodyText();
    // The replacement works on a copy, because RefreshDay below needs the body with plain line
    // feeds: "a\nb" is stored as "a\r\nb".
    entry.body = QString(body).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // In plain text mode the rich body is left empty.
    if (!m_host.Store().GetPlainTextMode())
        entry.rtf = view->BodyRtf();
    if (!m_host.Store().SaveEntry(entry))
        return false;
    // An emptied entry is gone from the store; its row and calendar day must lose their mark (and
    // the row its place under the entries-only filter), which only a rebuild from the store gives.
    if (!m_host.Store().HasEntryHead(m_date))
        m_host.RebuildDayList();
    else
        m_host.RefreshDay(m_date, entry.title, body, entry.colours);
    return true;
}

void CMarluneDoc::SaveIfModified()
{
    // Once the window is gone there are no views to read the text from.
    if (m_closing && !m_frame)
        return;
    if (IsModified() && IsReadOnly())
        m_modified = false; // a read-only data file drops changes without a word
    if (!IsModified())
        return;
    SetKeepOpen(true);
    // On failure the flag stays set, so the next save point tries again.
    if (SaveEntry()) {
        m_modified = false;
        if (Head())
            Head()->update();
    }
}

void CMarluneDoc::CloseDiary()
{
    if (m_closing)
        return;
    // The save has to come before CloseDocument, while the views still hold the text.
    SaveIfModified();
    m_manager.CloseDocument(this);
}

void CMarluneDoc::SaveUnderDate()
{
    if (IsReadOnly())
        return;
    // The dialog asks the second check about a date: one already open in a window is refused
    // outright, while one that merely has a stored entry needs the user's OK.
    CDateChangeDlg dialog(m_date, m_frame);
    dialog.SetChecks([this](int id) { m_host.ShowMessage(id, MsgIcon::Warning); },
                     [this](const DiaryDate& target) {
                         if (m_manager.Find(target)) {
                             m_host.ShowMessage(Str::AlreadyOpen, MsgIcon::Warning);
                             return false;
                         }
                         if (m_host.Store().HasEntryHead(target) &&
                             m_host.Ask(Str::AlreadyExists, AskButtons::OkCancel, MsgIcon::Warning) !=
                                 AskAnswer::Ok)
                             return false;
                         return true;
                     });
    if (m_host.ExecDialog(dialog) == QDialog::Accepted)
        RetargetTo(dialog.Date());
}

// Moves the open window to another date and writes its text there. Pending edits are saved under
// the old date first, and nothing here deletes that entry. The attachment list is reloaded and
// shows what the store holds for the new date.
bool CMarluneDoc::RetargetTo(const DiaryDate& date)
{
    // Looked up before m_date changes, because TabIndex would no longer find the old tab
    // afterwards.
    const int tab = TabIndex();
    SaveIfModified();
    m_date = date;
    m_frame->setWindowTitle(Title());
    LoadAttachments();
    m_host.AddRecentEntry(Title());
    // Set before saving, so a failed save leaves the text marked as unsaved under the new date.
    m_modified = true;
    SetKeepOpen(true);
    const bool saved = SaveEntry();
    if (saved)
        m_modified = false;
    if (tab >= 0)
        m_host.SetTabDate(tab, date);
    m_manager.RepaintTabBands();
    return saved;
}

void CMarluneDoc::OpenAdjacentDiary(bool next)
{
    if (m_inAdjacent || m_host.CalendarFloating())
        return;
    // Blocks a second request that arrives while the store is still searching; it is cleared
    // before the found entry is opened.
    m_inAdjacent = true;
    CDiaryStore& store = m_host.Store();
    const std::optional<DiaryDate> found =
        next ? store.NextEntryDate(m_date) : store.PreviousEntryDate(m_date);
    m_inAdjacent = false;
    if (found)
        m_manager.OpenDiary(*found, false);
}

// Save needs unsaved changes, and the commands that alter the store need write access; other ids
// count as enabled.
bool CMarluneDoc::IsCommandEnabled(int id) const
{
    switch (id) {
    case Cmd::Save:
        return IsModified();
    case Cmd::SaveUnderDate:
    case Cmd::DeleteEntry:
    case Cmd::Attach:
        return !IsReadOnly();
    default:
        return true;
    }
}

bool CMarluneDoc::HandleCommand(int id)
{
    // A disabled command is reported as handled, so the caller does not pass it on to another
    // handler.
    if (!IsCommandEnabled(id))
        return true;
    switch (id) {
    case Cmd::CloseEntry:
        CloseDiary();
        return true;
    case Cmd::Save:
        SaveIfModified();
        return true;
    case Cmd::SaveUnderDate:
        SaveUnderDate();
        return true;
    case Cmd::DeleteEntry:
        m_manager.DeleteDiary(m_date);
        return true;
    case Cmd::CloseOthers:
        m_manager.CloseOthers(m_date);
        return true;
    case Cmd::NextEntry:
        OpenAdjacentDiary(true);
        return true;
    case Cmd::PreviousEntry:
        OpenAdjacentDiary(false);
        return true;
    case Cmd::Attach:
        AttachByDialog();
        return true;
    case Cmd::MoveSidebar:
    case Cmd::Print:
    case Cmd::StickyOn:
    case Cmd::StickyOff:
        // These act outside the document, so the host gets the command together with the entry's
        // date.
        m_host.EntryCommand(id, m_date);
        return true;
    case Cmd::TogglePin:
        SetKeepOpen(!m_keepOpen);
        return true;
    default:
        return false;
    }
}
