/*
 * Creates scratch folders, converts between bytes and hex text, reads and writes whole files, and
 * finds the project's folders for tests. The folder lookups pass through HostPath, so callers get
 * a path the platform can open. DefExportNames loads its input through ReadFileBytes and therefore
 * sees an unreadable file as an empty one.
 */
#include "testsupport/testsupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef VELMORA_SOURCE_DIR
#define VELMORA_SOURCE_DIR "."
#endif
#ifndef VELMORA_BINARY_DIR
#define VELMORA_BINARY_DIR "."
#endif

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  // Shared by all objects in the process, so two of them never build the same name even if the
  // random parts match.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "velmora-test-%08x-%u", rd(), counter++);
    fs::path p = base / name;
    std::error_code ec;
    // Returns false without an error when the folder already exists, so only a newly made one is
    // accepted; otherwise the next attempt tries another name.
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Holds the high digit until its partner arrives, -1 when none is waiting. Skipped characters
  // leave it alone, so "4 A" still gives one byte, 4 * 16 + 10 = 74.
  int nibble = -1;
  bool comment = false;
  for (char c : hex) {
    if (comment) {
      if (c == '\n') comment = false;
      continue;
    }
    if (c == '#') {
      comment = true;
      continue;
    }
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<uint8_t>(nibble << 4 | v));
      nibble = -1;
    }
  }
  return out;
}

std::string ToHex(const uint8_t* data, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s.push_back(' ');
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that can't be opened yields an empty vector, the same as an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

namespace {
// Under Wine the build's Unix paths are reached through drive Z:.
std::string HostPath(std::string p) {
#ifdef _WIN32
  if (!p.empty() && p[0] == '/') {
    for (char& c : p)
      if (c == '/') c = '\\';
    // For example, /src/data becomes Z:\src\data.
    p = "Z:" + p;
  }
#endif
  return p;
}
}  // namespace

std::string SourceDir() {
  const char* env = std::getenv("VELMORA_SOURCE_DIR");
  // A variable that is unset or empty falls back to the path compiled in.
  return HostPath(env && *env ? env : VELMORA_SOURCE_DIR);
}

std::string BinaryDir() { return HostPath(VELMORA_BINARY_DIR); }

}  // namespace testsupport

namespace testsupport {

std::vector<std::string> DefExportNames(const std::string& defPath) {
  std::vector<uint8_t> bytes = ReadFileBytes(defPath);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> names;
  bool inExports = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    // The last line may lack a newline.
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(pos, e - pos);
    pos = e + 1;
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == ';') continue;
    // Cuts at the first blank, '=' or '@', so "Foo=Bar @1" gives "Foo". With no such character the
    // count is still large enough for substr to take the rest of the line.
    std::string word = line.substr(b, line.find_first_of(" \t\r=@", b) - b);
    if (word == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (word == "LIBRARY") continue;
    if (inExports && !word.empty()) names.push_back(word);
  }
  return names;
}

}  // namespace testsupport
