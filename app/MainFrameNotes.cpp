// The main frame's sticky-note operations: the table does the work.
#include "app/CMainFrame.h"
#include "app/StickyNoteTable.h"

void CMainFrame::LoadStickyNotes()
{
    m_stickyNotes->Load();
}

void CMainFrame::HideStickyNotes()
{
    m_stickyNotes->Hide();
}

// The notes are hidden before the table loads again, so the order matters. ConvertOldCommand calls
// this after older data has come in, when the notes loaded earlier may no longer match the store.
void CMainFrame::RefreshStickyNotes()
{
    HideStickyNotes();
    LoadStickyNotes();
}

void CMainFrame::PlaceStickyNotes()
{
    m_stickyNotes->Place();
}

bool CMainFrame::HasStickyNote(const DiaryDate& date) const
{
    return m_stickyNotes->Has(date);
}

void CMainFrame::CreateStickyNote(const DiaryDate& date)
{
    m_stickyNotes->Create(date);
}

void CMainFrame::RemoveStickyNote(const DiaryDate& date)
{
    m_stickyNotes->Remove(date);
}
