// The Windows host: the product key, LoadLibrary by full path, user32 boxes, GDI text on the
// screen for PRINT, and CreateProcess for the 16-bit converter program.
#pragma once
#include "scriptapi/host.h"

namespace scriptapi {

class WinHost : public ScriptHost {
 public:
  bool ProductFolder(std::string* folder) override;
  void* LoadEngine(const std::string& path) override;
  void* EngineEntry(void* module, const char* name) override;
  void FreeEngine(void* module) override;
  int32_t ShowMessage(const char* text, const char* caption, uint32_t type) override;
  void Print(const char* text) override;
  int FileExists(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
  std::string OldConverterFolder() override;
  std::string ShortPath(const std::string& path) override;
  bool StartProgram(const std::string& program, const std::string& argument) override;

 private:
  bool measured_ = false;
  int cellWidth_ = 10, cellHeight_ = 20;
  int x_ = 0, y_ = -1;
  std::string last_;
};

}  // namespace scriptapi
