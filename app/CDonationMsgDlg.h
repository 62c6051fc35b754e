// The occasional request for a donation shown at start-up, and the same page reached from the
// help menu ("寄付について").
#pragma once

#include <QDialog>

class IUserPrompts;

class CDonationMsgDlg : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Later = 1211, Never = 1212, Close = 1 };
    // `atStartup`: the request with "後で表示する" and "以後、このメッセージを表示しない";
    // otherwise the plain page of the help menu with one close button.
    CDonationMsgDlg(IUserPrompts& prompts, bool atStartup, QWidget* parent = nullptr);
};
