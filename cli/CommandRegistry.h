// The table of marlune-cli commands. Each command file registers its commands at start-up, so a
// new group of commands is one new file in the CMake list and nothing else.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class CCliContext;

struct CliCommand {
    QString usage;                                          // "put DATE [--title T] ..."
    std::function<int(CCliContext&, QStringList args)> run; // returns the exit code
};

std::map<QString, CliCommand>& CliCommands();

struct RegisterCommand {
    RegisterCommand(const char* name, const char* usage, std::function<int(CCliContext&, QStringList)> run)
    {
        CliCommands()[QString::fromLatin1(name)] = CliCommand{QString::fromUtf8(usage), std::move(run)};
    }
};
