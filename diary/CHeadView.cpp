/*
 * Shows and edits an entry's title, weather and colours above the body, and routes keys, menus and
 * drops in that row to the document. SetEntry fills the controls and FinishLoad then opens them to
 * edits; from there a text change reaches the document as NoteEdited, and leaving the title saves.
 * Two flags guard that path: m_loaded holds back everything before the first load has ended, and
 * m_settingText masks text set by the program. The same widget serves notes, for which only the
 * tab band stays visible.
 */
#include "diary/CHeadView.h"

#include "diary/CChildFrame.h"
#include "diary/CPictureView.h"
#include "platform/AttachmentMime.h"
#include <QDragEnterEvent>
#include <QDropEvent>

#include "diary/CColorSettingDlg.h"
#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CTabBand.h"
#include "diary/CTitleColorButton.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

CHeadView::CHeadView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_host(host), m_colours(host.Settings().titleDefaults)
{
    setObjectName(QStringLiteral("headView"));
    // Set once, from the store's state at construction; dragEnterEvent asks the document again for
    // each drag.
    setAcceptDrops(!CMarluneDoc::StoreReadOnly(host.Store()));
    m_tabs = new CTabBand(doc, host, this);
    const QFont editFont(QStringLiteral("Meiryo"), 10);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("titleEdit"));
    m_title->setFont(editFont);
    m_weather = new QLineEdit(this);
    m_weather->setObjectName(QStringLiteral("weatherEdit"));
    m_weather->setFont(editFont);
    m_weather->setMaxLength(kWeatherLimit);
    m_weatherButton = new QToolButton(this);
    m_weatherButton->setObjectName(QStringLiteral("weatherButton"));
    m_weatherButton->setArrowType(Qt::DownArrow);
    // Clicking the arrow does not take the focus away from the edit being typed in.
    m_weatherButton->setFocusPolicy(Qt::NoFocus);
    m_colourButton = new CTitleColorButton(this);
    m_colourButton->SetColours(m_colours);
    // Tab past the last control hands the focus to the body.
    m_focusCatcher = new QWidget(this);
    m_focusCatcher->setObjectName(QStringLiteral("focusCatcher"));
    m_focusCatcher->setFocusPolicy(Qt::TabFocus);
    m_focusCatcher->setFixedSize(1, 1);
    setTabOrder(m_title, m_weather);
    setTabOrder(m_weather, m_colourButton);
    setTabOrder(m_colourButton, m_focusCatcher);

    const bool weather = host.Settings().weatherEnable;
    m_weather->setVisible(weather);
    m_weatherButton->setVisible(weather);
    const bool readOnly = CMarluneDoc::StoreReadOnly(host.Store());
    m_title->setReadOnly(readOnly);
    m_weather->setEnabled(!readOnly);
    m_weatherButton->setEnabled(!readOnly);
    m_colourButton->setEnabled(!readOnly);

    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_weather), m_focusCatcher})
        w->installEventFilter(this);
    // textChanged also fires for setText, so both flags are needed to tell a real edit from a load
    // or a corrected title.
    auto edited = [this] {
        if (m_loaded && !m_settingText)
            m_doc.NoteEdited();
    };
    // textChanged rather than textEdited, because a weather picked from the menu arrives through
    // setText and has to count as an edit.
    connect(m_title, &QLineEdit::textChanged, this, edited);
    connect(m_weather, &QLineEdit::textChanged, this, edited);
    connect(m_weatherButton, &QToolButton::clicked, this, &CHeadView::ShowWeatherMenu);
    connect(m_colourButton, &QAbstractButton::clicked, this, &CHeadView::ChooseColours);
    // Gives the row its fixed height and first layout before an entry is loaded.
    SetNoteLayout(false);
}

void CHeadView::SetNoteLayout(bool note)
{
    m_note = note;
    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_colourButton), m_focusCatcher})
        w->setVisible(!note);
    // The weather controls need both a day layout and the setting, so leaving the note layout does
    // not bring them back when the setting is off.
    const bool weather = !note && m_host.Settings().weatherEnable;
    m_weather->setVisible(weather);
    m_weatherButton->setVisible(weather);
    // The extra pixel is the row for the separator line that paintEvent draws at the bottom.
    setFixedHeight(note ? CTabBand::kHeight : CTabBand::kHeight + kTitleBandHeight + 1);
    Layout();
}

void CHeadView::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CHeadView::Layout()
{
    m_tabs->setGeometry(0, 0, width(), CTabBand::kHeight);
    const bool weather = m_host.Settings().weatherEnable;
    const int titleLeft = 70;
    // Without the weather box the title takes over 125 pixels of its space. At a width of 800 the
    // title is 530 wide and ends at 600, with the colour button at 605 and the weather at 708 to
    // 788; with the weather off it is 655 wide and the button ends at 790. The floor of 50 keeps a
    // narrow window from giving a negative width.
    const int titleWidth = std::max(50, width() - 270 + (weather ? 0 : 125));
    const int y = CTabBand::kHeight + 6;
    m_title->setGeometry(titleLeft, y, titleWidth, 22);
    const int titleRight = titleLeft + titleWidth;
    m_weather->setGeometry(titleRight + 108, y, 80, 22);
    // The arrow button lies over the last 14 pixels of the weather box, so both end at the same
    // right edge.
    m_weatherButton->setGeometry(titleRight + 108 + 80 - 14, y, 14, 22);
    m_colourButton->setGeometry(titleRight + 5, y, 60, 22);
    // The catcher has to stay visible to receive the Tab focus, so it is tucked into the last
    // pixel of the corner.
    m_focusCatcher->move(width() - 1, height() - 1);
}

void CHeadView::paintEvent(QPaintEvent*)
{
    if (m_note)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, CTabBand::kHeight, width(), height() - CTabBand::kHeight), QColor(240, 240, 255));
    p.setPen(palette().color(QPalette::WindowText));
    const QRect title = m_title->geometry();
    // The label ends 4 pixels before the title edit: with the edit at 70 it runs from 8 to 66.
    p.drawText(QRect(8, title.top(), title.left() - 12, title.height()), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("タイトル"));
    if (m_weather->isVisible()) {
        // Between the colour button and the weather box, so that neither covers the label.
        const int left = m_colourButton->geometry().right() + 4;
        p.drawText(QRect(left, title.top(), m_weather->x() - 4 - left, title.height()),
                   Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("天気"));
    }
    p.setPen(QColor(192, 192, 192));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

void CHeadView::SetEntry(const QString& title, const QString& weather, const EntryColours& colours)
{
    // Both setText calls lie inside the flag, otherwise filling in an entry after the first load
    // would mark it as modified.
    m_settingText = true;
    m_title->setText(title);
    m_weather->setText(weather.left(kWeatherLimit));
    m_settingText = false;
    m_colours = colours;
    m_colourButton->SetColours(colours);
}

// Only the display and m_colours change here; the document is not marked as modified. SaveEntry
// reads the colours back through Colours().
void CHeadView::SetColours(const EntryColours& colours)
{
    m_colours = colours;
    m_colourButton->SetBlinkPhase(false);
    m_colourButton->SetColours(colours);
    update();
}

QString CHeadView::Title() const
{
    return m_title->text();
}

// SaveEntry uses this to put back a shortened title; the flag keeps that correction from being
// noted as a new edit in the middle of a save.
void CHeadView::SetTitleText(const QString& title)
{
    m_settingText = true;
    m_title->setText(title);
    m_settingText = false;
}

QString CHeadView::Weather() const
{
    return m_weather->text();
}

// m_loaded is not cleared again here, so later programmatic changes rely on m_settingText alone.
void CHeadView::FinishLoad()
{
    m_loaded = true;
}

void CHeadView::SetBlinkPhase(bool phase)
{
    m_colourButton->SetBlinkPhase(phase);
}

void CHeadView::FocusTitle()
{
    // The title is hidden in the note layout and could not take the focus.
    if (m_note)
        return;
    m_title->setFocus();
}

void CHeadView::ShowWeatherMenu()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("weatherMenu"));
    const QStringList choices = m_host.Store().WeatherChoices();
    // Looks at the first 20 choices; an empty one is skipped but still uses up its place.
    for (int i = 0; i < choices.size() && i < 20; ++i)
        if (!choices.at(i).isEmpty())
            menu.addAction(choices.at(i), this, [this, text = choices.at(i)] { m_weather->setText(text); });
    menu.exec(m_weather->mapToGlobal(QPoint(0, m_weather->height())));
}

// Both the settings dialog and the colour picker inside it run through the host's ExecDialog.
// Cancelling the picker returns an invalid QColor, and cancelling the dialog leaves the entry
// untouched.
void CHeadView::ChooseColours()
{
    CColorSettingDlg dialog(
        m_colours,
        [this](const QColor& initial) {
            QColorDialog picker(initial, this);
            return m_host.ExecDialog(picker) == QDialog::Accepted ? picker.selectedColor() : QColor();
        },
        this);
    dialog.SetBlinkSource([this] { return m_host.BlinkPhase(); });
    if (m_host.ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_colours = dialog.Colours();
    // Set on every OK, even when the chosen colours equal the old ones.
    m_colours.coloursSet = true;
    m_colourButton->SetBlinkPhase(false);
    m_colourButton->SetColours(m_colours);
    update();
    // SaveIfModified does nothing unless the flag is set. It also pins the tab, so NoteEdited is
    // not needed here.
    m_doc.SetModified(true);
    m_doc.SaveIfModified();
}

// Returns true when the command was taken. Clipboard, undo, select and search commands are taken
// only while the title or weather edit has the focus; otherwise false leaves them to the caller.
bool CHeadView::HandleCommand(int id)
{
    const bool titleFocus = m_title->hasFocus() || m_weather->hasFocus();
    // Falls back to the title, but is used only after titleFocus has been checked.
    QLineEdit* edit = m_weather->hasFocus() ? m_weather : m_title;
    switch (id) {
    case Cmd::ColourDialog:
        ChooseColours();
        return true;
    case Cmd::WeatherMenu:
        ShowWeatherMenu();
        return true;
    case Cmd::ScrollTabsLeft:
        m_tabs->ScrollLeft();
        return true;
    case Cmd::ScrollTabsRight:
        m_tabs->ScrollRight();
        return true;
    case Cmd::SwitchTitleBody:
        // Only the way from head to body is handled; with the focus elsewhere the command is
        // returned as not taken.
        if (titleFocus) {
            m_doc.View()->setFocus();
            return true;
        }
        return false;
    case Cmd::CopyDiaryLink:
        m_doc.View()->CopyDiaryLink();
        return true;
    case Cmd::Copy:
    case Cmd::Cut:
    case Cmd::Paste:
    case Cmd::Undo:
    case Cmd::SelectAll:
        if (!titleFocus)
            return false;
        if (id == Cmd::Copy)
            edit->copy();
        else if (id == Cmd::Cut)
            edit->cut();
        else if (id == Cmd::Paste)
            edit->paste();
        else if (id == Cmd::Undo)
            edit->undo();
        else
            edit->selectAll();
        return true;
    case Cmd::SearchGoogle:
    case Cmd::SearchYahoo:
    case Cmd::SearchBing:
        if (!titleFocus)
            return false;
        // The numbers 0, 1 and 2 must match those used for the same services in ShowTitleMenu.
        m_host.SearchWeb(id == Cmd::SearchGoogle  ? 0
                         : id == Cmd::SearchYahoo ? 1
                                                  : 2,
                         m_title->selectedText());
        return true;
    default:
        return false;
    }
}

bool CHeadView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_focusCatcher && event->type() == QEvent::FocusIn) {
        m_doc.View()->setFocus();
        return true;
    }
    // Leaving the title is a save point. The closing check keeps a focus change during teardown
    // from starting a save, and false lets the edit handle its own focus loss.
    if (watched == m_title && event->type() == QEvent::FocusOut) {
        if (m_loaded && !CDiaryStore::FileTooLarge() && !m_doc.IsClosing())
            m_doc.SaveIfModified();
        return false;
    }
    // Returning true suppresses the line edit's standard context menu in favour of ShowTitleMenu.
    if (watched == m_title && event->type() == QEvent::ContextMenu) {
        m_doc.Manager().SaveAllModified();
        ShowTitleMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // From here on only key presses in the title or weather edit are left.
    if (event->type() != QEvent::KeyPress || (watched != m_title && watched != m_weather))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter walks from the title to the weather and then to the body; with the weather hidden the
    // title goes straight to the body.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == m_title && m_weather->isVisible())
            m_weather->setFocus();
        else
            m_doc.View()->setFocus();
        return true;
    }
    if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
        m_doc.View()->setFocus();
        return true;
    }
    // A clipboard with a picture and no text becomes an attachment. If text is present as well,
    // the key goes on and the text is pasted as usual. The key is consumed even when AttachPicture
    // declines.
    if (key->matches(QKeySequence::Paste)) {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        if (mime && mime->hasImage() && !mime->hasText()) {
            m_doc.AttachPicture(qvariant_cast<QImage>(mime->imageData()));
            return true;
        }
    }
    // Typing stops at the limit; a longer pasted title is cut when it is saved.
    if (watched == m_title && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        !(key->modifiers() & Qt::ControlModifier) &&
        m_title->text().size() - m_title->selectedText().size() >= kTitleLimit)
        return true;
    // Other keys reach the edit. Selected text does not count towards the limit because typing
    // replaces it: 64 characters with 3 selected count as 61, so the key passes.
    return false;
}

// The enabled states are worked out anew for each showing, so they match the selection, clipboard
// and write access at that moment.
void CHeadView::ShowTitleMenu(const QPoint& global)
{
    const bool readOnly = CMarluneDoc::StoreReadOnly(m_host.Store());
    const bool selection = m_title->hasSelectedText();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("titleMenu"));
    auto add = [&](const QString& text, bool enabled, auto action) {
        menu.addAction(text, this, action)->setEnabled(enabled);
    };
    add(QStringLiteral("元に戻す(&U)"), !readOnly && m_title->isUndoAvailable(), [this] { m_title->undo(); });
    menu.addSeparator();
    add(QStringLiteral("切り取り(&T)"), !readOnly && selection, [this] { m_title->cut(); });
    add(QStringLiteral("コピー(&C)"), selection, [this] { m_title->copy(); });
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    add(QStringLiteral("貼り付け(&P)"), !readOnly && mime && mime->hasText(), [this] { m_title->paste(); });
    add(QStringLiteral("すべて選択(&A)"), !m_title->text().isEmpty(), [this] { m_title->selectAll(); });
    menu.addSeparator();
    // Goes through the document's HandleCommand, which checks again whether the command is
    // enabled.
    add(QStringLiteral("ファイル・画像の添付(&A)"), !readOnly, [this] { m_doc.HandleCommand(Cmd::Attach); });
    add(QStringLiteral("サイドバーをこの日に移動(&E)"), true,
        [this] { m_doc.HandleCommand(Cmd::MoveSidebar); });
    menu.addSeparator();
    // Copied before the menu runs, so the searches use the text that was selected when it opened.
    const QString text = m_title->selectedText();
    add(QStringLiteral("Googleで検索(&G)"), selection, [this, text] { m_host.SearchWeb(0, text); });
    add(QStringLiteral("YAHOO!で検索(&Y)"), selection, [this, text] { m_host.SearchWeb(1, text); });
    add(QStringLiteral("bingで検索(&B)"), selection, [this, text] { m_host.SearchWeb(2, text); });
    menu.exec(global);
}

void CHeadView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted here gets no drop. Drags from this window's own picture pane are
    // refused, since those attachments already belong to this entry.
    const QMimeData* mime = event->mimeData();
    if (!m_doc.IsReadOnly() && (mime->hasUrls() || mime->hasFormat(kAttachmentInternalFormat)) &&
        event->source() != m_doc.Frame()->Pictures()) {
        // Forced to copy: a source told that its files were moved may delete the originals.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CHeadView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_doc.TakeAttachmentData(event->mimeData(), false);
}
