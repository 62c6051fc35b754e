/*
 * Lets the user edit a fixed number of short texts in a two-column grid. They are filled from the
 * caller's list and read back as a list of the same fixed length.
 */
#include "app/CWeatherDlg.h"

#include "app/DialogHelpers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CWeatherDlg::CWeatherDlg(const QStringList& choices, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("weatherDialog"));
    setWindowTitle(QStringLiteral("天気の設定"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Ten rows, filled downwards. Index 13 is labelled 14 and goes to row 3, with its number in
    // grid column 2 and its edit in column 3.
    constexpr int kRows = kChoices / 2;
    for (int i = 0; i < kChoices; ++i) {
        // value() gives empty text past the end, so a short list leaves the remaining edits blank.
        // Entries beyond kChoices are not shown, and longer texts are cut.
        auto* edit = new QLineEdit(choices.value(i).left(kMaxLength), this);
        edit->setObjectName(QStringLiteral("weatherEdit%1").arg(i + 1));
        edit->setMaxLength(kMaxLength);
        auto* number = new QLabel(QString::number(i + 1), this);
        number->setBuddy(edit);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int column = (i / kRows) * 2;
        grid->addWidget(number, i % kRows, column);
        grid->addWidget(edit, i % kRows, column + 1);
        m_edits[size_t(i)] = edit;
    }
    layout->addLayout(grid);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &QDialog::accept);
}

QStringList CWeatherDlg::Choices() const
{
    QStringList out;
    for (const QLineEdit* edit : m_edits)
        out.append(edit->text());
    return out;
}
