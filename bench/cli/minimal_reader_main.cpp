// The minimal reader (bench/store/MinimalReader.h) as a program, the whole-process baseline of
// marlune-cli's read commands: `minimal_reader verify FILE`, `get FILE YYYY-MM-DD`, `list FILE YYYY`.
// It reads through the 64 KB pread window and prints what it found as one line.
#include "bench/store/MinimalReader.h"
#include "store/FileKey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    CMinimalReader reader(FileKey(BuiltInKeyPhrase()), CMinimalReader::Access::Pread);
    if (!reader.Open(QString::fromLocal8Bit(argv[2])))
        return 1;
    if (!std::strcmp(argv[1], "verify")) {
        std::printf("{\"records\":%zu}\n", reader.Records());
        return 0;
    }
    if (!std::strcmp(argv[1], "get") && argc == 4) {
        int y = 0, m = 0, d = 0;
        if (std::sscanf(argv[3], "%d-%d-%d", &y, &m, &d) != 3)
            return 2;
        QString title, body;
        if (!reader.Get(y, m, d, &title, &body))
            return 1;
        std::printf("%s\n%s\n", title.toUtf8().constData(), body.toUtf8().constData());
        return 0;
    }
    if (!std::strcmp(argv[1], "list") && argc == 4) {
        std::printf("{\"listed\":%zu}\n", reader.ListYear(std::atoi(argv[3])));
        return 0;
    }
    return 2;
}
