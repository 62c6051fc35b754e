// Conversions to and from Microsoft's code page 932 (Windows-31J), the ANSI code page of the
// Japanese Windows that wrote passwords and compact titles. Unmappable characters become the code
// page's default character '?'; there is no best-fit mapping.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray ToCp932(const QString& text);
// Decodes up to the first NUL (or the whole array when it has none).
QString FromCp932(const QByteArray& bytes);
