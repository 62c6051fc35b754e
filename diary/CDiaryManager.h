// The open entries of the main window: opens, activates and closes their documents, deletes
// entries, routes the active entry's commands and keeps the bars up to date. The main frame owns
// one and calls it; everything it needs from the frame goes through IDiaryHost.
#pragma once

#include "store/StoreTypes.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class CCmdBar;
class CEditBar;
class CMarluneDoc;
class IDiaryHost;

class CDiaryManager : public QObject
{
    Q_OBJECT
public:
    explicit CDiaryManager(IDiaryHost& host);
    ~CDiaryManager() override;

    // Opens the entry of `date` or activates its window; null for an impossible date.
    CMarluneDoc* OpenDiary(const DiaryDate& date, bool keepOpen);
    int OpenCount() const { return int(m_docs.size()); }
    CMarluneDoc* Find(const DiaryDate& date) const;
    CMarluneDoc* Active() const { return m_active; }
    std::vector<CMarluneDoc*> Documents() const;
    // Shows the document's window; the window it replaces saves its entry first.
    void Activate(CMarluneDoc* doc);
    // Saves every modified entry (unless the data file is full) and closes every window.
    void CloseAll();
    void CloseOthers(const DiaryDate& keep);
    // Asks the questions, closes an open window of the date and deletes the entry.
    bool DeleteDiary(const DiaryDate& date);
    // Before a context menu: every modified entry is saved.
    void SaveAllModified();
    // The command of the active entry; false when none handles it.
    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Timer 1.
    void SetBlinkPhase(bool phase);
    // The tab band of every window changed (the list is the host's).
    void RepaintTabBands();
    // Command 59420: open the tab's date without keeping it open, body focused.
    void ActivateTab(int index);

    // The bars of the main window; RefreshBars mirrors the active entry into them (timer 2).
    void SetBars(CCmdBar* cmdBar, CEditBar* editBar);
    void RefreshBars();
    // A format command of the format bar on the active entry's selection; then the body is focused.
    void ApplyFormat(int id, const QVariant& value);

    IDiaryHost& Host() const { return m_host; }

private:
    friend class CMarluneDoc;
    void CloseDocument(CMarluneDoc* doc);

    IDiaryHost& m_host;
    std::vector<std::unique_ptr<CMarluneDoc>> m_docs;
    CMarluneDoc* m_active = nullptr;
    QPointer<CCmdBar> m_cmdBar;
    QPointer<CEditBar> m_editBar;
};
