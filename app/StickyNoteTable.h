// The main frame's table of sticky notes: at most 100 note windows, kept in slots from 0 without
// gaps, created from the data file at start, placed on the main window's edges, and the commands
// that create and remove them.
#pragma once

#include "app/FrameHooks.h"
#include "sidebar/ITagHost.h"

#include <QObject>
#include <QPointer>
#include <vector>

class CMainFrame;
class CMarluneApp;
class CTagWnd;

class CStickyNoteTable : public QObject, public IStickyNotes, public ITagHost
{
    Q_OBJECT
public:
    CStickyNoteTable(CMarluneApp& app, CMainFrame& frame);
    ~CStickyNoteTable() override;

    // A window for every note of the data file, in file order, at most 100; then places them.
    void Load();
    // Destroys every note window; the records stay.
    void Clear();
    void Hide();
    void Place();
    bool Has(const DiaryDate& date) const;
    // Creates the note of `date` (the caller has checked that it has none).
    void Create(const DiaryDate& date);
    void Remove(const DiaryDate& date);
    int Count() const { return int(m_notes.size()); }
    CTagWnd* At(int slot) const;
    CTagWnd* Find(const DiaryDate& date) const;
    // Repaints the notes whose phase changed; the number repainted.
    int Blink(bool phase);

    // ---- IStickyNotes (the start-up sequence and the frame's timers) ----
    void CreateAll() override { Load(); }
    void DestroyAll() override { Clear(); }
    void Reposition() override { Place(); }
    void SetBlinkPhase(bool phase) override { Blink(phase); }

    // ---- ITagHost ----
    QRect ReferenceRect() const override;
    int DotsPerInch() const override;
    bool ReadOnly() const override;
    QDate Today() const override;
    bool SaveNote(const StickyNote& note) override;
    void NoteResized() override { Place(); }
    int Opacity(int ownRate) const override;
    void OpenNoteEntry(const DiaryDate& date) override;
    void MoveSidebarTo(const DiaryDate& date) override;
    void RemoveNote(const DiaryDate& date) override;
    void EditNote(CTagWnd& note) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CTagWnd* MakeWindow(const StickyNote& note);
    StickyNote NewNote(const DiaryDate& date) const;
    void NotesChanged();

    CMarluneApp& m_app;
    CMainFrame& m_frame;
    std::vector<QPointer<CTagWnd>> m_notes;
    bool m_writeFailureShown = false;
};
