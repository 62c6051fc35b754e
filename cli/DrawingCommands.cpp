// The commands of the drawing part as the executable lists them: their usage is known without
// loading the part, which provides their code (PrintDrawing.cpp, BookDrawing.cpp) when it loads.
#include "cli/CommandRegistry.h"

namespace
{
const RegisterDrawingCommand kPrint("print", "print DATE --pdf FILE");
const RegisterDrawingCommand
    kBook("book", "book --from DATE --to DATE (--pdf FILE | --html DIR) [--pictures none|thumbs|full] "
                  "[--page a4|a5|b5] [--title TEXT] [--no-notes]");
} // namespace
