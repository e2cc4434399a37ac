// The viewers of results: one program per ShellKind, from the system's file associations,
// Quick View, the dump screen of the main program and the output's own association.
#pragma once
#include <cstdint>
#include <string>

namespace xfm {

enum ShellKind : int32_t {
  kShellNone = 0, kShellExcel, kShellWord, kShellAccess, kShellLotus, kShellIchitaro,
  kShellText, kShellQuickView, kShellDump, kShellAssoc
};

// A command text split into the program and its fixed arguments: a quoted program, else
// up to the end of its ".EXE" (".COM", ".BAT"), else up to the first blank.
struct Command {
  std::string program, args;
};
Command SplitCommand(const std::string& text);
// The association command of a file type with the placeholder %1 and what follows cut off;
// empty when there is none.
std::string AssocProgram(const std::string& ext);

// The program and fixed arguments of a kind for a file (kinds 7 and 9 depend on the file);
// false when there is none.
bool ViewerFor(const char* file, int32_t kind, Command* cmd);
// Tests: the table built again from the system's associations.
void ResetViewerTable();

}  // namespace xfm
