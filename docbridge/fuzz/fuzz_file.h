// The fuzz targets hand their input to calls that take a path: one file per process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string FuzzPath(const char* what) {
  return "/tmp/docbridge_fuzz_" + std::to_string(getpid()) + "_" + what;
}

inline bool FuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
