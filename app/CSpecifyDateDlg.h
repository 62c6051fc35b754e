// "日付を指定して開く": year, month and day of the entry to open; empty month or day for the notes.
#pragma once

#include "store/StoreTypes.h"

#include <QDialog>

class IUserPrompts;
class QLineEdit;

class CSpecifyDateDlg : public QDialog
{
    Q_OBJECT
public:
    CSpecifyDateDlg(IUserPrompts& prompts, const DiaryDate& preset, QWidget* parent = nullptr);
    const DiaryDate& Date() const { return m_date; }

private:
    void OnOk();

    IUserPrompts& m_prompts;
    DiaryDate m_date;
    QLineEdit* m_year;
    QLineEdit* m_month;
    QLineEdit* m_day;
};
