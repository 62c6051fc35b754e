/*
 * Checks a password change without storing it; NewPassword gives the text to the caller. OnOk
 * tests the current password first, then the confirmation, then whether the new one can be stored,
 * and last asks about removal. A step that fails returns with the dialog still open.
 */
#include "app/CPwChangeDlg.h"

#include "app/CPasswordTextBox.h"
#include "app/DialogHelpers.h"
#include "app/PasswordCheck.h"
#include "app/UserPrompts.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"

#include <QFormLayout>
#include <QPushButton>

CPwChangeDlg::CPwChangeDlg(IUserPrompts& prompts, const QString& currentPassword, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_current(currentPassword)
{
    setObjectName(QStringLiteral("passwordChangeDialog"));
    setWindowTitle(QStringLiteral("パスワードの変更"));
    // The three fields are built alike, so the ten character limit of CPasswordTextBox holds for
    // each.
    auto make = [this](const char* name) {
        auto* edit = new CPasswordTextBox(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_currentEdit = make("currentPasswordEdit");
    m_newEdit = make("newPasswordEdit");
    m_confirmEdit = make("confirmPasswordEdit");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("現在のパスワード"), m_currentEdit);
    form->addRow(QStringLiteral("新パスワード"), m_newEdit);
    form->addRow(QStringLiteral("新パスワードの確認"), m_confirmEdit);
    layout->addLayout(form);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CPwChangeDlg::OnOk);
}

QString CPwChangeDlg::NewPassword() const
{
    return m_newEdit->text();
}

void CPwChangeDlg::OnOk()
{
    if (!PasswordsEqual(m_currentEdit->text(), m_current)) {
        m_prompts.Message(Str::WrongCurrentPassword, MsgIcon::Warning);
        m_currentEdit->setFocus();
        return;
    }
    if (!PasswordsEqual(m_newEdit->text(), m_confirmEdit->text())) {
        m_prompts.Message(Str::PasswordsDiffer, MsgIcon::Warning);
        // The mistake may be in either field, so the focus goes back to the first of the pair;
        // both texts are kept.
        m_newEdit->setFocus();
        return;
    }
    // The header would keep a cut or altered password that nobody could type again.
    if (!CDiaryStore::PasswordFits(m_newEdit->text())) {
        m_prompts.Message(Str::PasswordNotStorable, MsgIcon::Warning);
        m_newEdit->setFocus();
        return;
    }
    // Asked only when an existing password would be dropped: going from empty to empty passes
    // without a question. An answer other than Yes keeps the dialog open.
    if (m_newEdit->text().isEmpty() && !m_current.isEmpty() &&
        m_prompts.Ask(Str::AskRemovePassword, MsgIcon::Warning, false, true) != Answer::Yes)
        return;
    accept();
}
