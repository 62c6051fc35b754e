// "パスワード入力": asks for the password of a data file. At start-up it may also close by itself
// (skip-Enter) or switch to another data file through "日記データの設定".
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class CPasswordTextBox;
class QPushButton;

class CPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    // Called by "日記データの設定": the password of the data file now chosen, or nothing when the
    // choice did not lead to a usable data file (the prompt then stays as it was).
    using SwitchDataFile = std::function<std::optional<QString>()>;

    explicit CPasswordDlg(QWidget* parent = nullptr);
    // Start-up use: lets a matching password of 6 or more characters close the dialog when
    // skip-Enter is on, and shows "日記データの設定" when `switchDataFile` is given.
    void SetStartup(const QString& expected, bool skipEnter, SwitchDataFile switchDataFile);

    QString Result() const { return m_result; }
    // True when the newly chosen data file has no password at all.
    bool NoPasswordNeeded() const { return m_noPasswordNeeded; }

private:
    void OnOk();
    void OnCharacterTyped();
    void OnDataSettings();

    CPasswordTextBox* m_edit;
    QPushButton* m_dataSettings;
    std::optional<QString> m_expected;
    bool m_skipEnter = false;
    bool m_noPasswordNeeded = false;
    SwitchDataFile m_switch;
    QString m_result;
};
