/*
 * Wraps the Qt-free string table for Qt code, converting its UTF-8 to QString.
 */
#include "res/MarluneStrings.h"

#include "res/MarluneStringTable.h"

QString MarluneString(int id)
{
    const char* text = MarluneStringText(id);
    return text ? QString::fromUtf8(text) : QString();
}

bool HasMarluneString(int id)
{
    return MarluneStringText(id) != nullptr;
}
