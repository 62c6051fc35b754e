// Conversions to and from Microsoft's code page 932 (Windows-31J), the ANSI code page of the
// Japanese Windows that wrote passwords and compact titles. Unmappable characters become the code
// page's default character '?', except the few characters Windows itself converts to the code
// page's look-alikes (〜 to ～, − to －, ...).
#pragma once

#include <QByteArray>
#include <QString>

QByteArray ToCp932(const QString& text);
// The two bytes Windows gives `c` though the code page decodes them as another character, or null.
const char* WindowsForm(char16_t c);
// Decodes up to the first NUL (or the whole array when it has none).
QString FromCp932(const QByteArray& bytes);
