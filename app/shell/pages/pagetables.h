// The page base's fixed tables: start dialogs, companion buttons, text limits, browse
// buttons, help contexts, and the command lines of the outside programs. Window-free.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/prmblock.h"

namespace pages {

// The start dialog of the job in PG, 0 when the job starts at once.
uint32_t GetStartDialogId(uint32_t pg);
// The values the start dialog of PG opens with (rows, cells), written into the block.
void PresetStartValues(qbnprm_s& prm, uint32_t pg);

// The button Alt+Down presses on a field, 0 for none.
uint32_t CompanionOf(uint32_t focusedId, uint32_t jobCode);

// EM_LIMITTEXT of a control on a template, 0 for none.
int TextLimit(uint32_t id, uint32_t templateId);

struct BrowseButton {
  uint16_t field;
  bool open;           // open dialog (else save-as)
  const char* pattern; // empty: made from the path
  const char* filter;  // ready filter for a pattern, else the type text
  const char* title;
};
// The browse button's field and dialog; nothing for other ids.
std::optional<BrowseButton> BrowseButtonOf(uint32_t id, uint32_t pg);
// The pattern and filter of a browse dialog that start on `startPath`.
struct BrowseDialog {
  std::string initial;  // the dialog's initial name
  std::string pattern;
  std::string filter;
};
BrowseDialog MakeBrowseDialog(const BrowseButton& b, const std::string& startPath);
// The browse button that Alt+Down on the PC file name presses (command 6821).
uint32_t PcBrowseButton(uint32_t jobCode);

// The help context of a job code and asking template, 0 for the contents.
uint32_t HelpContext(uint32_t jobCode, uint32_t templateId);

// An outside program to start: the program itself and its whole command line, quoted.
struct OutsideCommand {
  std::string program;
  std::string commandLine;
};
// The macro runner beside the program, on the macro file.
OutsideCommand MacroRunnerCommand(const std::string& zelkPath, const std::string& macroFile);
// The text editor (viewer kind 6) on the macro file; `editorPath` is the engine's text for
// the editor (a program path, quoted or not, maybe with arguments before the file).
OutsideCommand EditorCommand(const std::string& editorPath, const std::string& macroFile);
// Setup.exe of the installation folder with the argument DAO; nothing when the folder is
// empty (the program answers 239 then).
std::optional<OutsideCommand> DaoSetupCommand(const std::string& installFolder);
// A quoted command-line argument (embedded quotes cannot occur in Windows paths).
std::string QuoteArg(const std::string& s);

}  // namespace pages
