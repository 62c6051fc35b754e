/*
 * Puts the program's questions to the user as modal Qt dialogs, each call returning only when its
 * dialog is closed. Message boxes take their texts from the string table and compare the clicked
 * button by pointer, since their buttons are added by hand. Dialogs created here go above the set
 * parent, or above the active window when there is none.
 */
#include "app/UserPrompts.h"

#include "app/JapaneseUi.h"
#include "res/MarluneStrings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace
{
// Warning leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
QMessageBox::Icon IconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Warning:
        break;
    }
    return QMessageBox::Warning;
}

// The active window can be null as well; the dialog then has no parent.
QWidget* ParentOr(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}
} // namespace

void CMessageBoxPrompts::Message(int stringId, MsgIcon icon, const QStringList& args)
{
    Text(FormatMessage(stringId, args), icon);
}

void CMessageBoxPrompts::Text(const QString& text, MsgIcon icon)
{
    QMessageBox box(IconOf(icon), MarluneString(Str::MainTitle), text, QMessageBox::Ok, ParentOr(m_parent));
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

Answer CMessageBoxPrompts::Ask(int stringId, MsgIcon icon, bool withCancel, bool defaultNo,
                               const QStringList& args)
{
    QMessageBox box(IconOf(icon), MarluneString(Str::MainTitle), FormatMessage(stringId, args),
                    QMessageBox::NoButton, ParentOr(m_parent));
    box.setObjectName(QStringLiteral("questionBox"));
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    QPushButton* cancel =
        withCancel ? box.addButton(MarluneString(Str::CancelButton), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(defaultNo ? no : yes);
    // Esc or closing the box counts as Cancel where there is such a button and as No otherwise, so
    // it is never taken for a Yes.
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    // The null test matters: without a Cancel button, a null clicked button would otherwise
    // compare equal and be answered as Cancel.
    if (cancel && box.clickedButton() == cancel)
        return Answer::Cancel;
    return Answer::No;
}

bool CMessageBoxPrompts::Confirm(int stringId, MsgIcon icon, const QStringList& args)
{
    QMessageBox box(IconOf(icon), MarluneString(Str::MainTitle), FormatMessage(stringId, args),
                    QMessageBox::NoButton, ParentOr(m_parent));
    box.setObjectName(QStringLiteral("questionBox"));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(MarluneString(Str::CancelButton), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

int CMessageBoxPrompts::Run(QDialog& dialog)
{
    return dialog.exec();
}

QString CMessageBoxPrompts::ChooseFolder(const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(ParentOr(m_parent), caption, start);
}

bool CMessageBoxPrompts::ChooseFont(QFont& font)
{
    QFontDialog dialog(font, ParentOr(m_parent));
    // Naming ScalableFonts without NonScalableFonts keeps bitmap fonts out of the list;
    // proportional and fixed-width ones both stay.
    dialog.setOptions(QFontDialog::ScalableFonts | QFontDialog::ProportionalFonts |
                      QFontDialog::MonospacedFonts);
    MakeFontPickerJapanese(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only on acceptance, so a cancelled dialog leaves the caller's font as it was.
    font = dialog.selectedFont();
    return true;
}

bool CMessageBoxPrompts::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
