/*
 * Collects a password and hands it back through Result: OnOk stores the text and accepts without
 * comparing it. After SetStartup, OnCharacterTyped can call OnOk by itself when the text matches
 * m_expected, and OnDataSettings can replace m_expected or end the prompt for a file that has no
 * password.
 */
#include "app/CPasswordDlg.h"

#include "app/CPasswordTextBox.h"
#include "app/DialogHelpers.h"
#include "app/PasswordCheck.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace
{
constexpr int kSkipEnterMinLength = 6;
}

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(QStringLiteral("パスワード入力"));
    m_edit = new CPasswordTextBox(this);
    m_edit->setObjectName(QStringLiteral("passwordEdit"));
    m_dataSettings =
        NamedButton(QStringLiteral("日記データの設定"), QStringLiteral("dataSettingsButton"), this);
    // Otherwise Enter could press this button instead of OK.
    m_dataSettings->setAutoDefault(false);
    m_dataSettings->hide();

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("パスワード"), this));
    row->addWidget(m_edit);
    layout->addLayout(row);
    QPushButton* ok = AddOkCancelRow(this, layout);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_dataSettings);
    lower->addStretch();
    layout->addLayout(lower);

    connect(ok, &QPushButton::clicked, this, &CPasswordDlg::OnOk);
    connect(m_edit, &CPasswordTextBox::characterTyped, this, &CPasswordDlg::OnCharacterTyped);
    connect(m_dataSettings, &QPushButton::clicked, this, &CPasswordDlg::OnDataSettings);
    m_edit->setFocus();
}

void CPasswordDlg::SetStartup(const QString& expected, bool skipEnter, SwitchDataFile switchDataFile)
{
    m_expected = expected;
    m_skipEnter = skipEnter;
    m_switch = std::move(switchDataFile);
    m_dataSettings->setVisible(bool(m_switch));
}

void CPasswordDlg::OnOk()
{
    m_result = m_edit->text();
    accept();
}

void CPasswordDlg::OnCharacterTyped()
{
    // m_expected is unset until SetStartup, so a prompt used without it doesn't close by itself.
    // An expected password of 5 characters needs OK or Enter even with skip-Enter on.
    if (m_skipEnter && m_expected && m_expected->size() >= kSkipEnterMinLength &&
        PasswordsEqual(m_edit->text(), *m_expected))
        OnOk();
}

void CPasswordDlg::OnDataSettings()
{
    if (!m_switch)
        return;
    const std::optional<QString> password = m_switch();
    if (!password)
        return;
    if (password->isEmpty()) {
        // Result() then holds whatever was in the edit, so NoPasswordNeeded() is what tells this
        // case from a typed password.
        m_noPasswordNeeded = true;
        OnOk();
        return;
    }
    m_expected = *password;
    m_edit->setFocus();
}
