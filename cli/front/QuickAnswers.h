// `get` and `list` answered by the front itself, without loading QtCore, when the data file's index
// cache stands for the file: QtCore's own start costs more than the whole of such a command.
//
// Only the plain case is answered here: a normal data file (not sealed, no password), the index
// cache whole and matching the file (the same checks the store makes, through the same code), the
// default file key, texts and bodies that read cleanly. Anything else, and every question this code
// does not ask, is left to the body, which answers as always: this code never prints an error or a
// partial answer. What it prints is byte for byte what the body prints for the same command.
#pragma once

namespace quick
{
// The exit code of the command when it was answered here (its output written), or -1 when the body
// is to run it. MARLUNE_CLI_QUICK=0 in the environment leaves every command to the body.
int Answer(int argc, char** argv);
} // namespace quick
