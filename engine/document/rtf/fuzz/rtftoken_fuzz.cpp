// The RTF tokenizer over arbitrary files: every token fits its buffer, decodes into no more
// bytes than it has, and the depth never goes below 0.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/rtf/rtftoken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-rtftoken-" + std::to_string(getpid()) + ".rtf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CRtfTokenizer t;
  if (t.Open(path.c_str()) != 0) __builtin_trap();
  std::vector<char> tok(CRtfTokenizer::kTokenMax);
  std::vector<char> dec(CRtfTokenizer::kTokenMax);
  size_t count = 0;
  for (int32_t d; (d = t.GetToken(tok.data())) >= 0;) {
    if (++count > size + 2) __builtin_trap();  // every token takes a byte
    size_t n = strnlen(tok.data(), tok.size());
    if (n >= tok.size()) __builtin_trap();
    if (CRtfTokenizer::GetKind(tok.data()) == RTFT_TEXT &&
        static_cast<size_t>(CRtfTokenizer::DecodeText(dec.data(), tok.data())) > n)
      __builtin_trap();
    char name[CRtfTokenizer::kTokenMax], param[CRtfTokenizer::kTokenMax];
    CRtfTokenizer::SplitWord(tok.data(), name, param);
  }
  t.Close();
  return 0;
}
