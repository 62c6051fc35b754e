/*
 * Shows two check boxes and a button, filled from the values the caller passes in, and applies
 * neither box itself. The caller reads both boxes back after OK. The button is different: its
 * callback runs while the dialog is still open, so Cancel does not undo it.
 */
#include "app/CSecurityDlg.h"

#include "app/DialogHelpers.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

CSecurityDlg::CSecurityDlg(bool skipEnter, bool sealed, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("securityDialog"));
    setWindowTitle(QStringLiteral("セキュリティの設定"));
    m_skipEnter = new QCheckBox(QStringLiteral("パスワードが6文字以上ならEnterを省略"), this);
    m_skipEnter->setObjectName(QStringLiteral("skipEnterCheck"));
    m_skipEnter->setChecked(skipEnter);
    m_sealed = new QCheckBox(MarluneString(Str::SealCheck), this);
    m_sealed->setObjectName(QStringLiteral("sealCheck"));
    m_sealed->setChecked(sealed);
    m_changePassphrase = NamedButton(MarluneString(Str::ChangePassphraseButton),
                                     QStringLiteral("changePassphraseButton"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter could press this button
    // instead of OK.
    m_changePassphrase->setAutoDefault(false);
    // Follows the state passed in, not the check box, so ticking the box here does not enable the
    // button.
    m_changePassphrase->setEnabled(sealed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_skipEnter);
    layout->addWidget(m_sealed);
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(m_changePassphrase);
    row->addStretch();
    layout->addLayout(row);
    // m_change is looked up at the click, so it may be set after construction; while it is empty a
    // click does nothing.
    connect(m_changePassphrase, &QPushButton::clicked, this, [this] {
        if (m_change)
            m_change();
    });
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &QDialog::accept);
}

bool CSecurityDlg::SkipEnter() const
{
    return m_skipEnter->isChecked();
}

bool CSecurityDlg::Sealed() const
{
    return m_sealed->isChecked();
}
