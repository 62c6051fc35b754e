// marlune-cli: the diary's data file from the command line, over the same store as the program.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

std::map<QString, CliCommand>& CliCommands()
{
    static std::map<QString, CliCommand> commands;
    return commands;
}

namespace
{
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "%s\n", MarluneString(Str::CliUsage).toUtf8().constData());
    for (const auto& [name, command] : CliCommands())
        std::fprintf(out, "  %s\n", command.usage.toUtf8().constData());
}

// Only printing, books and reading rich text (a rich put, for its plain body) lay out text and need fonts;
// every other command starts without a GUI.
bool CommandDrawsText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data-dir") || !std::strcmp(argv[i], "--password-file")) {
            ++i;
            continue;
        }
        if (argv[i][0] == '-')
            continue;
        if (!std::strcmp(argv[i], "put"))
            return std::any_of(argv + i, argv + argc,
                               [](const char* a) { return !std::strcmp(a, "--rtf-file"); });
        return !std::strcmp(argv[i], "print") || !std::strcmp(argv[i], "book");
    }
    return false;
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    if (!CommandDrawsText(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Pages are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Marlune"));
    QStringList args = QCoreApplication::arguments().mid(1);
    CCliContext context;
    try {
        const QString dir = TakeOption(args, QStringLiteral("--data-dir"));
        context.dataDir = dir.isNull() ? DefaultDataFolder() : dir;
        context.passwordFile = TakeOption(args, QStringLiteral("--password-file"));
        if (TakeFlag(args, QStringLiteral("--yes")))
            context.ui.answer = CCliUi::Answer::Yes;
        if (TakeFlag(args, QStringLiteral("--no")))
            context.ui.answer = CCliUi::Answer::No;
        if (args.contains(QStringLiteral("--version"))) {
            std::printf("marlune-cli %s\n", MARLUNE_VERSION);
            return 0;
        }
        // Asked for, the usage is the whole answer, wherever --help stands: the command's own
        // when one is named ("put --help", "help put"), else the list of all.
        const bool help = args.removeAll(QStringLiteral("--help")) + args.removeAll(QStringLiteral("-h")) > 0;
        if (help || (!args.isEmpty() && args.first() == QStringLiteral("help"))) {
            if (!help)
                args.removeFirst();
            const auto named = args.isEmpty() ? CliCommands().end() : CliCommands().find(args.first());
            if (named == CliCommands().end())
                PrintUsage(stdout);
            else
                std::printf("%s\n", named->second.usage.toUtf8().constData());
            return 0;
        }
        if (args.isEmpty()) {
            PrintUsage(stderr);
            return 2;
        }
        const QString name = args.takeFirst();
        const auto it = CliCommands().find(name);
        if (it == CliCommands().end())
            throw CliError{Str::CliUnknownCommand, {}, 2, name};
        context.command = name;
        const int code = it->second.run(context, args);
        context.CloseStore();
        std::fflush(stdout);
        return code;
    } catch (const CliError& error) {
        context.CloseStore();
        if (error.subject.isNull()) {
            context.ui.ShowMessage(error.stringId, MsgIcon::Warning, error.args);
        } else {
            context.ui.lastMessage = error.stringId;
            context.ui.ShowText(FormatMessage(error.stringId, error.args) + QStringLiteral(": ") +
                                    error.subject,
                                MsgIcon::Warning);
        }
        // A usage error shows the usage of the command that was run, or the list of all.
        if (error.exitCode == 2 && error.stringId != Str::CliBadDate) {
            const auto it = CliCommands().find(context.command);
            if (it == CliCommands().end())
                PrintUsage(stderr);
            else
                std::fprintf(stderr, "%s\n", it->second.usage.toUtf8().constData());
        }
        return error.exitCode;
    }
}
