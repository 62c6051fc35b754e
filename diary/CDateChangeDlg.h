// "日付を変えて保存": the new date of an entry. A day moves to another day, a month note to another
// month, the year note to another year.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>
#include <functional>

class QLineEdit;

class CDateChangeDlg : public QDialog
{
    Q_OBJECT
public:
    CDateChangeDlg(const DiaryDate& date, QWidget* parent = nullptr);

    // `message` shows a string; `target` checks the chosen date further (open window, stored entry)
    // and answers whether the dialog may close.
    void SetChecks(std::function<void(int)> message, std::function<bool(const DiaryDate&)> target);
    DiaryDate Date() const { return m_date; }

    void accept() override;

private:
    // The string of the first input error and its edit; 0 when the input is a date.
    int Validate(QLineEdit** faulty);

    DiaryDate m_date;
    QLineEdit* m_year;
    QLineEdit* m_month;
    QLineEdit* m_day;
    std::function<void(int)> m_message;
    std::function<bool(const DiaryDate&)> m_target;
};
