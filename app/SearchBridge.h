// The search plugged into the main frame: the one SearchConditions of the run, the engine that
// walks the data file, the search window, RunSearch and the commands 32818, 32821 and 32822.
#pragma once

#include "app/CFindDlg.h"
#include "search/CSearchEngine.h"
#include "search/SearchConditions.h"

#include <memory>

class CMainFrame;
class CMarluneApp;
class CMarluneDoc;

class CSearchBridge : public IFindHost
{
public:
    CSearchBridge(CMarluneApp& app, CMainFrame& frame);
    ~CSearchBridge() override;

    // Made at its first use: a window seldom opened need not hold up the main window's first paint.
    CFindDlg& Window() const;
    CSearchEngine& Engine() { return m_engine; }
    // Command 32818: shows the search window.
    void ShowWindow();

    // ---- IFindHost ----
    SearchConditions& Conditions() override { return m_conditions; }
    void ConditionsChanged() override;
    void RunSearch(bool forward) override;
    CSearchEngine::ListResult BuildHitList(IProgress& progress, std::vector<FindListInfo>* hits) override;
    void OpenHit(const DiaryDate& date, int kind, bool select) override;
    void Message(int stringId, MsgIcon icon) override;
    IProgress& Progress() override;
    QDate Today() const override;

private:
    CMarluneDoc* ActiveDocument() const;
    // Steps through the parts of the open entry; true when one was selected.
    bool SearchOpenEntry(CMarluneDoc& doc, bool forward);
    // The open entry's attachment whose name hits, searched from list position `from` in the
    // direction; 0 when none.
    int AttachmentHit(const CMarluneDoc& doc, bool forward, int row);
    void ShowHit(const SearchHit& hit, bool forward);
    void SelectAttachment(CMarluneDoc& doc, int number);

    CMarluneApp& m_app;
    CMainFrame& m_frame;
    SearchConditions m_conditions;
    CSearchEngine m_engine;
    std::unique_ptr<IProgress> m_progress;
    mutable std::unique_ptr<CFindDlg> m_window;
};
