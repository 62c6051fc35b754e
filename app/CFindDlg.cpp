/*
 * Runs the modeless search window on top of IFindHost, which holds the shared SearchConditions and
 * does the searching. Refresh copies the conditions into the controls; Validate checks the form
 * and copies the controls back, and OnFind, SearchAndHide and OnList call it before they search.
 * OnList puts its hits in the list model, and a double click hands one back to the host. LayOut
 * places the controls by hand, while the period group and the hit area change the height through
 * SetHeight. Closing only hides the window, so its texts and histories last until it is destroyed.
 */
#include "app/CFindDlg.h"

#include "app/Dpi.h"
#include "app/HitListModel.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"
#include "store/Progress.h"
#include "store/StoreUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QTreeView>

namespace
{
int S(int px)
{
    return ScaleByDpi(px);
}

// Sizes of the window in 96-dpi pixels.
constexpr int kPeriodWidth = 370;  // client width of the period group
// Added to the button row, the list's top and both heights while the group shows: the buttons move
// from 256 to 328, and the closed window grows from 325 to 397.
constexpr int kPeriodExtra = 72;   // what the period group adds to the height
constexpr int kClosedHeight = 325; // without the hit list
constexpr int kOpenHeight = 700;   // with it
constexpr int kButtonRow = 256;    // y of the buttons without the period group

QLineEdit* NumberEdit(const QString& name, int digits, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(digits);
    // The pattern also accepts an empty text, so a blank field is left for CheckFindForm to judge.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // The input method stays closed while a period edit has the focus.
    SetLatinOnlyInput(edit, LatinInput::Digits);
    return edit;
}

QComboBox* TextBox(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // The entries come from CSearchHistory through FillCombo; the box must not add typed texts on
    // its own.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(CFindDlg::kHistory);
    return combo;
}
} // namespace

CFindDlg::CFindDlg(IFindHost& host, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool), m_host(host), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);

    m_textGroup = new QGroupBox(QStringLiteral("検索テキスト"), this);
    m_first = TextBox(QStringLiteral("findText"), this);
    m_and = new QCheckBox(QStringLiteral("を含み、かつ"), this);
    m_and->setObjectName(QStringLiteral("findAnd"));
    m_or = new QCheckBox(QStringLiteral("か、または"), this);
    m_or->setObjectName(QStringLiteral("findOr"));
    m_contain = new QRadioButton(QStringLiteral("を含む"), this);
    m_contain->setObjectName(QStringLiteral("findContain"));
    m_notContain = new QRadioButton(QStringLiteral("を含まない"), this);
    m_notContain->setObjectName(QStringLiteral("findNotContain"));
    m_second = TextBox(QStringLiteral("findText2"), this);
    m_case = new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this);
    m_case->setObjectName(QStringLiteral("findCase"));
    m_width = new QCheckBox(QStringLiteral("全角と半角を区別する"), this);
    m_width->setObjectName(QStringLiteral("findWidth"));
    m_kana = new QCheckBox(QStringLiteral("ひらがなとカタカナを区別する"), this);
    m_kana->setObjectName(QStringLiteral("findKana"));
    m_closeAfter = new QCheckBox(QStringLiteral("検索後、検索ウインドウを閉じる"), this);
    m_closeAfter->setObjectName(QStringLiteral("findCloseAfter"));
    m_across = new QCheckBox(QStringLiteral("日付をまたいで検索(&A)"), this);
    m_across->setObjectName(QStringLiteral("findAcross"));
    m_across->hide();
    m_directionGroup = new QGroupBox(QStringLiteral("検索する方向"), this);
    m_up = new QRadioButton(QStringLiteral("上へ(&U)"), m_directionGroup);
    m_up->setObjectName(QStringLiteral("findUp"));
    m_down = new QRadioButton(QStringLiteral("下へ(&D)"), m_directionGroup);
    m_down->setObjectName(QStringLiteral("findDown"));
    m_period = new QCheckBox(QStringLiteral("期間の指定"), this);
    m_period->setObjectName(QStringLiteral("findPeriod"));
    m_periodGroup = new QGroupBox(QStringLiteral("期間"), this);
    m_periodGroup->setObjectName(QStringLiteral("findPeriodGroup"));
    const char* names[] = {"fromYear", "fromMonth", "fromDay", "toYear", "toMonth", "toDay"};
    const int digits[] = {4, 2, 2};
    const QString labels[] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日　～"),
                              QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    const int widths[] = {44, 28, 28};
    const int labelWidths[] = {16, 16, 36};
    int x = 10;
    // Index 4, for example, is toMonth: it goes to m_to[1] and takes two digits. x runs on from
    // field to label and ends at 346, inside the group's width of 370.
    for (int i = 0; i < 6; ++i) {
        QLineEdit* edit = NumberEdit(QString::fromLatin1(names[i]), digits[i % 3], m_periodGroup);
        (i < 3 ? m_from : m_to)[size_t(i % 3)] = edit;
        edit->setGeometry(S(x), S(20), S(widths[i % 3]), S(22));
        x += widths[i % 3];
        auto* label = new QLabel(labels[i], m_periodGroup);
        label->setGeometry(S(x + 2), S(20), S(labelWidths[i % 3]), S(22));
        x += labelWidths[i % 3];
    }
    const char* pastTexts[] = {"過去1年", "過去2年", "過去5年", "過去10年"};
    const int pastDays[] = {365, 730, 1825, 3650};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(pastTexts[i]), m_periodGroup);
        button->setObjectName(QStringLiteral("findPast%1").arg(i));
        // Enter in the dialog keeps going to the search button even while this button has the
        // focus.
        button->setAutoDefault(false);
        button->setGeometry(S(10 + i * 86), S(46), S(80), S(22));
        // The number of days is captured by value because pastDays ends with the constructor.
        connect(button, &QPushButton::clicked, this, [this, days = pastDays[i]] { FillPast(days); });
        m_past[size_t(i)] = button;
    }

    m_find = new QPushButton(QStringLiteral("検索(&F)"), this);
    m_find->setObjectName(QStringLiteral("findButton"));
    m_find->setDefault(true);
    m_list = new QPushButton(QStringLiteral("一覧検索(&L)"), this);
    m_list->setObjectName(QStringLiteral("findListButton"));
    m_list->setAutoDefault(false);
    m_cancel = new QPushButton(MarluneString(Str::CancelButton), this);
    m_cancel->setObjectName(QStringLiteral("findCancel"));
    m_cancel->setAutoDefault(false);
    m_upDown = new QToolButton(this);
    m_upDown->setObjectName(QStringLiteral("findUpDown"));
    m_upDown->setArrowType(Qt::DownArrow);
    m_upDown->setAutoRaise(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("findCount"));
    m_hitModel = new CHitListModel(this);
    m_hitList = new QTreeView(this);
    m_hitList->setObjectName(QStringLiteral("findHitList"));
    m_hitList->setRootIsDecorated(false);
    m_hitList->setItemsExpandable(false);
    m_hitList->setUniformRowHeights(true);
    m_hitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_hitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hitList->setModel(m_hitModel);

    // AND and OR exclude each other but may both be off, which radio buttons would not allow.
    // Unticking the partner runs its handler with on == false, so the exchange stops there.
    connect(m_and, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_or->setChecked(false);
        UpdateEnabling();
    });
    connect(m_or, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_and->setChecked(false);
        UpdateEnabling();
    });
    connect(m_period, &QCheckBox::toggled, this, [this](bool on) { ShowPeriod(on); });
    connect(m_find, &QPushButton::clicked, this, &CFindDlg::OnFind);
    connect(m_list, &QPushButton::clicked, this, &CFindDlg::OnList);
    connect(m_cancel, &QPushButton::clicked, this, &CFindDlg::reject);
    connect(m_upDown, &QToolButton::clicked, this, &CFindDlg::ToggleHitArea);
    connect(m_hitList, &QTreeView::doubleClicked, this, &CFindDlg::OnHitActivated);

    // Tab order: the text boxes, the options, the period, then the buttons and the list.
    QWidget* order[] = {m_first,   m_and,     m_or,         m_contain, m_notContain, m_second,  m_case,
                        m_width,   m_kana,    m_closeAfter, m_up,      m_down,       m_period,  m_from[0],
                        m_from[1], m_from[2], m_to[0],      m_to[1],   m_to[2],      m_past[0], m_past[1],
                        m_past[2], m_past[3], m_find,       m_list,    m_cancel,     m_upDown,  m_hitList};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_periodGroup->hide();
    // Half the normal size is allowed; LayOut copes with it by hiding buttons that no longer fit.
    setMinimumSize(S(kPeriodWidth + 40) / 2, S(kClosedHeight) / 2);
    resize(S(kPeriodWidth + 40), S(kClosedHeight));
    Refresh();
}

// The position is written into the host's conditions if the window is still visible, so the host
// must outlive this window.
CFindDlg::~CFindDlg()
{
    StorePosition();
}

// The value is in 96-dpi pixels: callers add it to other such sizes before scaling the sum with
// S().
int CFindDlg::PeriodExtra() const
{
    return m_periodShown ? kPeriodExtra : 0;
}

// Places every control from the current size and m_periodShown. It runs on each resize, and
// ShowPeriod calls it directly because the period group moves the buttons and the list.
void CFindDlg::LayOut()
{
    const int W = width();
    const int Y = S(kButtonRow + PeriodExtra());
    m_textGroup->setGeometry(S(10), S(6), W - S(25), S(120));
    m_first->setGeometry(S(20), S(26), W - S(45), S(24));
    m_and->setGeometry(S(20), S(56), S(110), S(22));
    m_or->setGeometry(S(130), S(56), S(100), S(22));
    m_contain->setGeometry(S(232), S(56), S(80), S(22));
    m_notContain->setGeometry(S(312), S(56), W - S(332), S(22));
    m_second->setGeometry(S(20), S(86), W - S(45), S(24));
    m_case->setGeometry(S(10), S(132), S(230), S(22));
    m_width->setGeometry(S(10), S(154), S(230), S(22));
    m_kana->setGeometry(S(10), S(176), S(230), S(22));
    m_closeAfter->setGeometry(S(10), S(198), S(230), S(22));
    m_across->setGeometry(S(10), S(220), S(230), S(22));
    m_directionGroup->setGeometry(S(250), S(132), S(150), S(50));
    m_up->setGeometry(S(10), S(22), S(66), S(22));
    m_down->setGeometry(S(76), S(22), S(66), S(22));
    m_period->setGeometry(S(10), S(224), S(150), S(22));
    m_periodGroup->setGeometry(S(10), S(248), S(kPeriodWidth), S(76));
    // The numbers are distances from the right edge to a button's left side. Below a width of 277
    // the search button would start left of the window, so it is hidden first; at the minimum of
    // 205 the other two still fit.
    const std::pair<QPushButton*, int> buttons[] = {{m_cancel, 97}, {m_list, 187}, {m_find, 277}};
    for (const auto& [button, fromRight] : buttons) {
        const int x = W - S(fromRight);
        button->setGeometry(x, Y, S(85), S(25));
        button->setVisible(x >= 0);
    }
    m_upDown->setGeometry(S(72), Y + S(6), S(25), S(18));
    m_count->setGeometry(S(17), Y + S(8), S(54), S(16));
    const int listTop = S(kClosedHeight - 33 + PeriodExtra());
    // At the closed height of 325 the list top is 292, which leaves 28 pixels. A window shrunk
    // further would give a negative height, hence the limit at 0.
    m_hitList->setGeometry(S(5), listTop, W - S(10), std::max(0, height() - S(5) - listTop));
    const int listWidth = m_hitList->viewport()->width();
    // 100 px, or what a day's date needs in the face in use.
    const int dateWidth = std::max(
        S(100), m_hitList->fontMetrics().horizontalAdvance(QStringLiteral("0000年00月00日")) + S(12));
    m_hitList->setColumnWidth(0, dateWidth);
    // The second column takes what the date column leaves, but never less than 40 pixels, so a
    // narrow window scrolls sideways rather than losing the column.
    m_hitList->setColumnWidth(1, std::max(S(40), listWidth - S(18) - dateWidth - S(4)));
}

void CFindDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void CFindDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    StorePosition();
}

bool CFindDlg::event(QEvent* event)
{
    // The main window's keys apply in its tool windows too. Here Esc closes the window (there it
    // does nothing), F3 and Shift+F3 search with what the window holds (there they repeat the last
    // search), and in the hit list Ctrl+A and Ctrl+C act on the list (there, on the entry's body).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is removed because the comparisons below need an exact match of the
        // modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool inList = m_hitList->hasFocus();
        if ((k == Qt::Key_Escape && mods == Qt::NoModifier) ||
            (k == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) ||
            (inList && mods == Qt::ControlModifier && (k == Qt::Key_A || k == Qt::Key_C))) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // firing a shortcut. F3 then reaches keyPressEvent, and Esc reaches QDialog, which
            // calls reject.
            event->accept();
            return true;
        }
    }
    return QDialog::event(event);
}

void CFindDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        // Plain F3 searches forward and Shift+F3 backward, whatever the direction buttons say.
        SearchAndHide(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The cancel button, Esc and the title bar's close button all end here. The position is stored
// first because StorePosition ignores a hidden window. QDialog::reject is not called, so no
// finished or rejected signal is sent.
void CFindDlg::reject()
{
    StorePosition();
    hide();
}

// Remembers the window's place in the host's conditions, where ShowWindow finds it again. A hidden
// window is skipped, so its placeholder position does not overwrite the stored one. x() and y()
// include the frame, as move() expects.
void CFindDlg::StorePosition()
{
    if (!isVisible())
        return;
    SearchConditions& c = m_host.Conditions();
    c.windowX = x();
    c.windowY = y();
}

void CFindDlg::UpdateEnabling()
{
    const bool second = m_and->isChecked() || m_or->isChecked();
    m_second->setEnabled(second);
    m_contain->setEnabled(second);
    // "Does not contain" is offered with AND only. Under OR the choice is forced back to
    // "contains", so an earlier negative choice cannot stay checked behind a disabled button.
    m_notContain->setEnabled(second && !m_or->isChecked());
    if (m_or->isChecked())
        m_contain->setChecked(true);
}

void CFindDlg::ShowPeriod(bool show)
{
    // Refresh calls this directly after the check box may already have done so through its signal.
    // The early return keeps the extra height from being added or removed twice.
    if (show == m_periodShown) {
        m_periodGroup->setVisible(show);
        return;
    }
    // The flag is set before the resize because LayOut reads it through PeriodExtra.
    m_periodShown = show;
    m_periodGroup->setVisible(show);
    // The change is relative, so a height the user has dragged is kept apart from the 72 pixels of
    // the group.
    SetHeight(height() + (show ? S(kPeriodExtra) : -S(kPeriodExtra)));
    // SetHeight may leave the size unchanged at the screen's limit, and a hidden window gets its
    // resize event later, so the layout is not left to resizeEvent.
    LayOut();
    // A focus still inside the hidden group goes to the check box, so that typing does not end in
    // an invisible edit.
    if (!show && m_periodGroup->isAncestorOf(focusWidget()))
        m_period->setFocus();
}

// Fills both dates with a range ending on the host's today. It counts plain days, not calendar
// years: 365 days back from 2024-03-10 is 2023-03-11, because a leap day lies between.
void CFindDlg::FillPast(int days)
{
    const QDate today = m_host.Today();
    const QDate from = today.addDays(-days);
    const QDate dates[] = {from, today};
    const std::array<QLineEdit*, 3>* edits[] = {&m_from, &m_to};
    for (int i = 0; i < 2; ++i) {
        (*edits[i])[0]->setText(QString::number(dates[i].year()));
        (*edits[i])[1]->setText(QString::number(dates[i].month()));
        (*edits[i])[2]->setText(QString::number(dates[i].day()));
    }
}

void CFindDlg::FillCombo(QComboBox* combo, const CSearchHistory& history, const QString& text)
{
    combo->clear();
    combo->addItems(history.Shown());
    // Clearing the box also empties its edit line, so the text has to be put back last.
    combo->setEditText(text);
}

const std::vector<FindListInfo>& CFindDlg::Hits() const
{
    return m_hitModel->Hits();
}

// Loads the controls from the host's conditions. The two search texts are the exception: they keep
// what the boxes hold, and only their history lists are renewed.
void CFindDlg::Refresh()
{
    const SearchConditions& c = m_host.Conditions();
    FillCombo(m_first, m_firstHistory, m_first->currentText());
    FillCombo(m_second, m_secondHistory, m_second->currentText());
    m_and->setChecked(c.andMode);
    // AND wins if both modes are set; otherwise ticking OR would untick AND again through its
    // handler.
    m_or->setChecked(c.orMode && !c.andMode);
    (c.contain ? m_contain : m_notContain)->setChecked(true);
    m_case->setChecked(c.fold.distinguishCase);
    m_width->setChecked(c.fold.distinguishWidth);
    m_kana->setChecked(c.fold.distinguishKana);
    m_closeAfter->setChecked(c.closeAfterSearch);
    m_across->setChecked(c.acrossEntries);
    (c.forward ? m_down : m_up)->setChecked(true);
    m_period->setChecked(c.period);
    // The signal comes only when the check changes, so the group is also brought into line
    // directly.
    ShowPeriod(c.period);
    QString y, m, d;
    // Without a period an empty key is split instead of the stored one, so old bounds do not
    // appear in the hidden fields.
    SplitPeriodBound(c.period ? c.fromKey : QString(), false, &y, &m, &d);
    m_from[0]->setText(y);
    m_from[1]->setText(m);
    m_from[2]->setText(d);
    SplitPeriodBound(c.period ? c.toKey : QString(), true, &y, &m, &d);
    m_to[0]->setText(y);
    m_to[1]->setText(m);
    m_to[2]->setText(d);
    UpdateEnabling();
}

void CFindDlg::ShowWindow(const QString& firstText)
{
    // The texts go in before Refresh, which takes them from the boxes and puts them back after
    // refilling the lists.
    m_first->setEditText(firstText);
    m_second->setEditText(m_host.Conditions().secondText);
    Refresh();
    SearchConditions& c = m_host.Conditions();
    // -1 marks a window that has no stored place yet; it is centred on the main window. A main
    // window at 100 with a width of 1000 and a dialog 410 wide give 100 + 590 / 2 = 395. This
    // follows Refresh because the period group changes the height.
    if (c.windowX == -1) {
        const QRect main = m_mainWindow ? m_mainWindow->frameGeometry() : QRect();
        c.windowX = main.left() + (main.width() - frameGeometry().width()) / 2;
        c.windowY = main.top() + (main.height() - frameGeometry().height()) / 2;
    }
    move(c.windowX, c.windowY);
    show();
    raise();
    activateWindow();
    m_first->setFocus();
    // The whole text is selected so that typing starts a new search text.
    m_first->lineEdit()->selectAll();
}

FindFormInput CFindDlg::Input() const
{
    FindFormInput in;
    in.first = m_first->currentText();
    in.second = m_second->currentText();
    in.period = m_period->isChecked();
    for (size_t i = 0; i < 3; ++i) {
        in.from[i] = m_from[i]->text();
        in.to[i] = m_to[i]->text();
    }
    return in;
}

// Checks the form and, if it passes, makes it the host's current conditions. On failure it shows
// the message, moves the focus to the field at fault and returns false, with the stored conditions
// unchanged.
bool CFindDlg::Validate()
{
    const FindFormInput in = Input();
    const FindFormCheck check = CheckFindForm(in);
    // A text that was searched for enters the history even when its period is then refused.
    if (check.focus != FindField::FirstText) {
        m_firstHistory.Enter(in.first);
        m_secondHistory.Enter(in.second);
        // Refilling shows the new history order at once and keeps the typed text in the edit line.
        FillCombo(m_first, m_firstHistory, in.first);
        FillCombo(m_second, m_secondHistory, in.second);
    }
    if (!check.Ok()) {
        m_host.Message(check.errorId, MsgIcon::Warning);
        if (check.focus == FindField::FirstText) {
            m_first->setFocus();
        } else if (check.focus != FindField::None) {
            // This relies on the six date values of FindField following one another from FromYear.
            // ToMonth gives k = 4, which is m_to[1].
            const int k = int(check.focus) - int(FindField::FromYear);
            QLineEdit* edit = (k < 3 ? m_from : m_to)[size_t(k % 3)];
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    SearchConditions& c = m_host.Conditions();
    c.firstText = in.first;
    c.secondText = in.second;
    c.forward = m_down->isChecked();
    c.fold = FoldOptions{m_case->isChecked(), m_width->isChecked(), m_kana->isChecked()};
    c.andMode = m_and->isChecked();
    c.orMode = m_or->isChecked();
    c.closeAfterSearch = m_closeAfter->isChecked();
    c.contain = m_contain->isChecked();
    c.period = in.period;
    c.fromKey = check.fromKey;
    c.toKey = check.toKey;
    // Prepare and the notice to the host come after the last assignment, so both work on the
    // complete set.
    c.Prepare();
    m_host.ConditionsChanged();
    return true;
}

void CFindDlg::OnFind()
{
    if (!Validate())
        return;
    // The direction is the one Validate has just stored from the up and down buttons.
    m_host.RunSearch(m_host.Conditions().forward);
    if (m_closeAfter->isChecked()) {
        StorePosition();
        hide();
    } else {
        // A window that stays open asks for activation again after the search, so that the next
        // Enter can search on.
        activateWindow();
    }
}

// The F3 search: the caller gives the direction, and the window is hidden afterwards whether or
// not the close option is ticked.
void CFindDlg::SearchAndHide(bool forward)
{
    if (!Validate())
        return;
    m_host.RunSearch(forward);
    StorePosition();
    hide();
}

// Takes a snapshot of both texts and the listed checks. OnList keeps one with its hits, and
// OnHitActivated compares it with a fresh one.
CFindDlg::ControlState CFindDlg::CurrentState() const
{
    ControlState s;
    s.first = m_first->currentText();
    s.second = m_second->currentText();
    s.checks = {m_up->isChecked(),      m_down->isChecked(),      m_case->isChecked(),
                m_width->isChecked(),   m_kana->isChecked(),      m_across->isChecked(),
                m_and->isChecked(),     m_or->isChecked(),        m_closeAfter->isChecked(),
                m_contain->isChecked(), m_notContain->isChecked()};
    return s;
}

void CFindDlg::OnList()
{
    // The old hits go before the form is checked, so a refused form leaves an empty list rather
    // than hits of an earlier search.
    m_hitModel->Clear();
    if (!Validate())
        return;
    m_count->clear();
    std::vector<FindListInfo> hits;
    const CSearchEngine::ListResult result = m_host.BuildHitList(m_host.Progress(), &hits);
    switch (result) {
    case CSearchEngine::ListResult::CountFailed:
        return;
    case CSearchEngine::ListResult::NoHits:
        m_host.Message(Str::TextNotFound, MsgIcon::Information);
        return;
    case CSearchEngine::ListResult::Cancelled:
        m_host.Message(Str::Cancelled, MsgIcon::Information);
        // A cancelled search still shows the hits found so far; with none, the window stays as it
        // is.
        if (hits.empty())
            return;
        break;
    case CSearchEngine::ListResult::Found:
        break;
    }

    m_listState = CurrentState();
    m_hasListState = true;
    // The view asks the model only for the rows it shows: no fill, however many hits.
    const size_t n = hits.size();
    m_hitModel->SetHits(std::move(hits));
    m_count->setText(QStringLiteral("%1件").arg(n));
    // A closed hit area is opened at its full height. An open one grows only if it is lower than
    // that, so a taller window keeps its size.
    if (!m_hitAreaOpen)
        ToggleHitArea();
    else if (height() < S(kOpenHeight + PeriodExtra()))
        SetHeight(S(kOpenHeight + PeriodExtra()));
}

void CFindDlg::ToggleHitArea()
{
    m_hitAreaOpen = !m_hitAreaOpen;
    m_upDown->setArrowType(m_hitAreaOpen ? Qt::UpArrow : Qt::DownArrow);
    // The height is set outright, to 700 or 325 plus 72 with the period group, so a height the
    // user has dragged is dropped.
    SetHeight(S((m_hitAreaOpen ? kOpenHeight : kClosedHeight) + PeriodExtra()));
}

void CFindDlg::SetHeight(int h)
{
    // A hidden window takes the height as asked; fitting to a screen waits until it is on one.
    const QScreen* screen = isVisible() ? this->screen() : nullptr;
    if (!screen) {
        resize(width(), h);
        return;
    }
    // A window that grows for its hit list moves up (and at most fills the screen) rather than
    // putting the list below the screen's edge.
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int frameExtra = frame.height() - height();
    const int fitted = std::min(h, area.height() - frameExtra);
    // How many rows the frame would pass the usable area; the -1 is there because QRect::bottom()
    // is the last row inside. With the frame's top at 500, 30 rows of frame, a height of 700 and a
    // bottom of 1039 it is 190, and the window moves up to 310.
    const int over = frame.top() + frameExtra + fitted - 1 - area.bottom();
    resize(width(), fitted);
    if (over > 0)
        move(pos().x(), std::max(area.top(), pos().y() - over));
}

void CFindDlg::OnHitActivated(const QModelIndex& index)
{
    // The hit belongs to the model and is null for a row without one. Its date is parsed back from
    // the text shown, and a text that does not parse ends the action silently.
    const FindListInfo* hit = index.isValid() ? m_hitModel->Hit(index.row()) : nullptr;
    DiaryDate date;
    if (!hit || !ParseHitDateText(hit->dateText, &date))
        return;
    // The last argument is true only while the texts and checks still match those the list was
    // made with; changing an option after the list search makes it false.
    m_host.OpenHit(date, hit->kind, m_hasListState && CurrentState() == m_listState);
}
