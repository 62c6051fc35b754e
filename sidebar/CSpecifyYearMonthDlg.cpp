/*
 * Asks for a year and a month and closes with OK only when both pass Check(). Year() and Month()
 * return the starting values until then, because accept() stores the new ones after the check.
 */
#include "sidebar/CSpecifyYearMonthDlg.h"

#include "res/MarluneStrings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <functional>

CSpecifyYearMonthDlg::CSpecifyYearMonthDlg(int year, int month, QWidget* parent)
    : QDialog(parent), m_yearEdit(new QLineEdit(this)), m_monthEdit(new QLineEdit(this)), m_year(year),
      m_month(month)
{
    setObjectName(QStringLiteral("dialog290"));
    setWindowTitle(QStringLiteral("年月の指定"));
    m_yearEdit->setObjectName(QStringLiteral("edit1027"));
    m_monthEdit->setObjectName(QStringLiteral("edit1013"));
    m_yearEdit->setMaxLength(4);
    m_monthEdit->setMaxLength(2);
    // The validators only keep the input to digits; an empty edit, year 5 or month 13 can still be
    // entered and is caught by Check().
    m_yearEdit->setValidator(new QIntValidator(0, 9999, m_yearEdit));
    m_monthEdit->setValidator(new QIntValidator(0, 99, m_monthEdit));
    m_yearEdit->setText(QString::number(year));
    m_monthEdit->setText(QString::number(month));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("年"), m_yearEdit);
    form->addRow(QStringLiteral("月"), m_monthEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSpecifyYearMonthDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSpecifyYearMonthDlg::reject);
    // Set last as a default, so a caller can replace it after construction.
    showMessage = [this](int id) { QMessageBox::warning(this, windowTitle(), MarluneString(id)); };
}

// Tests the year before the month, so the first fault from the top is the one reported. `wrong`
// must not be null and is set on every path. Text that is no number converts to 0 and fails the
// range tests: "abc" gives YearFrom1900 as a year and WrongMonth as a month.
int CSpecifyYearMonthDlg::Check(const QString& yearText, const QString& monthText, Field* wrong)
{
    *wrong = Field::Year;
    if (yearText.trimmed().isEmpty())
        return Str::EnterYear;
    if (yearText.toInt() < 1900)
        return Str::YearFrom1900;
    *wrong = Field::Month;
    if (monthText.trimmed().isEmpty())
        return Str::EnterMonth;
    const int month = monthText.toInt();
    if (month < 1 || month > 12)
        return Str::WrongMonth;
    *wrong = Field::None;
    return 0;
}

// On a fault the dialog stays open with the faulty edit focused and selected, and the stored year
// and month are unchanged.
void CSpecifyYearMonthDlg::accept()
{
    Field wrong;
    const int message = Check(m_yearEdit->text(), m_monthEdit->text(), &wrong);
    if (message != 0) {
        showMessage(message);
        QLineEdit* edit = wrong == Field::Year ? m_yearEdit : m_monthEdit;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    m_year = m_yearEdit->text().toInt();
    m_month = m_monthEdit->text().toInt();
    QDialog::accept();
}
