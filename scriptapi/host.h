// What scriptapi needs of the system around it: the product folder, loading the engine,
// message boxes, the screen PRINT writes on, files and starting a program. The Windows
// host is thin; tests put in hosts of their own.
#pragma once
#include <cstdint>
#include <string>

namespace scriptapi {

// Message box types and answers (the Windows values the macro language uses).
constexpr uint32_t kMbOk = 0, kMbYesNo = 4, kMbIconQuestion = 32, kMbIconError = 16;
constexpr int32_t kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The program folder: the product key's Config\PATH. False when the key or value is missing.
  virtual bool ProductFolder(std::string* folder) = 0;
  // Loads the engine by its full path; null on failure.
  virtual void* LoadEngine(const std::string& path) = 0;
  virtual void* EngineEntry(void* module, const char* name) = 0;
  virtual void FreeEngine(void* module) = 0;
  // A box over the foreground window; the pressed button.
  virtual int32_t ShowMessage(const char* text, const char* caption, uint32_t type) = 0;
  // Writes one line of text straight onto the screen.
  virtual void Print(const char* text) = 0;
  // 0 only when opening the file fails with file-not-found.
  virtual int FileExists(const std::string& path) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  // [USER] PATH of Zelk.INI in the Windows folder, "" when missing.
  virtual std::string OldConverterFolder() = 0;
  virtual std::string ShortPath(const std::string& path) = 0;
  // Starts a program by its full path with one argument; does not wait.
  virtual bool StartProgram(const std::string& program, const std::string& argument) = 0;
};

// The host in use (the platform's own until a test sets another); null restores the default.
ScriptHost& Host();
void SetHost(ScriptHost* host);
ScriptHost& DefaultHost();

}  // namespace scriptapi
