// The document of one open entry: its date, the modified and keep-open flags and the attachments.
// It moves the entry between its window's views and the store and decides when the entry is saved.
#pragma once

#include "diary/CAttachFile.h"
#include "store/StoreTypes.h"

#include <QObject>
#include <QPointer>
#include <vector>

class CChildFrame;
class CDiaryStore;
class CDiaryManager;
class CHeadView;
class CMarluneView;
class IDiaryHost;
class QImage;
class QMimeData;
struct AttachmentRef;

class CMarluneDoc : public QObject
{
    Q_OBJECT
public:
    CMarluneDoc(CDiaryManager& manager, IDiaryHost& host);
    ~CMarluneDoc() override;

    // Builds the window with its three rows, hidden until the manager shows it.
    void CreateFrame();
    // Reads the entry of the date in `title` into the views; false for an impossible date.
    bool LoadEntry(const DiaryDate& date);
    // Writes the views' entry at the document's date; the store drops an empty entry.
    bool SaveEntry();
    void SaveIfModified();
    // False whenever saving is suspended (the data file is full), whatever the flag holds.
    bool IsModified() const;
    void SetModified(bool modified);
    // A change in the title, the weather or the body once the views are loaded.
    void NoteEdited();
    bool KeepOpen() const { return m_keepOpen; }
    // Sets the flag and the tab's pin mark.
    void SetKeepOpen(bool keep);
    void CloseDiary();
    // "日付を変えて保存": the date dialog, then RetargetTo.
    void SaveUnderDate();
    // Leaves the old date with the state last shown and saves the window's entry under `date`.
    bool RetargetTo(const DiaryDate& date);
    void OpenAdjacentDiary(bool next);
    void LoadAttachments();
    // A pasted picture becomes a new attachment named after the current time.
    bool AttachPicture(const QImage& image);
    // Files dropped or pasted from the shell, in the user's sort order, each with the next number.
    void AttachFiles(QStringList paths);
    // Command 32838: the open-file dialog, then the file is attached with the next number.
    void AttachByDialog();
    // Attachments of other entries (dragged or copied from a pane or the day list) copied into this
    // entry with the next numbers; stops at the limit.
    void CopyAttachments(const std::vector<AttachmentRef>& refs);
    // A drop or paste of attachment data: ours become copies (or, dropped on the body, links to the
    // entry's own), files from the shell attachments. False when the data holds neither.
    bool TakeAttachmentData(const QMimeData* mime, bool intoBody);
    // Asks 195 and deletes the selected attachments; `closeGaps` renumbers the rest 1..n (the Delete
    // key) and rewrites the body's links.
    void DeleteSelectedAttachments(bool closeGaps);
    // Moves the selected attachments in front of list position `insertAt` (the size: to the end).
    bool MoveSelectedAttachments(int insertAt);
    // Turns every selected picture by `quarters` quarter turns clockwise.
    void TurnSelectedAttachments(int quarters);
    // Rename (dialog 293) of the one selected attachment, with the messages for none or several.
    void RenameSelectedAttachment();
    // A save-file dialog for each selected attachment.
    void SaveSelectedAttachments();
    // The link strings of the selected attachments in list order; empty with a read-only data file.
    QString SelectedLinks() const;
    // Inserts the selected attachments' links at the body's caret and focuses the body.
    void InsertSelectedLinks();
    // The list of attachments changed in the store: read it again, keep the selection by number and
    // refresh the day list.
    void AttachmentsEdited(const std::vector<int>& selectNumbers = {});
    std::vector<CAttachFile>& Attachments() { return m_attachments; }
    // Selects attachment `number` in the picture pane (a search result); false when there is none.
    bool SelectAttachment(int number);
    // The views' commands that concern the whole entry; false when not handled here.
    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;

    const DiaryDate& Date() const { return m_date; }
    bool IsNote() const { return m_date.day == 0; }
    QString Title() const;
    bool IsClosing() const { return m_closing; }
    bool IsReadOnly() const;
    // The data file is read-only (its attribute, or opened so): edits are dropped.
    static bool StoreReadOnly(CDiaryStore& store);
    CChildFrame* Frame() const;
    CHeadView* Head() const;
    CMarluneView* View() const;
    CDiaryManager& Manager() const { return m_manager; }
    const std::vector<CAttachFile>& Attachments() const { return m_attachments; }
    // The picture pane's current attachment (a search steps on from it); 0: none.
    int SelectedAttachment() const;

Q_SIGNALS:
    void AttachmentsChanged();

private:
    friend class CDiaryManager;
    int TabIndex() const;
    // Gives the attachments the numbers of `numbers` (old, new) in the store and rewrites the body's
    // links; true when the store took them.
    bool ApplyNumbers(const std::vector<std::pair<int, int>>& numbers);
    bool AtLimit();

    CDiaryManager& m_manager;
    IDiaryHost& m_host;
    QPointer<CChildFrame> m_frame;
    DiaryDate m_date;
    bool m_modified = false;
    bool m_keepOpen = false;
    bool m_closing = false;
    bool m_inAdjacent = false;
    std::vector<CAttachFile> m_attachments;
    int m_selectedAttachment = 0;
};
