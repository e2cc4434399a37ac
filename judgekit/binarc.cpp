// Image archive versions (plain, run-length, run-length and scrambled) and passwords.
// Every output is written beside its target and renamed over it only when whole.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/osfile.h"
#include "judgekit/binarc.h"
#include "judgekit/images.h"
#include "judgekit/sha256.h"
#include "sysroster/names.h"

namespace judgekit::arc {

int16_t ReadWhole(const char* path, std::vector<uint8_t>* out) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return kBinNoFile;
  out->clear();
  // Read straight into the answer, sized from the file's length; a file that grows while it
  // is read is still read to its end and bounded.
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) size = 0;
  if (static_cast<unsigned long>(size) > kMaxInput) {
    std::fclose(f);
    return kBinFailed;
  }
  int16_t r = kBinOk;
  size_t have = 0;
  out->resize(static_cast<size_t>(size) + 1);
  for (;;) {
    size_t got = std::fread(out->data() + have, 1, out->size() - have, f);
    have += got;
    if (have < out->size()) break;  // short: the end (or an error, told below)
    if (have > kMaxInput) {
      r = kBinFailed;
      break;
    }
    out->resize(std::min(have + 65536, kMaxInput + 1));
  }
  if (r == kBinOk && std::ferror(f)) r = kBinIo;
  out->resize(r == kBinOk ? have : 0);
  std::fclose(f);
  return r;
}

// Writes bytes to a new file beside `path`, then renames it over `path`. 6: not created,
// 7: a write, flush or the rename failed, 8: the close failed. Nothing is left beside.
int16_t WriteOver(const char* path, const uint8_t* p, size_t n) {
  std::string tmp = std::string(path) + "~";
  osfile::Handle h = osfile::Open(tmp.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return kBinNoCreate;
  int16_t r = kBinOk;
  while (n > 0 && r == kBinOk) {
    uint32_t step = n > (1u << 20) ? (1u << 20) : static_cast<uint32_t>(n), done = 0;
    if (!osfile::Write(h, p, step, &done) || done != step) r = kBinNoWrite;
    p += step;
    n -= step;
  }
  if (r == kBinOk && !osfile::Flush(h)) r = kBinNoWrite;
  if (!osfile::Close(h) && r == kBinOk) r = kBinNoClose;
  if (r == kBinOk && !osfile::MoveOver(tmp.c_str(), path)) r = kBinNoWrite;
  if (r != kBinOk) osfile::Remove(tmp.c_str());
  return r;
}

std::vector<uint8_t> Encode(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out;
  EncodeOnto(p, n, &out);
  return out;
}

void EncodeOnto(const uint8_t* p, size_t n, std::vector<uint8_t>* into) {
  std::vector<uint8_t>& out = *into;
  // The worst case: 8 bytes for every 5 (a four-byte run and one literal byte, repeated).
  out.reserve(out.size() + n + n * 3 / 5 + 16);
  size_t lit = SIZE_MAX;  // offset of the open literal record's count
  auto put16 = [&](size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  size_t i = 0;
  while (i < n) {
    if (i + 4 <= n && p[i] == p[i + 1] && p[i] == p[i + 2] && p[i] == p[i + 3]) {
      size_t q = i + 4;
      while (q < n && q - i < 65535 && p[q] == p[i]) ++q;
      out.push_back(1);
      put16(q - i);
      out.push_back(p[i]);
      i = q;
      lit = SIZE_MAX;
    } else if (i + 6 <= n && p[i] == p[i + 2] && p[i] == p[i + 4] && p[i + 1] == p[i + 3] &&
               p[i + 1] == p[i + 5]) {
      size_t q = i + 6;
      while (q + 1 < n && q - i < 65534 && p[q] == p[i] && p[q + 1] == p[i + 1]) q += 2;
      out.push_back(2);
      put16(q - i);
      out.push_back(p[i]);
      out.push_back(p[i + 1]);
      i = q;
      lit = SIZE_MAX;
    } else {
      size_t count = lit == SIZE_MAX ? 0 : out[lit] | out[lit + 1] << 8;
      if (lit != SIZE_MAX && count == 65535) lit = SIZE_MAX;
      if (lit == SIZE_MAX) {
        out.push_back(0);
        lit = out.size();
        put16(0);
        count = 0;
      }
      out.push_back(p[i++]);
      ++count;
      out[lit] = static_cast<uint8_t>(count);
      out[lit + 1] = static_cast<uint8_t>(count >> 8);
    }
  }
}

bool Decode(const uint8_t* p, size_t n, size_t limit, std::vector<uint8_t>* out) {
  size_t i = 0;
  while (i < n) {
    if (n - i < 3) return false;
    uint8_t kind = p[i];
    size_t c = p[i + 1] | p[i + 2] << 8;
    i += 3;
    size_t take = kind == 0 ? c : kind == 1 ? 1 : kind == 2 ? 2 : SIZE_MAX;
    if (take == SIZE_MAX || n - i < take) return false;
    size_t adds = kind == 2 ? c / 2 * 2 : c;
    if (out->size() + adds > limit) return false;
    if (kind == 0) out->insert(out->end(), p + i, p + i + c);
    else if (kind == 1) out->insert(out->end(), c, p[i]);
    else
      for (size_t k = 0; k < c / 2; ++k) {
        out->push_back(p[i]);
        out->push_back(p[i + 1]);
      }
    i += take;
  }
  return true;
}

// Date and time texts as six numbers; a missing piece is 0.
void DateTimeNums(const char* date, const char* time, int16_t nums[6]) {
  // The header's fields are 12 and 10 bytes and need not end in a NUL.
  char d[13] = {}, t[11] = {};
  if (date) std::memcpy(d, date, strnlen(date, 12));
  if (time) std::memcpy(t, time, strnlen(time, 10));
  for (int k = 0; k < 6; ++k) nums[k] = 0;
  auto split = [](const char* s, char sep, int16_t* o) {
    for (int k = 0; k < 3; ++k) {
      int16_t v = 0;
      while (*s >= '0' && *s <= '9') v = static_cast<int16_t>(v * 10 + (*s++ - '0'));
      o[k] = v;
      while (*s && *s != sep) ++s;
      if (!*s) return;
      ++s;
    }
  };
  split(d, '-', nums);
  split(t, ':', nums + 3);
}

uint8_t KeyByte(const char* date, const char* time, int16_t addend, bool password) {
  int16_t v[6];
  DateTimeNums(date, time, v);
  uint16_t sum = static_cast<uint16_t>(v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + addend);
  int16_t minute = v[4] ? v[4] : kMinuteDefault, second = v[5] ? v[5] : kSecondDefault;
  int16_t r1, r2;
  if (password) {
    r1 = static_cast<int16_t>(static_cast<int16_t>(second + kOffsetA) % minute);
    r2 = static_cast<int16_t>(static_cast<int16_t>(minute + kOffsetB) % second);
  } else {
    r1 = static_cast<int16_t>(second % minute);
    r2 = static_cast<int16_t>(minute % second);
  }
  return static_cast<uint8_t>(sum ^ static_cast<uint16_t>(r1) ^ static_cast<uint16_t>(r2));
}

void ScrambleBody(const BinHead& h, uint8_t* p, size_t n) {
  uint8_t key = KeyByte(h.makeDate, h.makeTime, h.password[14], false);
  for (size_t i = 0; i < n; ++i) p[i] ^= key;
}

// The plain body of a stored image (header included, arcVer 0) or a BinFileErr.
int16_t PlainImage(const char* path, std::vector<uint8_t>* img) {
  int16_t r = ReadWhole(path, img);
  if (r != kBinOk) return r;
  if (img->size() < binhead::kSize) return kBinIo;
  if (!binhead::HasMagic(img->data())) return kBinNotImage;
  BinHead h;
  std::memcpy(&h, img->data(), sizeof h);
  if (h.arcVer == 0) return kBinOk;
  if (h.arcVer != 1 && h.arcVer != 2) return kBinFailed;
  if (h.arcVer == 2) ScrambleBody(h, img->data() + binhead::kSize, img->size() - binhead::kSize);
  std::vector<uint8_t> out(img->begin(), img->begin() + binhead::kSize);
  out.reserve(binhead::kSize + std::min<size_t>(h.dataSize, kMaxOutput));
  if (!Decode(img->data() + binhead::kSize, img->size() - binhead::kSize, kMaxOutput, &out) ||
      out.size() - binhead::kSize != h.dataSize)
    return kBinFailed;
  h.arcVer = 0;
  std::memcpy(out.data(), &h, sizeof h);
  img->swap(out);
  return kBinOk;
}

// A plain image stored at a version (1 or 2).
std::vector<uint8_t> Stored(const std::vector<uint8_t>& plain, int16_t version) {
  BinHead h;
  std::memcpy(&h, plain.data(), sizeof h);
  // The body is encoded straight after the header, in the one buffer that is written.
  std::vector<uint8_t> out(plain.begin(), plain.begin() + binhead::kSize);
  EncodeOnto(plain.data() + binhead::kSize, plain.size() - binhead::kSize, &out);
  if (version == 2) ScrambleBody(h, out.data() + binhead::kSize, out.size() - binhead::kSize);
  h.arcVer = version;
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

}  // namespace judgekit::arc

using namespace judgekit::arc;

namespace {

BinHead HeadOf(const std::vector<uint8_t>& img) {
  BinHead h;
  std::memcpy(&h, img.data(), sizeof h);
  return h;
}

void TextTo15(const char* text, uint8_t out[15]) {
  std::memset(out, 0, 15);
  if (text) std::memcpy(out, text, strnlen(text, 15));
}

// The verifier form of a password text in the field's plain bytes.
bool MakeVerifier(const char* text, uint8_t plain[15]) {
  uint8_t pass[15];
  TextTo15(text, pass);
  plain[0] = 0;
  plain[1] = kVerifierTag;
  if (!judgekit::crypto::RandomBytes(plain + 2, kSaltLen)) return false;
  judgekit::crypto::Pbkdf2Sha256(pass, strnlen(reinterpret_cast<char*>(pass), 15), plain + 2,
                                 kSaltLen, kPbkdf2Iterations, plain + 2 + kSaltLen,
                                 kVerifierLen);
  std::memset(pass, 0, sizeof pass);
  return true;
}

// Rewrites a header: in place for a plain or run-length file; a scrambled body is keyed by
// the password field, so it is re-keyed with the header in one write.
int16_t PutHead(const char* path, const BinHead& oldHead, const BinHead& newHead) {
  if (oldHead.arcVer != 2) return setBinFileInfo(path, &newHead);
  std::vector<uint8_t> img;
  int16_t r = ReadWhole(path, &img);
  if (r != kBinOk) return r;
  if (img.size() < binhead::kSize) return kBinIo;
  uint8_t* body = img.data() + binhead::kSize;
  size_t n = img.size() - binhead::kSize;
  ScrambleBody(oldHead, body, n);
  ScrambleBody(newHead, body, n);
  std::memcpy(img.data(), &newHead, sizeof newHead);
  return WriteOver(path, img.data(), img.size());
}

}  // namespace

extern "C" {

void getBinDateTimeNums(const char* date, const char* time, int16_t nums[6]) {
  if (!nums) return;
  char d[12] = {}, t[10] = {};
  if (date) std::memcpy(d, date, strnlen(date, 11));
  if (time) std::memcpy(t, time, strnlen(time, 9));
  DateTimeNums(d, t, nums);
}

void scrambleBinPassword(const char* date, const char* time, const uint8_t* in, uint8_t* out) {
  if (!in || !out) return;
  char d[12] = {}, t[10] = {};
  if (date) std::memcpy(d, date, strnlen(date, 11));
  if (time) std::memcpy(t, time, strnlen(time, 9));
  uint8_t key = KeyByte(d, t, kPasswordAddend, true);
  for (int i = 0; i < 15; ++i) out[i] = in[i] ^ key;
}

void scrambleBinBody(const char* date, const char* time, const uint8_t* password,
                     uint32_t length, const uint8_t* in, uint8_t* out) {
  if (!password || !in || !out) return;
  char d[12] = {}, t[10] = {};
  if (date) std::memcpy(d, date, strnlen(date, 11));
  if (time) std::memcpy(t, time, strnlen(time, 9));
  uint8_t key = KeyByte(d, t, password[14], false);
  for (uint32_t i = 0; i < length; ++i) out[i] = in[i] ^ key;
}

int16_t binFileCopyWithComprs(const char* src, const char* dst, uint16_t mode) {
  if (!src || !dst) return kBinNoFile;
  if (mode > 2) return kBinFailed;
  std::vector<uint8_t> img;
  if (mode == 0) {
    if (SameFile(src, dst)) return kBinOk;
    if (ReadWhole(src, &img) != kBinOk) return kBinNoCopy;
    return WriteOver(dst, img.data(), img.size()) == kBinOk ? kBinOk : kBinNoCopy;
  }
  int16_t r = ReadWhole(src, &img);
  if (r != kBinOk) return r;
  if (img.size() < binhead::kSize) return kBinIo;
  if (!binhead::HasMagic(img.data())) return kBinNotImage;
  BinHead h = HeadOf(img);
  // Only a whole plain image can be stored: anything else would not expand to its dataSize.
  if (h.arcVer != 0 || img.size() - binhead::kSize != h.dataSize) return kBinFailed;
  std::vector<uint8_t> out = Stored(img, static_cast<int16_t>(mode));
  return WriteOver(dst, out.data(), out.size());
}

int16_t binFileExpand(const char* src, const char* dst) {
  if (!src || !dst) return kBinNoFile;
  BinHead h;
  int16_t r = getBinFileInfo(src, &h);
  if (r != kBinOk) return r;
  if (h.arcVer == 0) return binFileCopyWithComprs(src, dst, 0);
  std::vector<uint8_t> img;
  r = PlainImage(src, &img);
  if (r != kBinOk) return r;
  return WriteOver(dst, img.data(), img.size());
}

int16_t binFileUnCommpress(const char* path) {
  if (!path) return kBinFailed;
  char tmp[300] = {};
  makeTmpFileName(3000, 0, 1, tmp);
  // The expansion goes into the temporary file (which stays) and, from the same bytes in
  // memory, over the image: nothing is read back.
  BinHead h;
  if (getBinFileInfo(path, &h) != kBinOk) return kBinFailed;
  std::vector<uint8_t> img;
  if (h.arcVer == 0 ? ReadWhole(path, &img) != kBinOk : PlainImage(path, &img) != kBinOk)
    return kBinFailed;
  if (WriteOver(tmp, img.data(), img.size()) != kBinOk) return kBinFailed;
  return WriteOver(path, img.data(), img.size()) == kBinOk ? kBinOk : kBinFailed;
}

int16_t binFileReturnOrgDir(const char* work, const char* image) {
  if (!work || !image || !*image) return kBinNoFile;
  BinHead h;
  int16_t r = getBinFileInfo(image, &h);
  if (r != kBinOk) return r;
  std::string tmp = image;
  tmp.back() = '$';
  r = binFileCopyWithComprs(work, tmp.c_str(), static_cast<uint16_t>(h.arcVer));
  if (r != kBinOk) {
    osfile::Remove(tmp.c_str());
    return r;
  }
  if (!osfile::MoveOver(tmp.c_str(), image)) {
    osfile::Remove(tmp.c_str());
    return kBinNoWrite;
  }
  return kBinOk;
}

int16_t isBinFilePasswordAri(const char* path) {
  BinHead h;
  return getBinFileInfo(path, &h) == kBinOk ? h.passwordFlag : 0;
}

int16_t isBinFilePasswordOk(const char* path, const char* text) {
  BinHead h;
  if (getBinFileInfo(path, &h) != kBinOk || h.passwordFlag != 1) return 0;
  uint8_t plain[15], given[15];
  scrambleBinPassword(h.makeDate, h.makeTime, h.password, plain);
  TextTo15(text, given);
  bool ok;
  if (plain[0] == 0 && plain[1] == kVerifierTag) {
    uint8_t v[kVerifierLen];
    judgekit::crypto::Pbkdf2Sha256(given, strnlen(reinterpret_cast<char*>(given), 15),
                                   plain + 2, kSaltLen, kPbkdf2Iterations, v, kVerifierLen);
    ok = judgekit::crypto::ConstantTimeEqual(v, plain + 2 + kSaltLen, kVerifierLen);
  } else {
    // The older form, written elsewhere: the text itself under the field's scramble.
    ok = judgekit::crypto::ConstantTimeEqual(plain, given, 15);
  }
  std::memset(plain, 0, sizeof plain);
  std::memset(given, 0, sizeof given);
  return ok ? 1 : 0;
}

int16_t setBinHeadPassword(const char* path, const char* text) {
  BinHead h;
  if (getBinFileInfo(path, &h) != kBinOk) return 1;
  BinHead n = h;
  uint8_t plain[15];
  if (!MakeVerifier(text, plain)) return 1;
  scrambleBinPassword(h.makeDate, h.makeTime, plain, n.password);
  std::memset(plain, 0, sizeof plain);
  n.passwordFlag = 1;
  return PutHead(path, h, n) == kBinOk ? 0 : 1;
}

int16_t deleteBinHeadPassword(const char* path) {
  BinHead h;
  if (getBinFileInfo(path, &h) != kBinOk) return 1;
  BinHead n = h;
  std::memset(n.password, 0, sizeof n.password);
  n.passwordFlag = 0;
  return PutHead(path, h, n) == kBinOk ? 0 : 1;
}

}  // extern "C"
