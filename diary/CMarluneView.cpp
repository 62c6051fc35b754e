/*
 * Edits the body of one entry in a QTextEdit and links it to the clipboard, the attachments and
 * the save logic. An entry comes in through LoadRtf or LoadPlain, and FinishLoad must follow,
 * because until then changes are not reported to the document. Commands from keys and the context
 * menu meet in HandleCommand, which checks IsCommandEnabled before it runs the matching operation.
 * Pictures, files and attachment data are handed to CMarluneDoc instead of entering the text.
 * Plain mode is read once at construction and then decides what is copied, pasted and formatted.
 */
#include "diary/CMarluneView.h"

#include "platform/AttachmentMime.h"

#include "diary/BodyText.h"
#include "diary/CDiaryManager.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/DiaryDates.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"
#include "rtf/PlainText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>
#include <iterator>

// Copying and pasting both use this constant, so the two sides agree on the format's name.
const QString CMarluneView::kMarluneFormat =
    QStringLiteral("application/x-qt-windows-mime;value=\"Marlune Format\"");

namespace
{
// Windows reports AltGr as Ctrl+Alt, so a press with Alt does not count as Ctrl and characters
// typed with AltGr still reach the text. Shift is not looked at: Ctrl+Shift+C passes as well.
bool IsCtrl(const QKeyEvent* e)
{
    return (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
}

// Files copied or dragged from a file manager come with their addresses as text too; they are
// files to attach, not text to insert.
bool HoldsLocalFiles(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    // std::all_of is true for an empty list, hence the separate test. One web address among
    // several files makes the whole set count as text.
    return !urls.isEmpty() &&
           std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}
} // namespace

// The font, colours, plain mode and read-only state are taken from the settings and the store here
// and not read again by this class.
CMarluneView::CMarluneView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent)
    : QTextEdit(parent), m_doc(doc), m_host(host)
{
    setObjectName(QStringLiteral("bodyEdit"));
    const DiarySettings& s = host.Settings();
    m_plainMode = host.Store().GetPlainTextMode();

    QFont font(s.fontName);
    // The height is stored in tenths of a point: 105 becomes 10.5 points.
    font.setPointSizeF(s.fontHeight / 10.0);
    // Any value but 400, the normal weight, turns bold on; lighter weights are not told apart.
    font.setBold(s.fontBold != 400);
    font.setItalic(s.fontItalic);
    font.setUnderline(s.fontUnderline);
    font.setStrikeOut(s.fontStrikeout);
    // The default font shows through wherever a run sets no font attribute of its own;
    // SelectionFormat resolves against the same font.
    document()->setDefaultFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, ColorFromRef(s.fontColor));
    if (s.backColorSpecify)
        p.setColor(QPalette::Base, ColorFromRef(s.backColor));
    setPalette(p);

    // Lines wrap at the window's width; never a horizontal scroll bar.
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(!m_plainMode);
    setReadOnly(CMarluneDoc::StoreReadOnly(host.Store()));
    setAcceptDrops(!CMarluneDoc::StoreReadOnly(host.Store()));
    setTabChangesFocus(false);

    // contentsChanged also fires while the body is being filled and when only formats change. The
    // m_loaded test keeps the mere opening of an entry from marking it as edited.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_loaded)
            m_doc.NoteEdited();
    });
}

void CMarluneView::LoadRtf(const QByteArray& rtf)
{
    rtf::readRtf(rtf, document());
}

void CMarluneView::LoadPlain(const QString& text)
{
    QString body = text;
    // CR LF has to go first. If single CRs were replaced before it, "a\r\nb" would become "a\n\nb"
    // and gain an empty line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(body);
}

// Clearing the undo stacks keeps an undo from going back past the loaded text. m_loaded is set
// last, so nothing done here counts as an edit.
void CMarluneView::FinishLoad()
{
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
    m_loaded = true;
}

QString CMarluneView::BodyText() const
{
    return rtf::plainText(*document());
}

QByteArray CMarluneView::BodyRtf() const
{
    return rtf::writeRtf(document());
}

// A command's insert is an edit block of its own: the document would otherwise merge a one-line
// insert with the typing just before it, and 元に戻す would take both (or neither) away.
void CMarluneView::ReplaceSelection(const QString& text)
{
    // textCursor() returns a copy. insertText replaces its selection, and setTextCursor then
    // brings the editor's own caret behind the new text.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.insertText(text);
    c.endEditBlock();
    setTextCursor(c);
}

// Replaces the characters from `start` up to but not including `end`, as one undo step: 5 and 8
// replace three characters, while equal values only insert. Both are positions in BodyText(),
// which match the document's.
void CMarluneView::ApplyEdit(int start, int end, const QString& text)
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.insertText(text);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

void CMarluneView::InsertSeparator(bool longSeparator)
{
    ReplaceSelection(SeparatorText(longSeparator));
    setFocus();
}

void CMarluneView::InsertDateTime()
{
    ReplaceSelection(DateTimeStamp(m_host.Now()));
}

void CMarluneView::InsertTimeline()
{
    setFocus();
    // The helper works out the range from this snapshot of the body, so nothing may change the
    // text between BodyText() and ApplyEdit.
    const TextEdit edit = TimelineEdit(BodyText(), m_host.Now().time());
    ApplyEdit(edit.start, edit.end, edit.text);
}

void CMarluneView::ContinueWriting()
{
    setFocus();
    const TextEdit edit = ContinueEdit(BodyText());
    ApplyEdit(edit.start, edit.end, edit.text);
}

void CMarluneView::CopyDiaryLink()
{
    QApplication::clipboard()->setText(DiaryLink(m_doc.Date()));
}

// The caller takes ownership of the result. Qt calls this for drags too, so dragged text carries
// the same formats as copied text: the decorated one, unless the body is plain, and the text.
QMimeData* CMarluneView::createMimeDataFromSelection() const
{
    auto* mime = new QMimeData;
    const QTextCursor c = textCursor();
    QString text = c.selectedText();
    // selectedText() marks breaks with U+2029 and U+2028, which other programs would not read as
    // line ends.
    for (QChar& ch : text)
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            ch = QLatin1Char('\n'); // the platform makes CR LF of it for Windows' Unicode text
    if (!m_plainMode)
        mime->setData(kMarluneFormat, rtf::writeRtf(c));
    mime->setText(text);
    return mime;
}

void CMarluneView::Copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (!textCursor().hasSelection())
        return;
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
    setFocus();
}

void CMarluneView::Cut()
{
    setFocus();
    if (isReadOnly() || !textCursor().hasSelection())
        return;
    // The copy reads the selection, so it must come before the removal.
    Copy();
    textCursor().removeSelectedText();
}

// The order of the tests decides what a clipboard with several formats becomes: attachments of
// this program, then a lone picture, then files, then decorated text, then plain text. Files must
// come before text because their addresses are offered as text too.
void CMarluneView::Paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    if (mime->hasFormat(kAttachmentInternalFormat)) {
        // Attachments copied in this program are copied into this entry.
        m_doc.CopyAttachments(AttachmentRefsOf(mime));
        return;
    }
    // A picture that comes along with text does not count as a bitmap alone; the text is pasted.
    if (mime->hasImage() && !mime->hasText()) {
        // A bitmap alone becomes a picture of the entry; nothing enters the text.
        m_doc.AttachPicture(qvariant_cast<QImage>(mime->imageData()));
        return;
    }
    if (isReadOnly())
        return;
    if (HoldsLocalFiles(mime)) {
        // `false` tells the document that this is a paste and not a drop on the body.
        m_doc.TakeAttachmentData(mime, false);
        return;
    }
    QTextCursor c = textCursor();
    // A plain body passes over the decorated format and takes the text that Copy put beside it.
    if (!m_plainMode && mime->hasFormat(kMarluneFormat)) {
        rtf::insertRtf(mime->data(kMarluneFormat), c);
        setTextCursor(c);
    } else if (mime->hasText()) {
        c.insertText(mime->text());
        setTextCursor(c);
    } else if (mime->hasUrls()) {
        insertFromMimeData(mime);
    }
    setFocus();
}

// Qt asks this while something is dragged over the editor. Without the attachment format in the
// test, a drag of the program's own attachments that carries neither text nor addresses would be
// refused.
bool CMarluneView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() || source->hasUrls() || source->hasFormat(kAttachmentInternalFormat);
}

void CMarluneView::insertFromMimeData(const QMimeData* source)
{
    // Whatever reaches the control itself (drops, its own pastes) enters as plain text only;
    // files from the shell become attachments.
    // Attachments of this program: copies into this entry, or the links of the entry's own.
    if ((source->hasFormat(kAttachmentInternalFormat) || HoldsLocalFiles(source)) &&
        m_doc.TakeAttachmentData(source, true))
        return;
    if (source->hasText())
        textCursor().insertText(source->text());
}

// Selects the link it finds, then opens it by kind. The hit's start and length count in BodyText()
// positions, so start 10 and length 6 select 10 to 16.
bool CMarluneView::OpenLinkAt(int position)
{
    const LinkHit hit = FindLinkAt(BodyText(), position);
    if (hit.kind == LinkHit::None)
        return false;
    QTextCursor c = textCursor();
    c.setPosition(hit.start);
    c.setPosition(hit.start + hit.length, QTextCursor::KeepAnchor);
    setTextCursor(c);
    // A link that is recognised but not valid is selected and still reported as taken, so the
    // double click does nothing more.
    if (!hit.valid)
        return true;
    switch (hit.kind) {
    case LinkHit::WebAddress: {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_host.OpenUrl(QUrl(hit.address));
        QGuiApplication::restoreOverrideCursor();
        break;
    }
    case LinkHit::Diary:
        m_doc.Manager().OpenDiary(hit.date, true);
        break;
    case LinkHit::Picture:
    case LinkHit::File:
        // A link with a date names an attachment of that day's entry, and the link's own kind
        // tells whether it is a picture.
        if (hit.hasDate) {
            m_host.ShowAttachment(hit.date, hit.number, hit.kind == LinkHit::Picture);
        } else {
            // Inside the entry the attachment decides: a picture goes to the viewer.
            bool picture = false;
            // If no attachment has the number, `picture` stays false and the host is still called.
            for (const CAttachFile& f : m_doc.Attachments())
                if (f.info.number == hit.number)
                    picture = f.isPicture;
            m_host.ShowAttachment(m_doc.Date(), hit.number, picture);
        }
        break;
    case LinkHit::None:
        break;
    }
    return true;
}

void CMarluneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Once a link is taken the base class must not see the event, or its word selection would
    // replace the selected link.
    if (event->button() == Qt::LeftButton &&
        OpenLinkAt(cursorForPosition(event->position().toPoint()).position()))
        return;
    QTextEdit::mouseDoubleClickEvent(event);
}

// Ctrl combinations are tried first, then the Shift clipboard keys, the line break and the bare
// function keys; what is left goes to QTextEdit. A return before that call swallows the key.
void CMarluneView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (IsCtrl(event)) {
        if (key == Qt::Key_P)
            return; // printing goes through the menu
        if (m_plainMode) {
            // No formatting reaches a plain body, not even through the control's own keys.
            static const int kFormatKeys[] = {Qt::Key_Delete, Qt::Key_B, Qt::Key_E, Qt::Key_I,
                                              Qt::Key_J,      Qt::Key_L, Qt::Key_R, Qt::Key_U};
            // Both the plain and the shifted symbols are listed, because with Shift held the
            // reported key depends on the keyboard layout, for example Key_Plus instead of
            // Key_Equal.
            static const int kShiftedKeys[] = {Qt::Key_Equal, Qt::Key_Plus,   Qt::Key_Comma,
                                               Qt::Key_Less,  Qt::Key_Period, Qt::Key_Greater};
            if (std::find(std::begin(kFormatKeys), std::end(kFormatKeys), key) != std::end(kFormatKeys))
                return;
            if ((event->modifiers() & Qt::ShiftModifier) &&
                std::find(std::begin(kShiftedKeys), std::end(kShiftedKeys), key) != std::end(kShiftedKeys))
                return;
        } else {
            // The control's own formatting shortcuts.
            const QTextCharFormat f = textCursor().charFormat();
            // The new state is the opposite of the format at the cursor and goes to the whole
            // selection, so a mixed selection becomes uniform.
            switch (key) {
            case Qt::Key_B:
                ApplyFormat(Cmd::Bold, f.fontWeight() <= QFont::Normal);
                return;
            case Qt::Key_I:
                ApplyFormat(Cmd::Italic, !f.fontItalic());
                return;
            case Qt::Key_U:
                ApplyFormat(Cmd::Underline, !f.fontUnderline());
                return;
            case Qt::Key_E:
            case Qt::Key_L:
            case Qt::Key_R:
            case Qt::Key_J:
                setAlignment(key == Qt::Key_E   ? Qt::AlignHCenter
                             : key == Qt::Key_R ? Qt::AlignRight
                             : key == Qt::Key_J ? Qt::AlignJustify
                                                : Qt::AlignLeft);
                return;
            default:
                break;
            }
        }
        // Reached in both modes. These keys are caught so that they run this class's Copy, Cut and
        // Paste instead of the built-in ones.
        switch (key) {
        case Qt::Key_C:
        case Qt::Key_Insert:
            Copy();
            return;
        case Qt::Key_X:
            Cut();
            return;
        case Qt::Key_V:
            Paste();
            return;
        default:
            break;
        }
    }
    // The comparisons below need an exact match, so the keypad flag is removed; otherwise Enter or
    // Insert on the keypad would not be recognised.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier && key == Qt::Key_Insert) {
        Paste();
        return;
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Delete) {
        Cut();
        return;
    }
    // Alt is part of this combination, so IsCtrl was false and the Ctrl block above did not see
    // it.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        HandleCommand(Cmd::LineBreak);
        return;
    }
    if (mods == Qt::NoModifier) {
        const int id = key == Qt::Key_F9    ? Cmd::LongSeparator
                       : key == Qt::Key_F8  ? Cmd::ShortSeparator
                       : key == Qt::Key_F5  ? Cmd::InsertDateTime
                       : key == Qt::Key_F2  ? Cmd::SwitchTitleBody
                       : key == Qt::Key_F11 ? Cmd::Timeline
                       : key == Qt::Key_F12 ? Cmd::ContinueWriting
                                            : 0;
        // 0 stands for a key without a command. The result of HandleCommand is ignored, so a
        // function key is swallowed even when its command is disabled.
        if (id != 0) {
            HandleCommand(id);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void CMarluneView::inputMethodEvent(QInputMethodEvent* event)
{
    // Set before the base class handles the event, so code that runs during that call already sees
    // the new state. An empty preedit string, as after a commit or a cancel, ends the composition.
    m_composing = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
}

void CMarluneView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // A focus change while the document is closing starts no save of its own, and neither does one
    // while the data file is too large.
    if (!CDiaryStore::FileTooLarge() && !m_doc.IsClosing())
        m_doc.SaveIfModified();
}

bool CMarluneView::ClipboardCanPaste() const
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && (mime->hasImage() || mime->hasText() || mime->hasUrls());
}

bool CMarluneView::IsCommandEnabled(int id) const
{
    const bool readOnly = isReadOnly();
    const bool selection = textCursor().hasSelection();
    switch (id) {
    case Cmd::Undo:
        return !readOnly && document()->isUndoAvailable();
    case Cmd::Redo:
        return !readOnly && document()->isRedoAvailable();
    case Cmd::Cut:
        return !readOnly && selection;
    case Cmd::Copy:
    case Cmd::SearchGoogle:
    case Cmd::SearchYahoo:
    case Cmd::SearchBing:
        return selection;
    case Cmd::Paste:
        return !readOnly && ClipboardCanPaste();
    case Cmd::SelectAll:
        return !document()->isEmpty();
    case Cmd::LongSeparator:
    case Cmd::ShortSeparator:
    case Cmd::Timeline:
    case Cmd::ContinueWriting:
    case Cmd::InsertDateTime:
    case Cmd::LineBreak:
        return !readOnly;
    // Ids this view does not know count as enabled, which leaves the decision to the document
    // where both are asked, as in the context menu.
    default:
        return true;
    }
}

// Returns true when the command needs no further handler.
bool CMarluneView::HandleCommand(int id)
{
    // A disabled command counts as handled, so the caller does not pass it on.
    if (!IsCommandEnabled(id))
        return id != Cmd::SwitchTitleBody;
    switch (id) {
    case Cmd::LongSeparator:
    case Cmd::ShortSeparator:
        InsertSeparator(id == Cmd::LongSeparator);
        return true;
    case Cmd::InsertDateTime:
        InsertDateTime();
        return true;
    case Cmd::LineBreak:
        // QTextCursor turns the "\n" into a new paragraph.
        ReplaceSelection(QStringLiteral("\n"));
        return true;
    case Cmd::Timeline:
        InsertTimeline();
        return true;
    case Cmd::ContinueWriting:
        ContinueWriting();
        return true;
    case Cmd::CopyDiaryLink:
        CopyDiaryLink();
        return true;
    case Cmd::Copy:
        Copy();
        return true;
    case Cmd::Cut:
        Cut();
        return true;
    case Cmd::Paste:
        Paste();
        return true;
    case Cmd::Undo:
        undo();
        return true;
    case Cmd::Redo:
        redo();
        return true;
    case Cmd::SelectAll:
        selectAll();
        return true;
    case Cmd::SearchGoogle:
    case Cmd::SearchYahoo:
    case Cmd::SearchBing: {
        QString text = textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        // The host gets the search engine as an index: 0 for Google, 1 for Yahoo, 2 for Bing.
        m_host.SearchWeb(id == Cmd::SearchGoogle ? 0 : id == Cmd::SearchYahoo ? 1 : 2, text);
        return true;
    }
    case Cmd::SwitchTitleBody:
        // A note, whose date has day 0, keeps the focus in the body; the command counts as handled
        // all the same.
        if (!m_doc.IsNote())
            m_doc.Head()->FocusTitle();
        return true;
    default:
        return false;
    }
}

void CMarluneView::contextMenuEvent(QContextMenuEvent* event)
{
    m_doc.Manager().SaveAllModified();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("bodyMenu"));
    // The document gets the chosen command first and the view only what it declines. An item is
    // enabled only if both agree: the view has no rule for Attach and says yes, so there the
    // document decides.
    auto add = [&](int id, const QString& text) {
        QAction* a = menu.addAction(text, this, [this, id] {
            if (!m_doc.HandleCommand(id))
                HandleCommand(id);
        });
        a->setEnabled(IsCommandEnabled(id) && m_doc.IsCommandEnabled(id));
    };
    add(Cmd::Undo, QStringLiteral("元に戻す(&U)\tCtrl+Z"));
    menu.addSeparator();
    add(Cmd::Cut, QStringLiteral("切り取り(&T)\tCtrl+X"));
    add(Cmd::Copy, QStringLiteral("コピー(&C)\tCtrl+C"));
    add(Cmd::Paste, QStringLiteral("貼り付け(&P)\tCtrl+V"));
    add(Cmd::SelectAll, QStringLiteral("すべて選択(&A)\tCtrl+A"));
    menu.addSeparator();
    add(Cmd::LongSeparator, QStringLiteral("境界線の挿入(&S)\tF9"));
    add(Cmd::ShortSeparator, QStringLiteral("短い境界線の挿入(R)\tF8"));
    add(Cmd::Attach, QStringLiteral("ファイル・画像の添付(&A)"));
    add(Cmd::CopyDiaryLink, QStringLiteral("日記リンク文字列をコピー(&L)"));
    add(Cmd::MoveSidebar, QStringLiteral("サイドバーをこの日に移動(&E)"));
    menu.addSeparator();
    add(Cmd::SearchGoogle, QStringLiteral("Googleで検索(&G)"));
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

// Folds the formats of all selected runs into one. The first run sets the values and each later
// one can only clear them: bold 12 points followed by regular 10 points gives bold false and
// oneSize false, while `points` stays 12.
SelectionFormatInfo CMarluneView::SelectionFormat() const
{
    SelectionFormatInfo info;
    info.composing = m_composing;
    const QFont base = document()->defaultFont();
    const QTextCursor c = textCursor();
    auto take = [&](const QTextCharFormat& f, bool first) {
        // Attributes that the run leaves unset are filled in from the default font, so an
        // unformatted run reports the size and face it is shown with.
        const QFont font = f.font().resolve(base);
        const double points = font.pointSizeF();
        const QString face = font.family();
        const bool bold = font.bold(), italic = font.italic(), underline = font.underline(),
                   strike = font.strikeOut();
        if (first) {
            info.points = points;
            info.face = face;
            info.bold = bold;
            info.italic = italic;
            info.underline = underline;
            info.strike = strike;
            return;
        }
        info.oneSize = info.oneSize && points == info.points;
        info.oneFace = info.oneFace && face == info.face;
        info.bold = info.bold && bold;
        info.italic = info.italic && italic;
        info.underline = info.underline && underline;
        info.strike = info.strike && strike;
    };
    if (!c.hasSelection()) {
        take(c.charFormat(), true);
        return info;
    }
    const int from = c.selectionStart(), to = c.selectionEnd();
    bool first = true;
    // A block that starts exactly at the selection's end is left out, since none of its text is
    // selected.
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Runs that only touch the selection are skipped: for 5 to 10, a run covering 0 to 5
            // and one starting at 10 do not count.
            if (frag.position() + frag.length() <= from || frag.position() >= to)
                continue;
            take(frag.charFormat(), first);
            first = false;
        }
    }
    // A selection of nothing but paragraph breaks holds no runs; the cursor's format stands in.
    if (first)
        take(c.charFormat(), true);
    return info;
}

void CMarluneView::MergeFormat(const QTextCharFormat& format)
{
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        // Merging changes just the properties set in `format`, so making a selection bold keeps
        // its different sizes and colours.
        c.mergeCharFormat(format);
    } else {
        // Without a selection the format waits for the next typed character.
        QTextCharFormat f = c.charFormat();
        f.merge(format);
        setCurrentCharFormat(f);
    }
}

// The check at the top covers the Ctrl shortcuts and every other caller alike. `f` starts empty
// and receives one property, so MergeFormat leaves all other formatting as it is.
void CMarluneView::ApplyFormat(int id, const QVariant& value)
{
    if (m_plainMode || isReadOnly())
        return;
    QTextCharFormat f;
    switch (id) {
    case Cmd::Bold:
        f.setFontWeight(value.toBool() ? QFont::Bold : QFont::Normal);
        break;
    case Cmd::Italic:
        f.setFontItalic(value.toBool());
        break;
    case Cmd::Underline:
        f.setFontUnderline(value.toBool());
        break;
    case Cmd::Strike:
        f.setFontStrikeOut(value.toBool());
        break;
    case Cmd::TextColour:
        f.setForeground(value.value<QColor>());
        break;
    case Cmd::FontSizeBox:
        // toInt() gives 0 for text that is not a number, so an empty or unreadable size changes
        // nothing.
        if (value.toInt() <= 0)
            return;
        f.setFontPointSize(value.toInt());
        break;
    case Cmd::FontNameBox:
        f.setFontFamilies(QStringList{value.toString()});
        break;
    default:
        return;
    }
    MergeFormat(f);
}
