#include "app/CSecurityDlg.h"

#include "app/DialogHelpers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>

CSecurityDlg::CSecurityDlg(bool skipEnter, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("securityDialog"));
    setWindowTitle(QStringLiteral("セキュリティの設定"));
    m_skipEnter = new QCheckBox(QStringLiteral("パスワードが6文字以上ならEnterを省略"), this);
    m_skipEnter->setObjectName(QStringLiteral("skipEnterCheck"));
    m_skipEnter->setChecked(skipEnter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_skipEnter);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &QDialog::accept);
}

bool CSecurityDlg::SkipEnter() const
{
    return m_skipEnter->isChecked();
}
