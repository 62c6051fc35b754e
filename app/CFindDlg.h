// The search window (dialog 160 "検索"): a modeless tool window with the two search texts and
// their history, the options, the period, stepping, the list search and its hit list. The work is
// the search engine's and the frame's (through IFindHost); the window validates and shows.
#pragma once

#include "app/FindForm.h"
#include "search/CSearchEngine.h"
#include "search/SearchConditions.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <vector>

class IProgress;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QModelIndex;
class QTreeView;
class CHitListModel;
enum class MsgIcon;

class IFindHost
{
public:
    virtual ~IFindHost() = default;
    virtual SearchConditions& Conditions() = 0;
    // The conditions were taken over from the window (the options go back to the settings).
    virtual void ConditionsChanged() = 0;
    virtual void RunSearch(bool forward) = 0;
    virtual CSearchEngine::ListResult BuildHitList(IProgress& progress, std::vector<FindListInfo>* hits) = 0;
    // Opens the hit's entry; with `select`, selects the hit in it as the list search found it.
    virtual void OpenHit(const DiaryDate& date, int kind, bool select) = 0;
    virtual void Message(int stringId, MsgIcon icon) = 0;
    virtual IProgress& Progress() = 0;
    virtual QDate Today() const = 0;
};

class CFindDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kHistory = CSearchHistory::kSize;

    CFindDlg(IFindHost& host, QWidget* mainWindow);
    ~CFindDlg() override;

    // Shows the window (command 32818) with `firstText` in the first box.
    void ShowWindow(const QString& firstText);
    // Validates the window and takes its state over into the search conditions; false after the
    // message of what is wrong.
    bool Validate();
    const std::vector<FindListInfo>& Hits() const;
    // The window's position is stored in the conditions (before it hides or goes).
    void StorePosition();

protected:
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The states a double-click on a hit compares with those the list was built with.
    struct ControlState {
        QString first, second;
        std::array<bool, 11> checks{};
        bool operator==(const ControlState&) const = default;
    };
    ControlState CurrentState() const;
    void Refresh();
    void UpdateEnabling();
    void ShowPeriod(bool show);
    void FillPast(int days);
    void OnFind();
    // F3 and Shift+F3 in the window: its fields, the given direction, and the window hides.
    void SearchAndHide(bool forward);
    void OnList();
    void OnHitActivated(const QModelIndex& index);
    void ToggleHitArea();
    // Sets the height, kept on the screen while shown.
    void SetHeight(int h);
    void LayOut();
    int PeriodExtra() const;
    FindFormInput Input() const;
    static void FillCombo(QComboBox* combo, const CSearchHistory& history, const QString& text);

    IFindHost& m_host;
    QWidget* m_mainWindow;
    QGroupBox* m_textGroup;
    QComboBox* m_first;
    QComboBox* m_second;
    QCheckBox* m_and;
    QCheckBox* m_or;
    QRadioButton* m_contain;
    QRadioButton* m_notContain;
    QCheckBox* m_case;
    QCheckBox* m_width;
    QCheckBox* m_kana;
    QCheckBox* m_closeAfter;
    QCheckBox* m_across;
    QGroupBox* m_directionGroup;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QCheckBox* m_period;
    QGroupBox* m_periodGroup;
    std::array<QLineEdit*, 3> m_from{};
    std::array<QLineEdit*, 3> m_to{};
    std::array<QPushButton*, 4> m_past{};
    QPushButton* m_find;
    QPushButton* m_list;
    QPushButton* m_cancel;
    QToolButton* m_upDown;
    QLabel* m_count;
    QTreeView* m_hitList;
    CHitListModel* m_hitModel;

    CSearchHistory m_firstHistory, m_secondHistory;
    ControlState m_listState;
    bool m_hasListState = false;
    bool m_periodShown = false;
    bool m_hitAreaOpen = false;
};
