// Dialog 290 "年月の指定": a year and a month for the calendar and the day list.
#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

class CSpecifyYearMonthDlg : public QDialog
{
    Q_OBJECT
public:
    CSpecifyYearMonthDlg(int year, int month, QWidget* parent = nullptr);
    int Year() const { return m_year; }
    int Month() const { return m_month; }

    enum class Field { None, Year, Month };
    // The message for the entered texts (0 when they are good) and the field that is wrong.
    static int Check(const QString& yearText, const QString& monthText, Field* wrong);

    // Shows the message through this seam (the frame's message box by default).
    std::function<void(int stringId)> showMessage;

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit* m_yearEdit;
    QLineEdit* m_monthEdit;
    int m_year;
    int m_month;
};
