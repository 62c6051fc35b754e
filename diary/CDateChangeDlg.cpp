/*
 * Asks for the new date of an entry and hands it back through Date(). The constructor turns the
 * edits on or off according to the old date, and accept() sends the input through Validate. Only a
 * date that passes there and in the caller's target check closes the dialog. Both checks set by
 * SetChecks are optional: without them an error only moves the focus to the faulty edit, and a
 * valid date is taken as it is.
 */
#include "diary/CDateChangeDlg.h"

#include "diary/DiaryDates.h"
#include "res/MarluneStrings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
QLineEdit* DigitsEdit(const QString& name, int digits, int value, bool enabled, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(digits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (enabled && value > 0)
        edit->setText(QString::number(value));
    edit->setEnabled(enabled);
    return edit;
}
} // namespace

CDateChangeDlg::CDateChangeDlg(const DiaryDate& date, QWidget* parent) : QDialog(parent), m_date(date)
{
    setObjectName(QStringLiteral("dateChangeDialog"));
    setWindowTitle(QStringLiteral("日付を変えて保存"));
    m_year = DigitsEdit(QStringLiteral("yearEdit"), 4, date.year, true, this);
    // A zero month marks a year note and a zero day a month note, so those edits are disabled and
    // stay empty: 2024/5/0 gives year 2024, month 5 and a disabled day.
    m_month = DigitsEdit(QStringLiteral("monthEdit"), 2, date.month, date.month != 0, this);
    m_day = DigitsEdit(QStringLiteral("dayEdit"), 2, date.day, date.day != 0, this);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("年"), m_year);
    form->addRow(QStringLiteral("月"), m_month);
    form->addRow(QStringLiteral("日"), m_day);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDateChangeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDateChangeDlg::reject);
}

void CDateChangeDlg::SetChecks(std::function<void(int)> message, std::function<bool(const DiaryDate&)> target)
{
    m_message = std::move(message);
    m_target = std::move(target);
}

int CDateChangeDlg::Validate(QLineEdit** faulty)
{
    DiaryDate d;
    *faulty = m_year;
    if (m_year->text().isEmpty())
        return Str::EnterYear;
    d.year = m_year->text().toInt();
    if (d.year < 1900)
        return Str::YearFrom1900;
    if (m_month->isEnabled()) {
        *faulty = m_month;
        if (m_month->text().isEmpty())
            return Str::EnterMonth;
        d.month = m_month->text().toInt();
        if (d.month < 1 || d.month > 12)
            return Str::WrongMonth;
    }
    if (m_day->isEnabled()) {
        *faulty = m_day;
        if (m_day->text().isEmpty())
            return Str::EnterDay;
        d.day = m_day->text().toInt();
        // Needs the year and month parsed above, as the limit depends on both: 29 is refused for
        // February 2023 and accepted for February 2024.
        if (d.day < 1 || d.day > DiaryDate::DaysInMonth(d.year, d.month))
            return Str::WrongDay;
    }
    // Written once each enabled part has passed, so bad input leaves the old date in place. A date
    // that m_target refuses afterwards is already stored here, so Date() counts only after the
    // dialog was accepted.
    m_date = d;
    return 0;
}

void CDateChangeDlg::accept()
{
    QLineEdit* faulty = nullptr;
    if (const int message = Validate(&faulty)) {
        if (m_message)
            m_message(message);
        faulty->setFocus();
        faulty->selectAll();
        return;
    }
    if (m_target && !m_target(m_date))
        return;
    QDialog::accept();
}
