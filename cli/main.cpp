// marlune-cli: the diary's data file from the command line, over the same store as the program.
// This is its body, loaded by the front program (front/CliFront.cpp).
#include "cli/CliContext.h"
#include "cli/CliEntry.h"
#include "cli/CommandRegistry.h"
#include "cli/DrawingPart.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "store/PictureCodec.h"

#include <QCoreApplication>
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
        std::fprintf(out, "  %s\n", command.usage);
}

// Only printing, books and reading rich text (a rich put, for its plain body) lay out text and need
// fonts: those start with the drawing part loaded and a QGuiApplication. Every other command starts
// with QtCore alone (asked for its usage, a drawing command too).
bool CommandDrawsText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") ||
            !std::strcmp(argv[i], "--version"))
            return false;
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
    const DrawingPart* part = TryDrawing(); // says why when it cannot be had
    return part ? part->makeApplication(argc, argv) : nullptr;
}

// The store asks for its picture codec only when it meets a picture (turning one, making the
// thumbnails of an older file's pictures): the drawing part is loaded then.
const PictureCodec* LoadPictureCodec()
{
    const DrawingPart* part = TryDrawing();
    return part ? part->codec : nullptr;
}
} // namespace

int MarluneCliMain(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    if (!app)
        return 1;
    SetPictureCodecLoader(LoadPictureCodec);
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
                std::printf("%s\n", named->second.usage);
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
        if (it->second.drawing)
            Drawing(); // loaded now, it provides the command's code
        if (!it->second.run)
            throw CliError{Str::CliDrawingPartMissing, {name}};
        int code = it->second.run(context, args);
        context.CloseStore();
        std::fflush(stdout);
        // A picture met without the drawing part has been said; the command did not do all it should.
        if (code == 0 && DrawingPartMissing())
            code = 1;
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
                std::fprintf(stderr, "%s\n", it->second.usage);
        }
        return error.exitCode;
    }
}
