// The entry of marlune-cli's body (lib/marlune/marlune-cli-core.so), which the front program loads
// and calls with its own arguments.
#pragma once

#define MARLUNE_CLI_ENTRY "MarluneCliMain"

extern "C" int MarluneCliMain(int argc, char** argv);
