/*
 * Connects the find commands and the find window to the open entry and to the engine that walks
 * the store. A search first steps through the parts of the open entry, starting from its active
 * row; when nothing is left there, the engine looks for another entry, which is then opened and
 * its hit marked. Both stages and the hit list read the same m_conditions, loaded from the
 * settings in the constructor and copied back by ConditionsChanged.
 */
#include "app/SearchBridge.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CProgressWnd.h"
#include "app/DiaryBridge.h"
#include "diary/CDiaryManager.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/EntryFind.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>

using namespace entryfind;

namespace
{
class CWindowProgress : public IProgress
{
public:
    explicit CWindowProgress(CMarluneApp& app) : m_app(app) {}
    void Begin(int titleId) override { m_app.Progress().Open(MarluneString(titleId)); }
    bool Step(int percent) override { return m_app.Progress().SetPos(percent) == CProgressWnd::Continue; }
    void End() override { m_app.Progress().Close(); }

private:
    CMarluneApp& m_app;
};

// Qt keeps override cursors on a stack, so each one set needs exactly one restore. The destructor
// gives it on every way out of a scope; a copy would restore a second time, so copying is
// forbidden.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The fold of a name, tested as the stepping through an entry's attachments tests it: the first
// text, or under "and" the second one.
bool NameHits(const SearchConditions& c, const QString& name)
{
    const QString folded = FoldText(name, c.fold);
    return Contains(folded, c.foldedFirst) ||
           (c.andMode && !c.foldedSecond.isEmpty() && Contains(folded, c.foldedSecond));
}
} // namespace

CSearchBridge::CSearchBridge(CMarluneApp& app, CMainFrame& frame)
    : m_app(app), m_frame(frame), m_engine(app.Store()), m_progress(std::make_unique<CWindowProgress>(app))
{
    const CAppSettings& s = app.Settings();
    m_conditions.forward = s.findDir != 0;
    m_conditions.fold = FoldOptions{s.findCase != 0, s.findIdentWidechar != 0, s.findIdentHiragana != 0};
    m_conditions.andMode = s.findAnd != 0;
    // "And" wins when the settings hold both: findAnd = 1 and findOr = 1 give andMode true and
    // orMode false.
    m_conditions.orMode = s.findOr != 0 && !m_conditions.andMode;
    m_conditions.closeAfterSearch = s.findAfterClose != 0;
    m_conditions.contain = s.findContain != 0;
    m_conditions.windowX = s.findWinposX;
    m_conditions.windowY = s.findWinposY;
    frame.SetCommandHook(Cmd::Find, [this] { ShowWindow(); });
    frame.SetCommandHook(Cmd::FindNext, [this] { RunSearch(true); });
    frame.SetCommandHook(Cmd::FindPrevious, [this] { RunSearch(false); });
    frame.SetEnabledHook(Cmd::FindNext, [this] { return !m_conditions.foldedFirst.isEmpty(); });
    frame.SetEnabledHook(Cmd::FindPrevious, [this] { return !m_conditions.foldedFirst.isEmpty(); });
}

CSearchBridge::~CSearchBridge() = default;

CFindDlg& CSearchBridge::Window() const
{
    // The window wants a non-const host, hence the cast; m_window is mutable so that this const
    // getter can fill it.
    if (!m_window)
        m_window = std::make_unique<CFindDlg>(const_cast<CSearchBridge&>(*this), &m_frame);
    return *m_window;
}

void CSearchBridge::ConditionsChanged()
{
    // The options go back to the profile with every other setting at the exit.
    CAppSettings& s = m_app.Settings();
    const SearchConditions& c = m_conditions;
    s.findText = c.firstText;
    s.findText2 = c.secondText;
    s.findDir = c.forward ? 1 : 0;
    s.findCase = c.fold.distinguishCase;
    s.findIdentWidechar = c.fold.distinguishWidth;
    s.findIdentHiragana = c.fold.distinguishKana;
    s.findOverday = c.acrossEntries;
    s.findAnd = c.andMode;
    s.findOr = c.orMode;
    s.findAfterClose = c.closeAfterSearch;
    s.findContain = c.contain;
    s.findWinposX = c.windowX;
    s.findWinposY = c.windowY;
}

CMarluneDoc* CSearchBridge::ActiveDocument() const
{
    CDiaryBridge* diaries = m_app.DiaryWindows();
    return diaries ? diaries->Manager().Active() : nullptr;
}

void CSearchBridge::ShowWindow()
{
    // Text selected in the open entry's body takes the place of the last search text; without a
    // selection the last text is offered again.
    QString first = m_conditions.firstText;
    if (CMarluneDoc* doc = ActiveDocument(); doc && doc->View()) {
        const QString selected = doc->View()->textCursor().selectedText();
        if (!selected.isEmpty())
            first = selected;
    }
    Window().ShowWindow(first);
}

void CSearchBridge::Message(int stringId, MsgIcon icon)
{
    m_app.Prompts().Message(stringId, icon);
}

IProgress& CSearchBridge::Progress()
{
    return *m_progress;
}

QDate CSearchBridge::Today() const
{
    return m_app.Clock().Now().date();
}

CSearchEngine::ListResult CSearchBridge::BuildHitList(IProgress& progress, std::vector<FindListInfo>* hits)
{
    return m_engine.BuildHitList(m_conditions, progress, hits);
}

// The walk goes by attachment number. It starts next to the selected attachment when the
// attachment row is active, otherwise at the end of the list the direction meets first. With
// numbers 2, 5, 9 and 5 selected (index 1), forward starts at 9 and backward at 2. Past either
// end, or with an empty list, the start index is out of range, so the loop does not run and 0
// comes back.
int CSearchBridge::AttachmentHit(const CMarluneDoc& doc, bool forward, int row)
{
    std::vector<AttachmentInfo> list = m_app.Store().ListAttachments(doc.Date());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    const int n = int(list.size());
    int selected = -1;
    for (int i = 0; i < n; ++i)
        if (list[size_t(i)].number == doc.SelectedAttachment())
            selected = i;
    int from = 0;
    if (forward)
        from = (row == AttachmentRow && selected >= 0) ? selected + 1 : 0;
    else
        from = (row == AttachmentRow && selected >= 0) ? selected - 1 : n - 1;
    for (int i = from; i >= 0 && i < n; i += forward ? 1 : -1)
        if (NameHits(m_conditions, list[size_t(i)].name))
            return list[size_t(i)].number;
    return 0;
}

void CSearchBridge::SelectAttachment(CMarluneDoc& doc, int number)
{
    doc.SelectAttachment(number);
    ActivateRow(doc, AttachmentRow);
}

// The parts are ordered title, attachments, body: forward goes down this order from the active
// row, backward goes up it. The title is therefore tried only backward, from the rows below it. On
// false, RunSearch turns to the other entries.
bool CSearchBridge::SearchOpenEntry(CMarluneDoc& doc, bool forward)
{
    CMarluneView* body = doc.View();
    CHeadView* head = doc.Head();
    if (!body || !head)
        return false;
    const Row row = ActiveRow(doc);
    if (forward) {
        if (row == HeadRow || row == AttachmentRow) {
            if (const int number = AttachmentHit(doc, true, row)) {
                SelectAttachment(doc, number);
                return true;
            }
        }
        // Coming from the title, the body caret is set anew; from the attachments, the body search
        // goes on from where the caret already stands.
        if (row == HeadRow)
            PutBodyCaret(*body, false);
        if (FindInBody(*body, m_conditions, true)) {
            ActivateRow(doc, BodyRow);
            return true;
        }
        return false;
    }
    if (row == HeadRow)
        PutBodyCaret(*body, false);
    if (FindInBody(*body, m_conditions, false)) {
        ActivateRow(doc, BodyRow);
        return true;
    }
    if (row == AttachmentRow || row == BodyRow) {
        if (const int number = AttachmentHit(doc, false, row)) {
            SelectAttachment(doc, number);
            return true;
        }
    }
    if (row != HeadRow) {
        PutTitleCaretAtStart(*head);
        bool found = FindInTitle(*head, m_conditions.firstText, m_conditions.fold);
        if (!found && m_conditions.andMode && !m_conditions.secondText.isEmpty())
            found = FindInTitle(*head, m_conditions.secondText, m_conditions.fold);
        if (found) {
            const QLineEdit* edit = head->TitleEdit();
            // The marked range is read before ActivateRow and set again after it, so the hit stays
            // selected whatever activating the row does to the selection.
            const int start = edit->selectionStart(), length = edit->selectedText().size();
            ActivateRow(doc, HeadRow);
            head->TitleEdit()->setSelection(start, length);
            return true;
        }
    }
    return false;
}

void CSearchBridge::RunSearch(bool forward)
{
    if (m_conditions.firstText.isEmpty() && m_conditions.secondText.isEmpty())
        return;
    {
        // The enclosing block ends before the message at the bottom, so the wait cursor is gone
        // when the message appears.
        WaitCursor wait;
        m_conditions.Prepare();
        CMarluneDoc* doc = ActiveDocument();
        if (doc && SearchOpenEntry(*doc, forward))
            return;
        // Without an open entry the search starts beyond any calendar date: 0/0/0 lies before them
        // all for a forward search, 9999/99/99 after them all for a backward one.
        const DiaryDate from = doc ? doc->Date() : (forward ? DiaryDate{0, 0, 0} : DiaryDate{9999, 99, 99});
        const std::optional<SearchHit> hit = forward ? m_engine.FindMatchAfter(m_conditions, from)
                                                     : m_engine.FindMatchBefore(m_conditions, from);
        if (hit) {
            ShowHit(*hit, forward);
            return;
        }
    }
    Message(Str::TextNotFound, MsgIcon::Information);
}

void CSearchBridge::ShowHit(const SearchHit& hit, bool forward)
{
    if (!m_frame.OpenEntry(hit.date, false))
        return;
    CMarluneDoc* doc = ActiveDocument();
    if (!doc || !doc->View() || !doc->Head())
        return;
    switch (hit.part) {
    case SearchHit::Part::Title: {
        PutTitleCaretAtStart(*doc->Head());
        FindInTitle(*doc->Head(), m_conditions.firstText, m_conditions.fold);
        QLineEdit* edit = doc->Head()->TitleEdit();
        const int start = edit->selectionStart(), length = int(edit->selectedText().size());
        ActivateRow(*doc, HeadRow);
        // selectionStart() is -1 when nothing is selected, as when the first text was not found in
        // the title; then the row is activated without a new selection.
        if (start >= 0)
            edit->setSelection(start, length);
        break;
    }
    case SearchHit::Part::Attachment:
        SelectAttachment(*doc, hit.attachment);
        break;
    case SearchHit::Part::Body:
        // The caret starts on the side the search comes from, so that a backward search meets the
        // body's last hit first.
        PutBodyCaret(*doc->View(), !forward);
        FindInBody(*doc->View(), m_conditions, forward);
        ActivateRow(*doc, BodyRow);
        break;
    }
}

// `kind` holds the part and the attachment number in one value: 0 is the title, 1 the body, and
// from 2 up the attachment number plus 2, so 5 selects attachment 3. Without `select` the entry is
// only opened.
void CSearchBridge::OpenHit(const DiaryDate& date, int kind, bool select)
{
    if (!m_frame.OpenEntry(date, false) || !select)
        return;
    CMarluneDoc* doc = ActiveDocument();
    if (!doc || !doc->View() || !doc->Head())
        return;
    if (kind == 0) {
        ActivateRow(*doc, HeadRow);
        doc->Head()->TitleEdit()->selectAll();
    } else if (kind == 1) {
        PutBodyCaret(*doc->View(), false);
        ActivateRow(*doc, BodyRow);
        // The body row has to be active by now: with the title or the attachments active,
        // RunSearch would try the attachment names first. If the body has no hit, the search goes
        // on to later entries.
        RunSearch(true);
    } else {
        SelectAttachment(*doc, kind - 2);
    }
}
