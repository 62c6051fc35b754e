// The print command: an entry's body on the system's default printer, without a print dialog.
#pragma once

class IUserPrompts;
class QTextDocument;
class QWidget;

// Prints `body` (nothing for an empty body); without a default printer the user is told so.
void PrintOnDefaultPrinter(const QTextDocument& body, IUserPrompts& prompts, QWidget* parent);
