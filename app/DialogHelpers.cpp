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
    return AddAcceptCancelRow(dialog, layout, QStringLiteral("OK"), QStringLiteral("okButton"));
}

QPushButton* AddAcceptCancelRow(QDialog* dialog, QBoxLayout* layout, const QString& text,
                                const QString& objectName, QHBoxLayout* row)
{
    if (!row)
        row = new QHBoxLayout;
    row->addStretch();
    QPushButton* accept = NamedButton(text, objectName, dialog);
    QPushButton* cancel =
        NamedButton(MarluneString(Str::CancelButton), QStringLiteral("cancelButton"), dialog);
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return accept;
}
