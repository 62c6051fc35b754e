/*
 * Runs the commands that work on the whole diary. In outline they close the entry windows so that
 * modified text is in the store, take the user's choices, work under a delayed progress window and
 * then report. The choices for export, import and merge go into the shared settings once the
 * dialog is accepted, so they are kept even if the work then fails. TakeOverCommand also closes
 * the store, and so must reopen it or end the program before it returns.
 */
#include "app/BulkCommands.h"

#include "app/CBookDlg.h"
#include "app/CExportDlg.h"
#include "app/CImportDlg.h"
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CMergeDlg.h"
#include "app/CPasswordDlg.h"
#include "app/DelayedProgress.h"
#include "app/FolderHistory.h"
#include "app/WholeFileCommands.h"
#include "book/HtmlBook.h"
#include "book/PdfBook.h"
#include "book/SafeOutput.h"
#include "holiday/CCheckHoliday.h"
#include "platform/JapaneseFaces.h"
#include "res/MarluneStrings.h"
#include "store/WholeFileOps.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace
{
// Shared by the commands here; a value set by SetProgressDelayForTesting stays until it is set
// again.
int g_progressDelay = CDelayedProgress::kShowAfterMs;

// Qt keeps override cursors on a stack, so each set needs one restore; the destructor does this on
// every way out of the scope. Copying is barred because a copy would restore twice.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Every modified entry is saved without a question and every entry window closed.
void CloseEntries(CMarluneApp& app)
{
    if (CMainFrame* frame = app.Frame()) {
        frame->Diaries().CloseAll();
        frame->EntriesOpenChanged();
    }
}

void RebuildSidebar(CMarluneApp& app)
{
    if (CMainFrame* frame = app.Frame()) {
        frame->Sidebar().Rebuild();
        frame->Sidebar().Widget()->update();
    }
}

// "日記：%d 日分\n" and "添付ファイル：%d 個", each only when its count is not 0.
QString Summary(uint64_t entries, uint64_t attachments)
{
    // 3 entries and 2 attachments give two lines, "日記：3 日分" and "添付ファイル：2 個"; a count of 0 leaves
    // its line out. The callers stop beforehand when both are 0, so the question is never shown
    // with an empty summary.
    QString text;
    if (entries > 0)
        text += QStringLiteral("日記：%1 日分\n").arg(entries);
    if (attachments > 0)
        text += QStringLiteral("添付ファイル：%1 個").arg(attachments);
    return text;
}
} // namespace

void SetProgressDelayForTesting(int milliseconds)
{
    g_progressDelay = milliseconds;
}

void ExportCommand(CMarluneApp& app)
{
    CloseEntries(app);
    CAppSettings& s = app.Settings();
    CExportDlg dialog(app.Prompts(), s.exportLocation, app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    s.exportLocation = dialog.Folder();
    const ExportOptions& options = dialog.Options();
    RecordCounts counts;
    if (!app.Store().CountRecords(options.fromKey, options.toKey, &counts)) {
        app.Prompts().Message(Str::ExportCannotCount, MsgIcon::Warning);
        return;
    }
    // Kinds the user left out count as 0, so a period with 5 attachments and no entries has
    // nothing to export when only entries were chosen.
    const uint64_t entries = options.entries ? counts.Of(RecordKind::EntryHead) : 0;
    const uint64_t attachments = options.attachments ? counts.Of(RecordKind::Attachment) : 0;
    if (entries + attachments == 0) {
        app.Prompts().Message(Str::NothingToExport, MsgIcon::Warning);
        return;
    }
    if (app.Prompts().Ask(Str::AskExport, MsgIcon::Warning, false, false, {Summary(entries, attachments)}) !=
        Answer::Yes)
        return;
    BulkResult result = BulkResult::Failed;
    {
        // The inner scope destroys the wait cursor and the progress object before a message is
        // shown.
        WaitCursor wait;
        CDelayedProgress progress(app.Progress(), g_progressDelay);
        // Files of the same names in the folder are replaced; links below it are never followed.
        result = ExportText(app.Store(), dialog.Folder(), options, progress);
    }
    // A result that is neither Done nor Failed passes without a message.
    if (result == BulkResult::Done)
        app.Prompts().Message(Str::ExportDone, MsgIcon::Information);
    else if (result == BulkResult::Failed)
        app.Prompts().Message(Str::ExportFailed, MsgIcon::Warning);
}

void BookCommand(CMarluneApp& app)
{
    CloseEntries(app); // the book shows what is saved
    CBookDlg dialog(app.Prompts(), app.Clock().Now().date().year(), app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    // A copy, because the holidays and the font are filled in below.
    book::BookOptions options = dialog.Options();
    const QString& target = dialog.Target();
    if (!(dialog.Html() ? book::FolderTargetFree(target) : book::FileTargetFree(target))) {
        app.Prompts().Message(Str::BookTargetRefused, MsgIcon::Warning, {target});
        return;
    }
    const QFileInfo existing(target);
    // exists() follows a symbolic link and is false when the link's target is gone, so isSymLink()
    // is needed to ask before replacing such a link as well.
    if ((existing.exists() || existing.isSymLink()) &&
        app.Prompts().Ask(Str::BookAskReplace, MsgIcon::Warning, false, true, {target}) != Answer::Yes)
        return;
    // options.holidays points at this local object, so it must outlive the writing below. When the
    // file can't be loaded, the pointer stays as the dialog left it.
    CCheckHoliday holidays;
    if (holidays.Load(CCheckHoliday::ProgramFolderPath()))
        options.holidays = &holidays;
    const CAppSettings& s = app.Settings();
    options.bodyFont = QFont(InstalledFace(s.fontName));
    // fontHeight is in tenths of a point: 110 gives 11.0. Qt accepts only point sizes above 0, so
    // other values fall back to 11.0.
    options.bodyFont.setPointSizeF(s.fontHeight > 0 ? s.fontHeight / 10.0 : 11.0);
    book::BookOutcome r;
    {
        WaitCursor wait;
        CDelayedProgress progress(app.Progress(), g_progressDelay);
        r = dialog.Html() ? book::WriteHtmlBook(app.Store(), options, target, progress)
                          : book::WritePdfBook(app.Store(), options, target, progress);
    }
    switch (r.status) {
    case book::BookStatus::Done:
        app.Prompts().Message(Str::BookDone, MsgIcon::Information,
                              {QStringLiteral("%1\n%2 ページ、日記 %3 日分、写真 %4 枚")
                                   .arg(QDir::toNativeSeparators(target))
                                   .arg(r.figures.pages)
                                   .arg(r.figures.entries)
                                   .arg(r.figures.pictures)});
        break;
    case book::BookStatus::Nothing:
        app.Prompts().Message(Str::BookNothing, MsgIcon::Warning);
        break;
    case book::BookStatus::TargetRefused:
        app.Prompts().Message(Str::BookTargetRefused, MsgIcon::Warning, {target});
        break;
    case book::BookStatus::WriteFailed:
        app.Prompts().Message(Str::BookWriteFailed, MsgIcon::Warning, {target});
        break;
    case book::BookStatus::Cancelled:
        break;
    }
}

void ImportCommand(CMarluneApp& app)
{
    CloseEntries(app);
    CAppSettings& s = app.Settings();
    CImportDlg dialog(app.Prompts(), s.importLocation, s.importTextKind, app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted) {
        RebuildSidebar(app);
        return;
    }
    // The same cleaned path is used for the setting, the count and the import, so the numbers in
    // the question belong to the folder that is read.
    const QString folder = CleanFolderText(dialog.Folder());
    s.importTextKind = int(dialog.Encoding());
    s.importLocation = folder;
    const auto [texts, files] = CountImportable(folder);
    if (texts + files == 0) {
        app.Prompts().Message(Str::NothingToImport, MsgIcon::Warning);
        return;
    }
    if (app.Prompts().Ask(Str::AskImport, MsgIcon::Warning, false, false,
                          {Summary(uint64_t(texts), uint64_t(files))}) == Answer::Yes) {
        BulkResult result = BulkResult::Failed;
        {
            WaitCursor wait;
            CDelayedProgress progress(app.Progress(), g_progressDelay);
            result = ImportText(app.Store(), folder, dialog.Encoding(), progress);
        }
        if (result == BulkResult::Done)
            app.Prompts().Message(Str::ImportDone, MsgIcon::Information);
    }
    RebuildSidebar(app);
}

void MergeCommand(CMarluneApp& app)
{
    CloseEntries(app);
    CAppSettings& s = app.Settings();
    CMergeDlg dialog(app.Prompts(), s.mergeLocation, s.mergeLocationHist, s.mergeDelete != 0, app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    s.mergeLocation = dialog.Folder();
    s.mergeLocationHist = dialog.History();
    s.mergeDelete = dialog.DeleteFromSource();
    // options keeps the address of this object, so it must live until MergeDataFile returns.
    CDialogPassword password(app);
    MergeOptions options;
    options.ask = true;
    options.deleteFromSource = dialog.DeleteFromSource();
    options.password = &password;
    bool merged = false;
    {
        CDelayedProgress progress(app.Progress(), g_progressDelay);
        merged = MergeDataFile(app.Store(), dialog.Folder(), options, progress);
    }
    if (merged) {
        app.Prompts().Message(Str::MergeDone, MsgIcon::Information);
        RebuildSidebar(app);
        // The merged file may have brought sticky notes: their windows are made afresh.
        if (app.Frame())
            app.Frame()->RefreshStickyNotes();
    } else {
        app.Prompts().Message(Str::MergeFailed, MsgIcon::Warning);
    }
}

void HandOverCommand(CMarluneApp& app)
{
    // Closed before the question, so modified entries are saved even if the user answers no.
    CloseEntries(app);
    if (app.Prompts().Ask(Str::AskPrepareMedium, MsgIcon::Warning) == Answer::Yes)
        CopyDataCommand(app);
}

void TakeOverCommand(CMarluneApp& app)
{
    // Asked before anything is closed, so a refusal leaves the entry windows as they are.
    if (app.Prompts().Ask(Str::AskInsertMedium, MsgIcon::Warning) != Answer::Yes)
        return;
    CloseEntries(app);
    CDiaryStore& store = app.Store();
    // Noted before Close so that the file can be reopened in the same mode below.
    const bool readOnly = store.IsReadOnly();
    store.Close();
    const QString folder = app.Prompts().ChooseFolder(MarluneString(Str::SelectCopySource), QString());
    bool merged = false;
    // An empty folder means that none was chosen: nothing is merged, no failure is reported, and
    // control goes on to the reopening.
    if (!folder.isEmpty()) {
        CDialogPassword password(app);
        MergeOptions options;
        options.ask = false;
        options.deleteFromSource = false; // the other PC's file is only read
        options.password = &password;
        CDelayedProgress progress(app.Progress(), g_progressDelay);
        merged = MergeDataFile(store, CleanFolderText(folder), options, progress);
    }
    if (merged) {
        app.Prompts().Message(Str::TakeOverDone, MsgIcon::Information);
        // The taken-over header (password, modes) is read at the next start.
        app.EndProgram();
        return;
    }
    if (!folder.isEmpty())
        app.Prompts().Message(Str::MergeFailed, MsgIcon::Warning);
    // The data file is the old one whatever failed (the merge replaces it only when complete); the
    // program goes on with it.
    if (!store.IsOpen() && store.Open(readOnly) != CDiaryStore::Opened) {
        // Open is tried only if the store is still closed after the merge; if it fails there is no
        // diary to go on with.
        app.EndProgram();
        return;
    }
    RebuildSidebar(app);
}
