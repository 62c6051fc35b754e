/*
 * Asks for an existing passphrase, has a new one typed twice, and shows a recovery code that can
 * be copied or printed. The two input dialogs only hold text, which is read through Passphrase().
 * CNewPassphraseDlg tests its fields before accepting, while CPassphraseDlg accepts whatever was
 * typed. CRecoveryKeyDlg gets its code from the caller and keeps a copy for the clipboard and the
 * printer.
 */
#include "app/CSealDialogs.h"

#include "app/DialogHelpers.h"
#include "app/UserPrompts.h"
#include "platform/InputMode.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace
{
// The parent owns the edit, so the dialogs keep plain pointers to it.
QLineEdit* PassphraseEdit(const QString& objectName, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // Typed without an input method, hidden, as every password field of the program; any length.
    SetLatinOnlyInput(edit, LatinInput::Password);
    edit->setMinimumWidth(260);
    return edit;
}
} // namespace

CPassphraseDlg::CPassphraseDlg(const QString& question, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("passphraseDialog"));
    setWindowTitle(MarluneString(Str::PassphraseTitle));
    m_edit = PassphraseEdit(QStringLiteral("passphraseEdit"), this);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(question, this);
    text->setObjectName(QStringLiteral("passphraseQuestion"));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(MarluneString(Str::CliPassphrasePrompt), this));
    row->addWidget(m_edit);
    layout->addLayout(row);
    // Accepts at once, even with an empty field; nothing is compared here.
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &QDialog::accept);
    m_edit->setFocus();
}

QString CPassphraseDlg::Passphrase() const
{
    return m_edit->text();
}

CNewPassphraseDlg::CNewPassphraseDlg(IUserPrompts& prompts, Purpose purpose, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("newPassphraseDialog"));
    setWindowTitle(MarluneString(Str::NewPassphraseTitle));
    m_first = PassphraseEdit(QStringLiteral("newPassphraseEdit"), this);
    m_second = PassphraseEdit(QStringLiteral("newPassphraseAgainEdit"), this);
    auto* layout = new QVBoxLayout(this);
    // The purpose only picks the warning text; the fields and checks are the same for sealing and
    // for changing.
    auto* warning = new QLabel(
        MarluneString(purpose == Purpose::Seal ? Str::SealWarning : Str::ChangePassphraseWarning), this);
    warning->setObjectName(QStringLiteral("sealWarning"));
    warning->setWordWrap(true);
    layout->addWidget(warning);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(MarluneString(Str::CliNewPassphrasePrompt), this), 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(new QLabel(MarluneString(Str::CliNewPassphraseAgain), this), 1, 0);
    grid->addWidget(m_second, 1, 1);
    layout->addLayout(grid);
    connect(AddOkCancelRow(this, layout), &QPushButton::clicked, this, &CNewPassphraseDlg::OnOk);
    m_first->setFocus();
}

void CNewPassphraseDlg::OnOk()
{
    // Emptiness is tested first, because two empty fields would pass the comparison below.
    if (m_first->text().isEmpty()) {
        m_prompts.Message(Str::PassphraseEmpty, MsgIcon::Warning);
        m_first->setFocus();
        return;
    }
    // An exact comparison, so case and spaces count: "Key 1" and "key 1" differ.
    if (m_first->text() != m_second->text()) {
        m_prompts.Message(Str::PassphrasesDiffer, MsgIcon::Warning);
        // Only the repeat is cleared; the first entry stays, so it need not be typed again.
        m_second->clear();
        m_second->setFocus();
        return;
    }
    accept();
}

QString CNewPassphraseDlg::Passphrase() const
{
    // The two fields are equal once OnOk has accepted, so the first stands for both.
    return m_first->text();
}

CRecoveryKeyDlg::CRecoveryKeyDlg(const QString& code, QWidget* parent) : QDialog(parent), m_code(code)
{
    setObjectName(QStringLiteral("recoveryKeyDialog"));
    setWindowTitle(MarluneString(Str::RecoveryKeyTitle));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(MarluneString(Str::RecoveryKeyText), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* shown = new QLineEdit(code, this);
    shown->setObjectName(QStringLiteral("recoveryKeyEdit"));
    shown->setReadOnly(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(font().pointSize() + 3);
    shown->setFont(mono);
    // Measured in the larger font, so that the whole code fits without scrolling; the 24 leaves
    // space for the frame and margins.
    shown->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(code) + 24);
    layout->addWidget(shown);
    auto* row = new QHBoxLayout;
    QPushButton* copy = NamedButton(MarluneString(Str::CopyButton), QStringLiteral("copyButton"), this);
    QPushButton* print = NamedButton(MarluneString(Str::PrintButton), QStringLiteral("printButton"), this);
    QPushButton* close = NamedButton(QStringLiteral("OK"), QStringLiteral("okButton"), this);
    close->setDefault(true);
    row->addWidget(copy);
    row->addWidget(print);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_code); });
    connect(print, &QPushButton::clicked, this, &CRecoveryKeyDlg::Print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CRecoveryKeyDlg::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Cancelling returns before a painter is opened on the printer, so no print job starts.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Declared after the printer, so it is destroyed first and ends the job while the printer
    // still exists.
    QPainter painter(&printer);
    QFont heading = painter.font();
    heading.setPointSize(14);
    painter.setFont(heading);
    // Taken in the heading font and used for both offsets, which are baselines: a height of 20
    // puts the heading at 40 and the code at 100, whatever the size of the second font.
    const int line = painter.fontMetrics().height();
    painter.drawText(0, line * 2, MarluneString(Str::RecoveryKeyPrintHeading));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(16);
    painter.setFont(mono);
    painter.drawText(0, line * 5, m_code);
}
