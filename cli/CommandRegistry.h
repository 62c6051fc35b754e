// The table of marlune-cli commands. Each command file registers its commands at start-up, so a
// new group of commands is one new file in the CMake list and nothing else. Registering stores two
// pointers and a name: the usage texts are made into strings only when they are printed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class CCliContext;

using CliRun = int (*)(CCliContext&, QStringList args); // returns the exit code

struct CliCommand {
    const char* usage = ""; // "put DATE [--title T] ...", UTF-8
    CliRun run = nullptr;   // null until the drawing part provides it (see drawing below)
    bool drawing = false;   // run by the drawing part, which is loaded for it
};

std::map<QString, CliCommand>& CliCommands();

struct RegisterCommand {
    RegisterCommand(const char* name, const char* usage, CliRun run)
    {
        CliCommands()[QString::fromLatin1(name)] = CliCommand{usage, run, false};
    }
};

// A command of the drawing part: listed with its usage from the start, run once the part is loaded
// and has provided it (ProvideDrawingCommand in the part's own registration).
struct RegisterDrawingCommand {
    RegisterDrawingCommand(const char* name, const char* usage)
    {
        CliCommands()[QString::fromLatin1(name)] = CliCommand{usage, nullptr, true};
    }
};

struct ProvideDrawingCommand {
    ProvideDrawingCommand(const char* name, CliRun run)
    {
        CliCommands()[QString::fromLatin1(name)].run = run;
    }
};
