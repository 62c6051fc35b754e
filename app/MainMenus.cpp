/*
 * Builds the menu bar's contents and the shortcut list as plain data, without creating a widget or
 * an action. MainMenu puts the popups together and takes the File and Edit items from helpers that
 * choose by whether an entry is open. The small builders C, Sep and Recent keep the rows short.
 * Menu texts and AcceleratorTable are tied only by the command id, so a changed key must be
 * changed in both.
 */
#include "app/MainMenus.h"

#include "app/Commands.h"

namespace
{
// The text follows Qt's menu conventions: & marks the mnemonic letter, and what follows the tab is
// shown as the shortcut. That part is only text here; the key itself comes from AcceleratorTable.
MenuItem C(int id, const char16_t* text)
{
    // fromUtf16 gets no length and reads up to the terminating zero, which a u"" literal has.
    return {MenuItem::Command, id, QString::fromUtf16(text), {}};
}

MenuItem Sep()
{
    // Separators carry the id 0, so code that walks the items must look at the kind before it uses
    // the id.
    return {MenuItem::Separator, 0, QString(), {}};
}

MenuItem Recent()
{
    // The children stay empty here because the recent titles change while the program runs; the
    // kind tells the frame which submenu to fill.
    return {MenuItem::RecentSubmenu, 0, RecentSubmenuTitle(), {}};
}

// Returns the File items for one of two states. Closing, saving under another date and deleting
// need an entry and appear only while one is open.
std::vector<MenuItem> FileMenu(bool open)
{
    // The next and previous commands keep their ids but get other texts here: with nothing open,
    // ExecuteCommand sends NextEntry to the oldest day and PreviousEntry to the newest.
    if (!open)
        return {C(Cmd::OpenToday, u"今日の日記を開く(&T)\tCtrl+T"),
                C(Cmd::OpenYesterday, u"昨日の日記を開く(&Y)\tCtrl+Y"),
                C(Cmd::OpenByDate, u"日付を指定して開く(&I)\tCtrl+I"),
                C(Cmd::NextEntry, u"先頭の日記を開く(&N)\tCtrl+↓"),
                C(Cmd::PreviousEntry, u"最後の日記を開く(&R)\tCtrl+↑"),
                Recent(),
                Sep(),
                C(Cmd::Exit, u"マルーンの終了(&X)")};
    return {C(Cmd::OpenToday, u"今日の日記を開く(&T)\tCtrl+T"),
            C(Cmd::OpenYesterday, u"昨日の日記を開く(&Y)\tCtrl+Y"),
            C(Cmd::OpenByDate, u"日付を指定して開く(&I)\tCtrl+I"),
            C(Cmd::CloseEntry, u"閉じる(&C)\tCtrl+F4"),
            C(Cmd::SaveUnderDate, u"日付を変えて保存(&A)"),
            C(Cmd::DeleteEntry, u"日記を削除(&D)"),
            Recent(),
            Sep(),
            C(Cmd::PreviousEntry, u"前の日記を開く(&R)\tCtrl+↑"),
            C(Cmd::NextEntry, u"次の日記を開く(&N)\tCtrl+↓"),
            Sep(),
            C(Cmd::Exit, u"マルーンの終了(&X)")};
}

std::vector<MenuItem> EditMenu(bool open)
{
    // Timeline and ContinueWriting stay available with nothing open because ExecuteCommand opens
    // today's entry before it passes them on.
    if (!open)
        return {C(Cmd::Find, u"検索(&F)\tCtrl+F"), Sep(), C(Cmd::Timeline, u"タイムラインの追加(I)\tF11"),
                C(Cmd::ContinueWriting, u"日記の続きを書く(J)\tF12")};
    return {C(Cmd::Undo, u"元に戻す(&U)\tCtrl+Z"),
            C(Cmd::Redo, u"やり直し(&R)\tCtrl+Y"),
            Sep(),
            C(Cmd::Cut, u"切り取り(&T)\tCtrl+X"),
            C(Cmd::Copy, u"コピー(&C)\tCtrl+C"),
            C(Cmd::Paste, u"貼り付け(&P)\tCtrl+V"),
            C(Cmd::SelectAll, u"すべて選択(&A)\tCtrl+A"),
            Sep(),
            C(Cmd::Find, u"検索(&F)\tCtrl+F"),
            C(Cmd::FindNext, u"次を検索(&N)\tF3"),
            C(Cmd::FindPrevious, u"前を検索(&V)\tShift+F3"),
            Sep(),
            C(Cmd::Timeline, u"タイムラインの追加(I)\tF11"),
            C(Cmd::ContinueWriting, u"日記の続きを書く(J)\tF12"),
            Sep(),
            C(Cmd::Attach, u"ファイル・画像の添付(&A)"),
            C(Cmd::LongSeparator, u"境界線の挿入(&S)\tF9"),
            C(Cmd::ShortSeparator, u"短い境界線の挿入(R)\tF8"),
            C(Cmd::InsertDateTime, u"日時の挿入(T)\tF5")};
}
} // namespace

// Recent() takes its text from here as well, so the title the frame sees in the menu and the one
// it gets from this call cannot drift apart.
QString RecentSubmenuTitle()
{
    return QStringLiteral("最近開いた日記(&F)");
}

// Builds a new list at each call. Both states have the same popups in the same order; they differ
// in the File and Edit items and in the text of the font item.
std::vector<MenuPopup> MainMenu(bool open)
{
    // The order is part of the contract: kFormatBarPopup is 3, which counted from 0 is the 表示
    // popup with the format-bar item. A popup inserted before it means that the constant must
    // change too.
    return {
        {QStringLiteral("ファイル(&F)"), FileMenu(open)},
        {QStringLiteral("編集(&E)"), EditMenu(open)},
        {QStringLiteral("設定(&S)"),
         {C(Cmd::Font, open ? u"フォント設定(&N)" : u"フォント(&N)"), C(Cmd::DataSettings, u"データ設定(&D)"),
          C(Cmd::DisplaySettings, u"表示設定(&A)"), C(Cmd::SecuritySettings, u"セキュリティ設定(&C)"),
          C(Cmd::OtherSettings, u"その他の設定(&S)")}},
        {QStringLiteral("表示(&V)"),
         {C(Cmd::ToggleToolbar, u"ツールバー(&T)"), C(Cmd::ToggleSidebar, u"サイドバー(&D)"),
          C(Cmd::ToggleFormatBar, u"書式バー(&E)"),
          C(Cmd::EntriesOnly, u"日記を書いた日のみサイドバーに表示(&S)\tF6"),
          C(Cmd::PicturesOnly, u"画像を添付した日のみサイドバーに表示(&P)\tShift+F6"), Sep(),
          C(Cmd::OnThisDay, u"この日の日記(&Y)\tF7"), C(Cmd::DiaryStats, u"日記の統計(&U)")}},
        {QStringLiteral("その他(&T)"),
         {{MenuItem::Submenu,
           0,
           QStringLiteral("日記の引き継ぎ(&H)"),
           {C(Cmd::HandOver, u"他のPCへ引き継ぎ(&F)"), C(Cmd::TakeOver, u"他のPCから引き継ぎ(&T)")}},
          C(Cmd::Backup, u"日記データのバックアップ(&B)"),
          C(Cmd::CopyData, u"日記データのコピー(&F)"),
          C(Cmd::Export, u"日記データのエクスポート(&E)"),
          C(Cmd::Import, u"日記データのインポート(&P)"),
          C(Cmd::Merge, u"日記データのマージ(&M)"),
          C(Cmd::MakeBook, u"本にする(&K)..."),
          C(Cmd::MigrateOlder, u"旧バージョンデータの移行(&V)"),
          Sep(),
          C(Cmd::ChangePassword, u"パスワードの変更(&W)"),
          C(Cmd::AttachedFiles, u"添付ファイルの管理(&G)")}},
        {QStringLiteral("ヘルプ(&H)"),
         {C(Cmd::Help, u"ヘルプ(&H)"), C(Cmd::About, u"バージョン情報(&A)"),
          C(Cmd::HomePage, u"公式サイト(&S)"), C(Cmd::CheckUpdate, u"アップデートの確認 (&U)"),
          C(Cmd::Donation, u"寄付について(&D)")}},
    };
}

// The table is built at the first call and lives until the program ends, so the returned reference
// may be kept.
const std::vector<Accelerator>& AcceleratorTable()
{
    using K = QKeySequence;
    // One command may have several rows, as NextEntry has with Ctrl+Down and Ctrl+Right, but each
    // key sequence stands in one row only. Qt treats a sequence given to two shortcuts in the same
    // context as ambiguous and triggers neither in the normal way.
    static const std::vector<Accelerator> table = {
        {Cmd::OpenToday, K(Qt::CTRL | Qt::Key_T)},
        {Cmd::OpenYesterday, K(Qt::CTRL | Qt::Key_Y)}, // as the menu shows; edits keep it for redo
        {Cmd::OpenByDate, K(Qt::CTRL | Qt::Key_I)},
        {Cmd::CloseEntry, K(Qt::CTRL | Qt::Key_F4)}, // the window key of an entry's child frame
        {Cmd::NextEntry, K(Qt::CTRL | Qt::Key_Down)},
        {Cmd::NextEntry, K(Qt::CTRL | Qt::Key_Right)},
        {Cmd::PreviousEntry, K(Qt::CTRL | Qt::Key_Left)},
        {Cmd::PreviousEntry, K(Qt::CTRL | Qt::Key_Up)},
        {Cmd::BackToPrevious, K(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
        {Cmd::Undo, K(Qt::CTRL | Qt::Key_Z)},
        {Cmd::Cut, K(Qt::CTRL | Qt::Key_X)},
        {Cmd::Cut, K(Qt::SHIFT | Qt::Key_Delete)},
        {Cmd::Copy, K(Qt::CTRL | Qt::Key_C)},
        {Cmd::Copy, K(Qt::CTRL | Qt::Key_Insert)},
        {Cmd::Paste, K(Qt::CTRL | Qt::Key_V)},
        {Cmd::Paste, K(Qt::SHIFT | Qt::Key_Insert)},
        {Cmd::SelectAll, K(Qt::CTRL | Qt::Key_A)},
        {Cmd::Find, K(Qt::CTRL | Qt::Key_F)},
        {Cmd::FindNext, K(Qt::Key_F3)},
        {Cmd::FindPrevious, K(Qt::SHIFT | Qt::Key_F3)},
        {Cmd::Timeline, K(Qt::Key_F11)},
        {Cmd::ContinueWriting, K(Qt::Key_F12)},
        {Cmd::LongSeparator, K(Qt::Key_F9)},
        {Cmd::ShortSeparator, K(Qt::Key_F8)},
        {Cmd::InsertDateTime, K(Qt::Key_F5)},
        {Cmd::SwitchTitleBody, K(Qt::Key_F2)},
        {Cmd::LineBreak, K(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Return)},
        {Cmd::Print, K(Qt::CTRL | Qt::Key_P)},
        {Cmd::ObjectProperties, K(Qt::ALT | Qt::Key_Return)},
        {Cmd::Bold, K(Qt::CTRL | Qt::Key_B)},
        {Cmd::ToggleSidebar, K(Qt::CTRL | Qt::Key_D)},
        {Cmd::EntriesOnly, K(Qt::Key_F6)},
        {Cmd::OnThisDay, K(Qt::Key_F7)},
        {Cmd::PicturesOnly, K(Qt::SHIFT | Qt::Key_F6)},
        {Cmd::SidebarWidth, K(Qt::Key_F4)},
        {Cmd::Merge, K(Qt::CTRL | Qt::Key_M)},
        {Cmd::Compact, K(Qt::ALT | Qt::SHIFT | Qt::Key_C)},
        {Cmd::SwitchDataFolder, K(Qt::CTRL | Qt::Key_O)},
        {32768, K(Qt::Key_Escape)},
        {32814, K(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
        {32841, K(Qt::ALT | Qt::SHIFT | Qt::Key_D)},
        {32880, K(Qt::CTRL | Qt::Key_L)},
        {57667, K(Qt::Key_F1)},
        {57681, K(Qt::SHIFT | Qt::Key_F7)},
    };
    return table;
}
