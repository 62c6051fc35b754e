// marlune-cli as started: a front that loads no Qt library. Asked only for its usage, it prints the
// text the build wrote beside the body; `get` and `list` on a diary whose index cache stands for it
// it answers itself (QuickAnswers.h); everything else is the body's, a library in lib/marlune/
// beside this program's folder (build/cli/ and build/lib/marlune/, or bin/ and lib/marlune/), loaded
// and called with these same arguments. QtCore's own start costs more than a whole run of most
// small tools, and nobody asking for the usage should wait for it.
#include "cli/CliEntry.h"
#include "cli/front/QuickAnswers.h"
#include "res/MarluneStringTable.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace
{
// Must match the string table's number for this message.
constexpr int kCoreMissing = 58531;

// The folder of the body and the usage text, from this program's own path.
std::string PartsFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    std::string folder(path, size_t(n));
    folder.erase(folder.find_last_of('/') + 1);
    return folder + "../lib/marlune/";
}

bool PrintFile(const std::string& path)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    char buffer[8192];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = std::fwrite(buffer, 1, n, stdout) == n && ok;
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    return ok && std::fflush(stdout) == 0;
}

// The table's message, naming the body and why it could not be loaded.
std::string CoreMissing(const std::string& path, const char* why)
{
    const char* text = MarluneStringText(kCoreMissing);
    std::string message = text ? text : "marlune-cli: %s";
    if (const size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, why ? std::string(why) : path);
    return message;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = PartsFolder();
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) &&
        PrintFile(folder + "marlune-cli-help.txt"))
        return 0;
    if (const int answered = quick::Answer(argc, argv); answered >= 0)
        return answered;
    const std::string core = folder + "marlune-cli-core.so";
    // Global: the drawing part, loaded later by the body, shares the body's store and command table.
    // Lazy: a command binds only the functions it calls (the body and this front are built together).
    void* body = ::dlopen(core.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    const auto entry =
        body ? reinterpret_cast<int (*)(int, char**)>(::dlsym(body, MARLUNE_CLI_ENTRY)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%s\n", CoreMissing(core, ::dlerror()).c_str());
        return 1;
    }
    return entry(argc, argv);
}
