// marlune-cli: the diary's data file from the command line, over the same store as the program.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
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

// Only printing lays out text and needs fonts; every other command starts without a GUI.
bool CommandDrawsText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data-dir") || !std::strcmp(argv[i], "--password-file")) {
            ++i;
            continue;
        }
        if (argv[i][0] == '-')
            continue;
        return !std::strcmp(argv[i], "print");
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
        // Asked for, the usage is the whole answer, wherever --help stands.
        if (args.contains(QStringLiteral("--help")) ||
            (!args.isEmpty() && args.first() == QStringLiteral("help"))) {
            PrintUsage(stdout);
            return 0;
        }
        if (args.isEmpty()) {
            PrintUsage(stderr);
            return 2;
        }
        const auto it = CliCommands().find(args.takeFirst());
        if (it == CliCommands().end())
            throw CliError{Str::CliUnknownCommand, {}, 2};
        const int code = it->second.run(context, args);
        context.CloseStore();
        std::fflush(stdout);
        return code;
    } catch (const CliError& error) {
        context.CloseStore();
        context.ui.ShowMessage(error.stringId, MsgIcon::Warning, error.args);
        if (error.exitCode == 2 && error.stringId != Str::CliBadDate)
            PrintUsage(stderr);
        return error.exitCode;
    }
}
