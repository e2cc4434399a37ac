// Shared test helpers: a fresh temporary folder per test, hex fixtures, small files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A new empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with a file name by the platform's separator.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Bytes from hex text: pairs of hex digits; blanks, newlines and '#' comments are ignored.
std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const uint8_t* data, size_t n);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data);
inline bool WriteFileBytes(const std::string& path, const std::string& data) {
  return WriteFileBytes(path, std::vector<uint8_t>(data.begin(), data.end()));
}

// The project's source folder (for fixtures kept in tests/data) and the build folder.
std::string SourceDir();
std::string BinaryDir();

// The exported names of a module-definition (.def) file: the words after EXPORTS, without
// LIBRARY lines, comments (;) and ordinals or aliases.
std::vector<std::string> DefExportNames(const std::string& defPath);

// Writes 24-bit RGB pixels (top row first, 3 bytes a pixel) as a PNG file.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

#ifdef _WIN32
// Runs EXE (quoted) with ARGS and waits up to a minute; its output with CR removed, or
// "<no pipe>" / "<not started>".
std::string RunCaptured(const std::string& exe, const std::string& args = "");
#endif

}  // namespace testsupport
