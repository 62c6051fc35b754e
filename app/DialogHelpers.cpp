#include "app/DialogHelpers.h"

#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QPushButton* NamedButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    return button;
}

QPushButton* AddOkCancelRow(QDialog* dialog, QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = NamedButton(QStringLiteral("OK"), QStringLiteral("okButton"), dialog);
    QPushButton* cancel =
        NamedButton(MarluneString(Str::CancelButton), QStringLiteral("cancelButton"), dialog);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}
