// Loading the drawing part on first need, from lib/marlune/ beside the executable's folder.
#include "cli/CliContext.h"
#include "cli/DrawingPart.h"
#include "res/MarluneStrings.h"

#include <QFileInfo>
#include <QLibrary>

#include <unistd.h>
#include <utility>

namespace
{
bool g_failed = false; // a load was tried and failed

struct Loaded {
    const DrawingPart* part = nullptr;
    QString error; // why it could not be loaded; empty when it was
};

// The executable's own path from the kernel: the part is found before any application exists.
QString ExecutableFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return QString();
    return QFileInfo(QFile::decodeName(QByteArray(path, int(n)))).absolutePath();
}

const Loaded& Load()
{
    static const Loaded loaded = [] {
        Loaded out;
        // Relative to the executable, in the build tree (build/cli/ and build/lib/marlune/) and
        // installed (bin/ and lib/marlune/) alike; never from the library search path.
        QLibrary library(ExecutableFolder() + QStringLiteral("/../lib/marlune/marlune-cli-gui.so"));
        // Every symbol resolved now: a part that does not fit this executable fails here, with a
        // message, rather than in the middle of a command.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        using Entry = const DrawingPart* (*)();
        const auto entry = reinterpret_cast<Entry>(library.resolve(MARLUNE_DRAWING_PART_ENTRY));
        out.part = entry ? entry() : nullptr;
        if (!out.part) {
            out.error = library.errorString();
            g_failed = true;
        }
        // The part stays loaded until the process ends: its objects live as long as the store.
        return out;
    }();
    return loaded;
}
} // namespace

const DrawingPart& Drawing()
{
    const Loaded& loaded = Load();
    if (!loaded.part)
        throw CliError{Str::CliDrawingPartMissing, {loaded.error}};
    return *loaded.part;
}

const DrawingPart* TryDrawing()
{
    static bool told = false;
    const Loaded& loaded = Load();
    if (!loaded.part && !std::exchange(told, true)) {
        CCliUi ui;
        ui.ShowMessage(Str::CliDrawingPartMissing, MsgIcon::Warning, {loaded.error});
    }
    return loaded.part;
}

bool DrawingPartMissing()
{
    return g_failed;
}
