/*
 * Builds a small message dialog whose whole behaviour is set up in the constructor. A text and a
 * button for the donation page come first, then a bottom row that depends on atStartup: two
 * answers at start-up, a single OK otherwise. Those bottom buttons end the dialog through done(),
 * so the caller learns the answer from the result code, as a Choice value. Esc or the window's
 * close button gives QDialog's own Rejected (0), which equals none of the choices.
 */
#include "app/CDonationMsgDlg.h"

#include "app/DialogHelpers.h"
#include "app/HelpPages.h"
#include "app/UserPrompts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

CDonationMsgDlg::CDonationMsgDlg(IUserPrompts& prompts, bool atStartup, QWidget* parent) : QDialog(parent)
{
    setObjectName(atStartup ? QStringLiteral("donationMessageDialog") : QStringLiteral("donationDialog"));
    setWindowTitle(QStringLiteral("寄付について"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("マルーンはフリーソフトです。\n"
                                           "開発を続けるため、寄付によるご支援をお願いしています。"),
                            this);
    layout->addWidget(text);
    QPushButton* open =
        NamedButton(QStringLiteral("寄付のページを開く"), QStringLiteral("openDonationButton"), this);
    // Enter closes the dialog: the web page opens only on a deliberate click or Space.
    open->setAutoDefault(false);
    layout->addWidget(open);
    // The page button does not call done(), so the dialog stays open. The lambda holds prompts by
    // reference, so that object must outlive the dialog.
    connect(open, &QPushButton::clicked, this, [&prompts] { OpenMakerPage(prompts, MakerPage::Donation); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (atStartup) {
        QPushButton* later = NamedButton(QStringLiteral("後で表示する"), QStringLiteral("laterButton"), this);
        QPushButton* never = NamedButton(QStringLiteral("以後、このメッセージを表示しない"),
                                         QStringLiteral("neverButton"), this);
        later->setDefault(true);
        row->addWidget(later);
        row->addWidget(never);
        connect(later, &QPushButton::clicked, this, [this] { done(Later); });
        connect(never, &QPushButton::clicked, this, [this] { done(Never); });
    } else {
        QPushButton* ok = NamedButton(QStringLiteral("OK"), QStringLiteral("okButton"), this);
        ok->setDefault(true);
        row->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] { done(Close); });
    }
    layout->addLayout(row);
}
