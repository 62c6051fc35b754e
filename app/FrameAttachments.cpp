// The main frame's attachment services: the one picture viewer, opening attachments with other
// programs, and the attached-file manager (command 32797).
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CProgressWnd.h"
#include "app/TempFiles.h"
#include "diary/CFileManageDlg.h"
#include "diary/CPicViewerWnd.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace
{
class CFrameProgress : public IProgress
{
public:
    explicit CFrameProgress(CProgressWnd& window) : m_window(window) {}
    void Begin(int titleId) override { m_window.Open(MarluneString(titleId)); }
    bool Step(int percent) override { return m_window.SetPos(percent) == CProgressWnd::Continue; }
    void End() override { m_window.Close(); }

private:
    CProgressWnd& m_window;
};
} // namespace

CPicViewerWnd* CMainFrame::PictureViewer() const
{
    return m_picViewer.data();
}

void CMainFrame::ShowAttachment(const DiaryDate& date, int number, bool picture)
{
    if (!picture || m_app.Settings().noUseInternalPicViewer != 0) {
        OpenWithProgram(date, number);
        return;
    }
    if (!m_picViewer) {
        m_picViewer = new CPicViewerWnd(m_app.Store(), this);
        m_picViewer->onTurned = [this](const DiaryDate& turned) {
            Diaries().AttachmentsChanged(turned);
            Sidebar().Rebuild();
        };
        m_picViewer->beforeMenu = [this] { Diaries().SaveAllModified(); };
    }
    m_picViewer->SetAlwaysFit(m_app.Settings().picAlwaysMaxDisp != 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool shown = m_picViewer->ShowAttachment(date, number);
    QApplication::restoreOverrideCursor();
    // A picture the viewer cannot read may still open in another program.
    if (!shown)
        OpenWithProgram(date, number);
}

void CMainFrame::OpenWithProgram(const DiaryDate& date, int number)
{
    // A folder of its own, made with a unique name, so that the attachment's safe name is the only
    // file in it and nothing planted in the temporary folder is written through.
    const QString base = CTempFiles::Folder();
    if (!QDir().mkpath(base))
        return;
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("open-XXXXXX")));
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);
    CDiaryStore& store = m_app.Store();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = store.ExtractAttachment(date, number, folder.path(), false, true);
    QApplication::restoreOverrideCursor();
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    if (!written || files.isEmpty()) {
        QDir(folder.path()).removeRecursively();
        return;
    }
    const QString path = QDir(folder.path()).filePath(files.first());
    m_app.TempFiles().Add(path);
    m_app.Prompts().OpenUrl(QUrl::fromLocalFile(path));
}

void CMainFrame::AttachedFilesCommand()
{
    if (CDiaryStore::FileTooLarge())
        return; // saving is suspended: the open entries could not be saved first
    m_diaries->CloseAll();
    EntriesOpenChanged();
    CFrameProgress progress(m_app.Progress());
    CFileManageDlg dialog(m_app.Store(), m_app.StoreUi(), &progress, this);
    m_app.Prompts().Run(dialog);
    if (dialog.Deleted()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_sidebar->Rebuild();
        QApplication::restoreOverrideCursor();
    }
}
