// The string table itself, without Qt: for the small programs that start before any Qt library is
// loaded. Everything else reads it through MarluneStrings.h.
#pragma once

// The UTF-8 text of string `id`, or nullptr when the table has no such string.
const char* MarluneStringText(int id);
