// cfbtool pack OUT NAME=FILE...   packs files into a compound file (ASCII stream names)
// cfbtool list IN                 prints "name size" per root stream
// cfbtool cat IN NAME             writes one stream to stdout
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cfb/cfb.h"

namespace {
// Widens byte by byte with no decoding, so only ASCII names come through as the same text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) {
  std::string out;
  // Units from 0x80 up each print as '?', so two different names can look alike in the list.
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "pack") == 0) {
    cfb::File f;
    if (f.Create(argv[2]) != cfb::kOk) return 2;
    for (int i = 3; i < argc; ++i) {
      std::string arg = argv[i];
      // The split is at the first '=', so "a=b=c" stores the file "b=c" as the stream "a".
      size_t eq = arg.find('=');
      if (eq == std::string::npos) return 2;
      FILE* in = std::fopen(arg.substr(eq + 1).c_str(), "rb");
      if (!in) return 2;
      cfb::Stream* s = nullptr;
      if (f.CreateStream(Wide(arg.substr(0, eq)), &s) != cfb::kOk) return 3;
      std::vector<char> buf(65536);
      size_t n;
      uint32_t put;
      // fread gives a short count at the end of the input and then 0: 100000 bytes go through as
      // 65536, then 34464, then stop.
      while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
        if (s->Write(buf.data(), static_cast<uint32_t>(n), &put) != cfb::kOk) return 3;
      std::fclose(in);
    }
    // Close can fail too, so its result decides whether pack reports success.
    return f.Close() == cfb::kOk ? 0 : 3;
  }
  if (argc >= 3 && (std::strcmp(argv[1], "list") == 0 || std::strcmp(argv[1], "cat") == 0)) {
    cfb::File f;
    int32_t r = f.OpenRead(argv[2]);
    if (r != cfb::kOk) {
      std::fprintf(stderr, "open: %08x\n", static_cast<unsigned>(r));
      return 2;
    }
    // Only "list" and "cat" get this far, so the first letter tells them apart.
    if (argv[1][0] == 'l') {
      for (const auto& name : f.List()) {
        cfb::Stream* s = nullptr;
        if (f.OpenStream(name, &s) != cfb::kOk) continue;
        std::printf("%s %llu\n", Narrow(name).c_str(), static_cast<unsigned long long>(s->Size()));
      }
      return 0;
    }
    if (argc < 4) return 2;
    cfb::Stream* s = nullptr;
    if (f.OpenStream(Wide(argv[3]), &s) != cfb::kOk) return 3;
    std::vector<char> buf(65536);
    uint32_t got = 0;
    // A successful read of zero bytes marks the end of the stream.
    while (s->Read(buf.data(), static_cast<uint32_t>(buf.size()), &got) == cfb::kOk && got)
      std::fwrite(buf.data(), 1, got, stdout);
    return 0;
  }
  std::fprintf(stderr, "usage: cfbtool pack OUT NAME=FILE... | list IN | cat IN NAME\n");
  return 2;
}
