#pragma once

// The subcommands of orvinta-mkdata beside the making of a data folder:
// import, export, backup and check. Each prints a one-line reason and returns
// non-zero on failure.
namespace orv::mkdata {

// True when argv[1] names a subcommand.
bool isSubcommand(const char *word);
int runSubcommand(int argc, char *argv[]);

extern const char subcommandUsage[];

} // namespace orv::mkdata
