// Under Wine: the judgement corpus through judgekit.dll -> FLOPIO32.DLL -> FLOPW2K.DLL and the
// simulated drives of devices.ini. wine_corpus.sh runs this program twice: first it writes,
// per row, the host commands that make the row's images the way the native test makes them
// (the outside makers, then tools/mkimage); the script runs them on the host; the second run
// judges each image with judge_probe.exe in a process of its own and must give the native
// table's row; the same probe then copies the marked image into copy.bin (fdBinConv), whose
// header types are checked here against the floppy-type and word-processor-type tables, and
// the script reads it with tools/check/binimage.py (bin_vs_d88.py, with check.txt written
// here): types, zones, head sum, dataSize, and the diskette's sectors as its body.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "judgekit/tests/corpus_rows.h"
#include "testsupport/testsupport.h"

namespace {

using jkcorpus::CopyAnswer;
using jkcorpus::FdTypeOf;
using jkcorpus::Row;
using jkcorpus::WpTypeOf;

std::string BinDir() {
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, b, MAX_PATH);
  std::string p(b, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string Env(const char* name) {
  char b[1024];
  DWORD n = GetEnvironmentVariableA(name, b, sizeof b);
  return n > 0 && n < sizeof b ? std::string(b, n) : std::string();
}

// The Windows path of a host path (Wine's own call).
std::string DosPath(const std::string& host) {
  using Fn = WCHAR*(CDECL*)(const char*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!fn) return {};
  WCHAR* w = fn(host.c_str());
  if (!w) return {};
  std::string out;
  for (const WCHAR* p = w; *p; ++p) out += static_cast<char>(*p);  // the test folders are ASCII
  HeapFree(GetProcessHeap(), 0, w);
  return out;
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool Put(const std::string& path, const std::string& text) {
  return testsupport::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class WineCorpus : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const std::string host = Env("JK_CORPUS_DIR");
    if (host.empty()) GTEST_SKIP() << "run through wine_corpus.sh, which makes the images";
    dir_ = DosPath(host + "/" + GetParam().name);
    ASSERT_FALSE(dir_.empty()) << "not under Wine";
    dir_ += "\\";
  }

  // The row's folder: its descriptions and the host commands that make both images.
  void Emit(const Row& row) {
    CreateDirectoryA(dir_.c_str(), nullptr);
    ASSERT_TRUE(Put(dir_ + "diskdefs", jkcorpus::Diskdefs()));
    ASSERT_TRUE(Put(dir_ + "hello.txt", "hi\n"));
    ASSERT_TRUE(Put(dir_ + "on.txt", std::string(row.desc) + "; " + row.mark));
    ASSERT_TRUE(Put(dir_ + "off.txt", std::string(row.desc) + "; " + row.unmark));
    const std::string mk = "python3 " + Quoted(std::string(VELMORA_SOURCE_DIR) + "/tools/mkimage");
    std::string script = "set -e\n";
    if (*row.tool) script += std::string(row.tool) + "\n";
    script += mk + " on.txt on.d88\n" + mk + " off.txt off.d88\n";
    ASSERT_TRUE(Put(dir_ + "make.sh", script));
  }

  // judge_probe's answer for an image in drive A:.
  // With a copy path, its four numbers follow: fdBinConv's answer, fdType, wpType, dataSize.
  std::vector<int> Judge(const std::string& image, int16_t pc, const std::string& copy = "") {
    EXPECT_NE(GetFileAttributesA((dir_ + image).c_str()), INVALID_FILE_ATTRIBUTES)
        << image << " was not made";
    Put(dir_ + "devices.ini", "[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n"
                              "diskette = " + image + "\n");
    SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir_ + "devices.ini").c_str());
    SetEnvironmentVariableA("VELMORA_FAULTBOX_LOG", (dir_ + "faultbox.log").c_str());
    SetEnvironmentVariableA("VELMORA_METER_LOG", (dir_ + "meter.log").c_str());
    std::string out = testsupport::RunCaptured(BinDir() + "judge_probe.exe",
                                               std::to_string(pc) + " 2" +
                                                   (copy.empty() ? "" : " " + dir_ + copy));
    for (const char* v : {"VELMORA_DEVICES_INI", "VELMORA_FAULTBOX_LOG", "VELMORA_METER_LOG"})
      SetEnvironmentVariableA(v, nullptr);
    std::istringstream in(out);
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    const size_t want = copy.empty() ? 14 : 18;
    EXPECT_EQ(v.size(), want) << out;
    v.resize(want, -99);
    return v;
  }

  std::string dir_;
};

TEST_P(WineCorpus, GivesTheNativeRow) {
  const Row& row = GetParam();
  if (!Env("JK_CORPUS_EMIT").empty()) {
    Emit(row);
    return;
  }
  std::vector<int> v = Judge("on.d88", row.pc, "copy.bin");
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], row.type);
  EXPECT_EQ(v[2], row.medium);
  if (row.subType >= 0) {
    EXPECT_EQ(v[3], row.subType);
  }
  if (*row.zones) {
    std::string z;
    for (int i = 5; i < 14; ++i) z += (i > 5 ? " " : "") + std::to_string(v[i]);
    EXPECT_EQ(z, row.zones);
  }
  // The copy: its header typed by the tables, and binimage.py checks the file against the
  // diskette.
  std::string judged;
  for (int i = 5; i < 14; ++i) judged += (i > 5 ? " " : "") + std::to_string(v[i]);
  EXPECT_EQ(v[14], CopyAnswer(row));
  if (CopyAnswer(row) == 0) {
    const int fd = FdTypeOf(row.medium, v[7], v[10], v[13]);
    EXPECT_EQ(v[15], fd);
    EXPECT_EQ(v[16], WpTypeOf(row.type));
    ASSERT_TRUE(Put(dir_ + "check.txt", std::to_string(fd) + " " +
                                            std::to_string(WpTypeOf(row.type)) + " " +
                                            (*row.zones ? std::string(row.zones) : judged) + "\n"));
  }
  std::vector<int> w = Judge("off.d88", row.pc);
  EXPECT_EQ(w[1], row.fallback) << "without the mark";
}

INSTANTIATE_TEST_SUITE_P(Images, WineCorpus, ::testing::ValuesIn(jkcorpus::kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
