// The body editor of a diary window: plain or decorated text, the diary's inserts, link strings
// opened by a double click, the program's own clipboard format, and saves when the focus leaves.
#pragma once

#include <QTextEdit>

class CMarluneDoc;
class IDiaryHost;

// The character format of the selection as the format bar shows it.
struct SelectionFormatInfo {
    bool oneSize = true; // the whole selection has one size
    double points = 0;
    bool oneFace = true;
    QString face;
    bool bold = false; // the whole selection has the effect
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool composing = false; // an input-method composition is in progress
};

class CMarluneView : public QTextEdit
{
    Q_OBJECT
public:
    // The MIME type of the decorated clipboard format; on Windows Qt maps it to the registered
    // clipboard format of that name.
    static const QString kMarluneFormat;

    CMarluneView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    void LoadRtf(const QByteArray& rtf);
    void LoadPlain(const QString& text);
    // The end of the initial load: changes count as edits from now on.
    void FinishLoad();
    bool PlainTextMode() const { return m_plainMode; }

    // The body with "\n" for every break; positions equal the editor's.
    QString BodyText() const;
    QByteArray BodyRtf() const;

    // Replaces the selection by `text` as one undo step.
    void ReplaceSelection(const QString& text);
    void InsertSeparator(bool longSeparator);
    void InsertDateTime();
    void InsertTimeline();
    void ContinueWriting();
    void CopyDiaryLink();
    void Copy();
    void Cut();
    void Paste();
    // Double-click handling at a text position; true when a link or address took it.
    bool OpenLinkAt(int position);

    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;
    SelectionFormatInfo SelectionFormat() const;
    // A format bar command on the selection: bold/italic/underline/strike (bool), colour (QColor),
    // size (int points), face (QString).
    void ApplyFormat(int id, const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplyEdit(int start, int end, const QString& text);
    void MergeFormat(const QTextCharFormat& format);
    bool ClipboardCanPaste() const;

    CMarluneDoc& m_doc;
    IDiaryHost& m_host;
    bool m_plainMode = false;
    bool m_loaded = false;
    bool m_composing = false;
};
