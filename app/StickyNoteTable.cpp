/*
 * Keeps the sticky note windows in a vector of guarded pointers, where a window's index is its
 * slot. Load and Create turn note records into windows, Place hands each one the frame's
 * rectangle, and the event filter places or hides them when the frame changes state. The note
 * windows call back through the ITagHost methods to save, edit or remove themselves. Windows are
 * destroyed with deleteLater and pointers may turn null, so every walk over the table tests them
 * first.
 */
#include "app/StickyNoteTable.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/Dpi.h"
#include "sidebar/CHusenDlg.h"
#include "sidebar/CTagWnd.h"
#include "sidebar/TagLogic.h"

#include <QColorDialog>
#include <QEvent>
#include <QFont>
#include <algorithm>

namespace
{
constexpr int kWriteFailed = 134; // ディスクへの書き込みに失敗しました。一部の付箋が保存されません。
constexpr int kTooManyNotes = 144;
constexpr int kCreateFailed = 115;
} // namespace

CStickyNoteTable::CStickyNoteTable(CMarluneApp& app, CMainFrame& frame) : m_app(app), m_frame(frame)
{
    // Show, hide and state changes of the frame arrive in eventFilter this way, without the frame
    // calling the table.
    m_frame.installEventFilter(this);
}

// The frame must still be alive here, since its filter is taken off first; after that no frame
// event can reach a table that is being emptied.
CStickyNoteTable::~CStickyNoteTable()
{
    m_frame.removeEventFilter(this);
    Clear();
}

// Null for a slot outside 0 to Count() - 1, and also for a slot whose window was destroyed
// elsewhere, because QPointer clears itself then.
CTagWnd* CStickyNoteTable::At(int slot) const
{
    return slot >= 0 && slot < Count() ? m_notes[size_t(slot)].data() : nullptr;
}

// The date is a note's key: a linear search returns the first live window with it, or null.
CTagWnd* CStickyNoteTable::Find(const DiaryDate& date) const
{
    for (const QPointer<CTagWnd>& note : m_notes)
        if (note && note->Date() == date)
            return note.data();
    return nullptr;
}

bool CStickyNoteTable::Has(const DiaryDate& date) const
{
    return Find(date) != nullptr;
}

CTagWnd* CStickyNoteTable::MakeWindow(const StickyNote& note)
{
    // Owned by the main window: it stays above it and goes with it.
    return new CTagWnd(*this, note, &m_frame);
}

void CStickyNoteTable::Load()
{
    // Emptying first keeps a second Load from doubling the windows, and leaves the table empty
    // when no data file is open.
    Clear();
    if (!m_app.Store().IsOpen())
        return;
    for (const StickyNote& note : m_app.Store().ReadStickyNotes()) {
        // Records past the limit get no window but stay in the file.
        if (Count() >= tag::kMaxNotes)
            break;
        m_notes.emplace_back(MakeWindow(note));
    }
    Place();
    NotesChanged();
}

void CStickyNoteTable::Clear()
{
    for (QPointer<CTagWnd>& note : m_notes) {
        if (!note)
            continue;
        // deleteLater acts only once control is back in the event loop, so the window is hidden
        // now to vanish at once.
        note->hide();
        // A note may be removing itself from within its own menu.
        note->deleteLater();
    }
    m_notes.clear();
}

void CStickyNoteTable::Hide()
{
    for (const QPointer<CTagWnd>& note : m_notes)
        if (note)
            note->hide();
}

void CStickyNoteTable::Place()
{
    // Notes show only beside a visible frame of normal size; in the other states they are hidden
    // and keep their slots.
    if (!m_frame.isVisible() || m_frame.isMinimized() || m_frame.isMaximized()) {
        Hide();
        return;
    }
    const QRect reference = ReferenceRect();
    for (const QPointer<CTagWnd>& note : m_notes) {
        if (!note)
            continue;
        // Moved before it is shown, so it does not appear first at its old place.
        note->Place(reference);
        note->show();
    }
}

// Builds the record of a new note from the entry's title and the default look in the settings.
// Nothing is stored yet; Create makes the window and saves it.
StickyNote CStickyNoteTable::NewNote(const DiaryDate& date) const
{
    const CAppSettings& s = m_app.Settings();
    StickyNote note;
    note.date = date;
    EntryHeadFields head;
    const bool hasHead = m_app.Store().ReadEntryHead(date, &head);
    // An entry that cannot be read gives an empty title, and the finished text is cut to the same
    // limit SaveNote applies.
    note.text = tag::NewNoteText(date, hasHead ? head.title : QString()).left(kStickyTextChars);
    // A window against the screen's left border has no room on its left.
    note.rightEdge = m_frame.frameGeometry().x() < 1;
    note.position = 0;
    note.face = s.tagFontName.left(16);
    note.height = s.tagFontHeight;
    note.width = s.tagFontWidth;
    note.weight = s.tagFontBold;
    note.italic = s.tagFontItalic != 0;
    note.textColour = uint32_t(s.tagFontColor);
    note.background = uint32_t(s.tagFontBkColor);
    // Clamped before the cast, because a byte would wrap: a setting of 300 becomes 99 here, where
    // the bare cast would give 44.
    note.transparency = uint8_t(std::clamp(s.tagFontTransparentRate, 0, 99));
    note.blink = uint8_t(std::clamp(s.tagBlinkKind, 0, 2));
    note.startEnabled = s.tagBlinkFromEnable != 0;
    note.start = {s.tagBlinkFromYear, s.tagBlinkFromMonth, s.tagBlinkFromDay};
    note.endEnabled = s.tagBlinkToEnable != 0;
    note.end = {s.tagBlinkToYear, s.tagBlinkToMonth, s.tagBlinkToDay};
    return note;
}

// The limit is tested before a window is made, so a full table changes nothing.
void CStickyNoteTable::Create(const DiaryDate& date)
{
    if (Count() >= tag::kMaxNotes) {
        m_app.Prompts().Message(kTooManyNotes, MsgIcon::Warning);
        return;
    }
    CTagWnd* note = MakeWindow(NewNote(date));
    if (!note) {
        m_app.Prompts().Message(kCreateFailed, MsgIcon::Warning);
        return;
    }
    // The window has to be in the table before Place, which walks m_notes to position and show it.
    m_notes.emplace_back(note);
    Place();
    note->Save();
    NotesChanged();
}

void CStickyNoteTable::Remove(const DiaryDate& date)
{
    // Looked up first but not required yet: a record without a window, such as one past the limit
    // in Load, is still deleted from the file below.
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [&date](const QPointer<CTagWnd>& n) { return n && n->Date() == date; });
    // A note the file still holds (the store said why it could not delete it) keeps its window.
    if (m_app.Store().CanWrite() && m_app.Store().HasStickyNote(date) &&
        !m_app.Store().DeleteStickyNote(date))
        return;
    if (it == m_notes.end())
        return;
    // Taken out of the slot before the erase, which invalidates the iterator.
    CTagWnd* note = it->data();
    m_notes.erase(it); // the slots after it move down
    note->hide();
    note->deleteLater();
    NotesChanged();
}

// The date is read once, so all notes are judged against the same day even if midnight passes
// during the loop.
int CStickyNoteTable::Blink(bool phase)
{
    const QDate today = Today();
    int repainted = 0;
    for (const QPointer<CTagWnd>& note : m_notes)
        if (note && note->SetBlinkPhase(phase, today))
            ++repainted;
    return repainted;
}

void CStickyNoteTable::NotesChanged()
{
    // The tab menus and the sidebar's menus ask the table; the tab band repaints its marks.
    m_frame.RecomputeTabs();
}

QRect CStickyNoteTable::ReferenceRect() const
{
    return m_frame.frameGeometry();
}

int CStickyNoteTable::DotsPerInch() const
{
    return ScreenResolution();
}

bool CStickyNoteTable::ReadOnly() const
{
    return m_app.IsReadOnly();
}

QDate CStickyNoteTable::Today() const
{
    return m_app.Clock().Now().date();
}

// Cuts text and font name to their stored lengths on a copy, so the caller's note keeps its full
// text.
bool CStickyNoteTable::SaveNote(const StickyNote& note)
{
    StickyNote record = note;
    record.text = record.text.left(kStickyTextChars);
    record.face = record.face.left(16);
    // The store writes the new record before it frees the old one: a failed write keeps the old.
    if (m_app.Store().WriteStickyNote(record))
        return true;
    // The flag is never reset, so the message comes once in the table's life; later failures are
    // still reported to the caller through the false result.
    if (!m_writeFailureShown) {
        m_writeFailureShown = true;
        m_app.Prompts().Message(kWriteFailed, MsgIcon::Warning);
    }
    return false;
}

int CStickyNoteTable::Opacity(int ownRate) const
{
    const CAppSettings& s = m_app.Settings();
    return tag::NoteOpacity(s.tagTransparent != 0, s.tagTransparentSetAll != 0, s.tagTransparentRate,
                            ownRate);
}

void CStickyNoteTable::OpenNoteEntry(const DiaryDate& date)
{
    m_frame.OpenEntry(date, true);
}

void CStickyNoteTable::MoveSidebarTo(const DiaryDate& date)
{
    m_frame.Sidebar().ShowDate(date);
}

// The caller may be the note's own code, which is why Remove only queues the deletion of the
// window.
void CStickyNoteTable::RemoveNote(const DiaryDate& date)
{
    Remove(date);
}

void CStickyNoteTable::EditNote(CTagWnd& note)
{
    // The dialog runs its own event loop, in which the note can be removed or the table cleared;
    // the guard then turns null and the edit is dropped.
    QPointer<CTagWnd> guard(&note);
    CAppSettings& s = m_app.Settings();
    IUserPrompts& prompts = m_app.Prompts();
    CHusenDlg::Options options;
    // A note's own rate can be edited only while transparency is on and no common rate is set for
    // all notes.
    options.transparencyEnabled = s.tagTransparent != 0 && s.tagTransparentSetAll == 0;
    options.chooseFont = [&prompts](QFont& font) { return prompts.ChooseFont(font); };
    // Cancelling gives an invalid QColor, which differs from every real colour, black included.
    options.pickColour = [&prompts, this](const QColor& initial) {
        QColorDialog picker(initial, &m_frame);
        return prompts.Run(picker) == QDialog::Accepted ? picker.selectedColor() : QColor();
    };
    options.runDialog = [&prompts](QDialog& dialog) { return prompts.Run(dialog); };
    options.blinkPhase = [this] { return m_frame.BlinkPhase(); };
    options.showMessage = [&prompts](int id) { prompts.Message(id, MsgIcon::Warning); };
    // The reverse of NewNote: it writes the settings that NewNote reads, flags as 0 or 1. They
    // change as soon as this is called, without waiting for the dialog to be accepted.
    options.makeDefault = [&s](const StickyNote& n) {
        s.tagFontName = n.face;
        s.tagFontHeight = n.height;
        s.tagFontWidth = n.width;
        s.tagFontBold = n.weight;
        s.tagFontItalic = n.italic ? 1 : 0;
        s.tagFontColor = int(n.textColour);
        s.tagFontBkColor = int(n.background);
        s.tagFontTransparentRate = n.transparency;
        s.tagBlinkKind = n.blink;
        s.tagBlinkFromEnable = n.startEnabled ? 1 : 0;
        s.tagBlinkFromYear = n.start.year;
        s.tagBlinkFromMonth = n.start.month;
        s.tagBlinkFromDay = n.start.day;
        s.tagBlinkToEnable = n.endEnabled ? 1 : 0;
        s.tagBlinkToYear = n.end.year;
        s.tagBlinkToMonth = n.end.month;
        s.tagBlinkToDay = n.end.day;
    };
    CHusenDlg dialog(note.Note(), std::move(options), &m_frame);
    if (prompts.Run(dialog) != QDialog::Accepted || !guard)
        return;
    guard->SetNote(dialog.Note());
    // The edit may have changed the note's size, so the notes are placed again before the record
    // is saved.
    Place();
    guard->Save();
    NotesChanged();
}

// Only watches: the event goes on to the base class and then to the frame, which still handles it.
bool CStickyNoteTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_frame) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
            Place(); // minimised or maximised: hidden; restored: back on the edges
            break;
        case QEvent::Hide:
            Hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
