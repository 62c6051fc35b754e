/*
 * Shows the program's name and version above an OK button, while the icon stays outside the layout
 * and is painted straight onto the dialog, in the margin the constructor leaves free at the left.
 */
#include "app/CAboutDlg.h"

#include "app/DialogHelpers.h"
#include "app/Dpi.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(this);
    // Room at the left for the icon, which paintEvent draws.
    layout->setContentsMargins(ScaleByDpi(10) + ScaleByDpi(48) + ScaleByDpi(16), ScaleByDpi(15),
                               ScaleByDpi(16), ScaleByDpi(10));
    auto* name = new QLabel(QStringLiteral("マルーン 4.7.0"), this);
    name->setObjectName(QStringLiteral("versionLabel"));
    layout->addWidget(name);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = NamedButton(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The icon's top at 15, its height of 48 and 50 below it make 113 before scaling, so the icon
    // is not cut off however little height the layout needs.
    setMinimumHeight(ScaleByDpi(15) + ScaleByDpi(48) + ScaleByDpi(50));
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    const int size = ScaleByDpi(48);
    QIcon(QStringLiteral(":/icons/marlune.svg")).paint(&painter, ScaleByDpi(10), ScaleByDpi(15), size, size);
}
