// The folders of a test system under ROOT: Windows and system folder, temporary folder,
// desktop and the program folder holding the library under test.
#pragma once
#include <string>

#include "sysroster/host_file.h"

namespace sysroster_test {

inline void LayOutHost(sysroster::FileHost& host, const std::string& root, const char* library) {
  host.windowsDir = root + "/WINDOWS";
  host.systemDir = root + "/WINDOWS/SYSTEM32";
  host.tempDir = root + "/TEMP";
  host.desktopDir = root + "/Desktop";
  host.programFile = root + "/PROG/QZRAPP.EXE";
  host.libraryFile = root + "/PROG/" + library;
  for (const char* d : {"/WINDOWS", "/WINDOWS/SYSTEM32", "/TEMP", "/Desktop", "/PROG"})
    host.MakeFolder(root + d);
}

}  // namespace sysroster_test
