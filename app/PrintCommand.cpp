/*
 * Sends a document to the default printer, after ruling out a missing printer and an empty body in
 * that order.
 */
#include "app/PrintCommand.h"

#include "app/UserPrompts.h"
#include "print/BodyPrinter.h"
#include "res/MarluneStrings.h"

#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

void PrintOnDefaultPrinter(const QTextDocument& body, IUserPrompts& prompts, QWidget* parent)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // This check comes first, so the user hears of a missing printer even when the body is empty.
    if (info.isNull()) {
        QMessageBox box(QMessageBox::Information, MarluneString(Str::NoPrinterCaption),
                        MarluneString(Str::NoPrinter), QMessageBox::Ok, parent);
        // The object name lets other code find this box among the dialogs.
        box.setObjectName(QStringLiteral("noPrinterMessage"));
        prompts.Run(box);
        return;
    }
    if (body.isEmpty())
        return;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("No Title"));
    // Errors of the spooler during the job are not reported, as with any printing program.
    print::PrintBody(body, printer);
}
