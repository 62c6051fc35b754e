/*
 * Asks for a date in three number fields and closes with OK only when CheckDateInput takes it. The
 * fields start from a preset, where 0 is shown as an empty field. A refused input gives a message
 * and leaves the dialog open on the field to correct.
 */
#include "app/CSpecifyDateDlg.h"

#include "app/DateInput.h"
#include "app/DialogHelpers.h"
#include "app/UserPrompts.h"
#include "platform/InputMode.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
// A value of 0 becomes empty text: a preset of 2024, 5, 0 shows "2024", "5" and nothing.
QLineEdit* NumberEdit(const QString& name, int digits, int value, QWidget* parent)
{
    auto* edit = new QLineEdit(value ? QString::number(value) : QString(), parent);
    edit->setObjectName(name);
    edit->setMaxLength(digits);
    // The pattern also matches empty text, so a field can be cleared. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 3));
    SetLatinOnlyInput(edit, LatinInput::Digits);
    return edit;
}
} // namespace

CSpecifyDateDlg::CSpecifyDateDlg(IUserPrompts& prompts, const DiaryDate& preset, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_date(preset)
{
    setObjectName(QStringLiteral("specifyDateDialog"));
    setWindowTitle(QStringLiteral("日付を指定して開く"));
    m_year = NumberEdit(QStringLiteral("yearEdit"), 4, preset.year, this);
    m_month = NumberEdit(QStringLiteral("monthEdit"), 2, preset.month, this);
    m_day = NumberEdit(QStringLiteral("dayEdit"), 2, preset.day, this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_year);
    row->addWidget(new QLabel(QStringLiteral("年"), this));
    row->addWidget(m_month);
    row->addWidget(new QLabel(QStringLiteral("月"), this));
    row->addWidget(m_day);
    row->addWidget(new QLabel(QStringLiteral("日"), this));
    layout->addLayout(row);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CSpecifyDateDlg::OnOk);
}

// A messageId of 0 means the input was accepted. m_date is written only then, so Date() still
// gives the preset after a refusal or Cancel.
void CSpecifyDateDlg::OnOk()
{
    const DateInputResult r = CheckDateInput(m_year->text(), m_month->text(), m_day->text());
    if (r.messageId) {
        m_prompts.Message(r.messageId, MsgIcon::Warning);
        // A field that is neither Year nor Month falls through to the day edit.
        QLineEdit* edit = r.field == DateInputResult::Year    ? m_year
                          : r.field == DateInputResult::Month ? m_month
                                                              : m_day;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    m_date = r.date;
    accept();
}
