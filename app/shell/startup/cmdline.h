// The command line of Zelk32: empty or a decimal command code (a screen for the user),
// "forDLL:" and a window-class name (driven by the engine), "forDUMP:" with a four-digit
// record length, one separator and a file (the dump view).
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kMainDialogCode = 0x10000000;
constexpr uint32_t kDumpViewCode = 0x26000000;
constexpr size_t kAutoWndClassMax = 63;  // the class name buffer holds 64 bytes
constexpr size_t kDumpPathMax = 255;     // the MF field holds 256 bytes

enum class StartMode { Interactive, Automation, Dump };

struct StartCommand {
  StartMode mode = StartMode::Interactive;
  uint32_t code = kMainDialogCode;  // interactive
  std::string className;            // automation
  int recordLength = 0;             // dump
  std::string path;                 // dump
  // Why a command line of a mode cannot be used: 0, or the message number to show.
  int refusal = 0;
};

StartCommand ParseCommandLine(const char* line);
