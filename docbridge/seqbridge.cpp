// The sequential-file bridge between a converter program and the host program, and the
// segment-file names beside it.
#include "docbridge/seqbridge.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "docbridge/docbridge.h"
#include "docbridge/internal.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace docbridge {
namespace {

// Carries a request from one program to another through a single shared SHDATA block. The
// requester side fills the block, sends a command to the host's window and copies the answer out;
// the host side, run by that command, looks up an exported function, calls it on the same block
// and stores the outcome there. Only the requester takes the lock, for the whole exchange; the
// host side takes none, since it works while the requester waits in Send. Separately, segNameMake
// builds numbered file names, with a length limit switched by longFileNameFlgSet.
BridgeSystem* g_system = nullptr;
uint16_t g_longNames = 0;

using ReadFn = int16_t (*)(int16_t, char*, uint32_t, uint8_t*);
using InfoFn = int16_t (*)(int16_t, char*, uint16_t*, uint16_t*, uint16_t*, uint32_t*);
using ClearFn = int16_t (*)();

// Holds the lock from construction to destruction, so a caller can copy the answer out after Run
// before another requester overwrites the block. Copying is barred because a second destructor
// would unlock again.
class Exchange {
 public:
  Exchange() : sys_(SystemBridge()) { sys_.Lock(); }
  ~Exchange() { sys_.Unlock(); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Fills the request and sends it; false (result 1) when there is no block or no host.
  bool Run(uint16_t cmd, uint32_t request) {
    SHDATA* s = sys_.Block();
    if (!s) return false;
    uint16_t src = 0, dst = 0, drive = 0;
    char fileName[300] = {}, binName[300] = {};
    iniReadSeqXfmInfo(&src, &dst, fileName, binName, &drive);
    s->drive = drive;
    s->request = request;
    std::memset(s->fileName, 0, sizeof s->fileName);
    // At most 263 bytes go into the zeroed 264-byte field, so its last byte stays zero and the
    // name is terminated at any length.
    std::memcpy(s->fileName, fileName, strnlen(fileName, sizeof s->fileName - 1));

    char app[512] = {}, ver[64] = {};
    getExeTitleForMnu(app, 0);
    // Without a title the version alone would be searched for, so the exchange ends before any
    // window is looked up.
    if (!app[0]) return false;
    getQzrVerStr(ver);
    // The host's window must carry exactly this text: "Bright Quill" and "5.20.0001" give "Bright
    // Quill5.20.00".
    std::string title = std::string(app).substr(0, 127) + std::string(ver).substr(0, 7);
    void* host = sys_.FindHost(title.c_str());
    if (!host) return false;
    sys_.Send(host, cmd);
    // block() stays null until the command has been sent, so it may be used only after Run
    // returned true.
    block_ = s;
    return true;
  }
  SHDATA* block() const { return block_; }

 private:
  BridgeSystem& sys_;
  SHDATA* block_ = nullptr;
};

}  // namespace

void SetBridgeSystem(BridgeSystem* s) { g_system = s; }
BridgeSystem& SystemBridge() { return g_system ? *g_system : DefaultBridgeSystem(); }

}  // namespace docbridge

using namespace docbridge;

extern "C" {

int16_t seq1recReadQzvSide(uint32_t request, int16_t length, void* buffer) {
  try {
    Exchange x;
    if (!x.Run(kSeqRead, request)) return 1;
    SHDATA* s = x.block();
    // The record buffer holds 4096 bytes: no more are copied, and a negative length copies none.
    size_t n = length < 0 ? 0 : length > 4096 ? 4096 : static_cast<size_t>(length);
    if (buffer && n) std::memcpy(buffer, s->record, n);
    return static_cast<int16_t>(s->result);
  } catch (...) {
    // The Exchange is destroyed before this handler runs, so the lock is free again even after an
    // exception.
    return 1;
  }
}

int16_t seqInfoReadQzvSide(uint16_t* info1, uint16_t* info2) {
  try {
    Exchange x;
    if (!x.Run(kSeqInfo, 0)) return 1;
    SHDATA* s = x.block();
    if (info1) *info1 = s->info1;
    if (info2) *info2 = s->info2;
    return static_cast<int16_t>(s->result);
  } catch (...) {
    return 1;
  }
}

// Runs a kSeqInfo exchange of its own and so does not depend on an earlier seqInfoReadQzvSide
// call. Either pointer may be null.
int16_t seqMultiReadQzvSide(uint16_t* info3, uint32_t* infoDword) {
  try {
    Exchange x;
    if (!x.Run(kSeqInfo, 0)) return 1;
    SHDATA* s = x.block();
    if (info3) *info3 = s->info3;
    if (infoDword) *infoDword = s->infoDword;
    return static_cast<int16_t>(s->result);
  } catch (...) {
    return 1;
  }
}

// The host side stores a result only when its function is missing. Otherwise this returns the word
// the previous command left: 0 after a good read, 7 after a read that gave 7.
int16_t readClrQzvSide() {
  try {
    Exchange x;
    if (!x.Run(kSeqClear, 0)) return 1;
    return static_cast<int16_t>(x.block()->result);
  } catch (...) {
    return 1;
  }
}

// Runs in the host while the requester waits with the lock held. The module must be the one that
// exports the function; if the lookup fails, the requester gets 1.
void seq1recReadQzrSide(void* module) {
  SHDATA* s = SystemBridge().Block();
  if (!s) return;
  auto fn = reinterpret_cast<ReadFn>(SystemBridge().HostFunction(module, "seq1recReadExp"));
  if (!fn) {
    s->result = 1;
    return;
  }
  s->fileName[sizeof s->fileName - 1] = 0;  // the requester's name may not be terminated
  // The function writes straight into the shared record and is not told its size, so it must keep
  // within 4096 bytes.
  s->result = static_cast<uint16_t>(fn(static_cast<int16_t>(s->drive), s->fileName, s->request, s->record));
}

void seqInfoReadQzrSide(void* module) {
  SHDATA* s = SystemBridge().Block();
  if (!s) return;
  auto fn = reinterpret_cast<InfoFn>(SystemBridge().HostFunction(module, "getRecBlockLenExp"));
  if (!fn) {
    s->result = 1;
    return;
  }
  s->fileName[sizeof s->fileName - 1] = 0;
  s->result = static_cast<uint16_t>(
      fn(static_cast<int16_t>(s->drive), s->fileName, &s->info1, &s->info2, &s->info3, &s->infoDword));
}

void readClrQzrSide(void* module) {
  SHDATA* s = SystemBridge().Block();
  if (!s) return;
  auto fn = reinterpret_cast<ClearFn>(SystemBridge().HostFunction(module, "readClrExp"));
  if (!fn) {
    s->result = 1;
    return;
  }
  fn();
}

uint16_t longFileNameFlgSet(uint16_t flag) { return g_longNames = flag; }

// Puts a two-digit number between the shortened base name and the extension; n = 0 copies the path
// unchanged. No size is passed, so out must have room for the whole result.
void segNameMake(char* out, const char* path, int16_t n) {
  try {
    if (!out) return;
    std::string p = path ? path : "";
    if (n == 0) {
      std::memcpy(out, p.c_str(), p.size() + 1);
      return;
    }
    size_t folderLen = static_cast<size_t>(FileNamePtr(p.c_str()) - p.c_str());
    std::string folder = p.substr(0, folderLen), name = p.substr(folderLen);
    std::string base, ext;
    bool dotted = true;
    // A three-character extension counts only if it holds no further dot. "X.Y.Z" fails that test
    // and is split at its last dot into "X.Y" and "Z".
    if (name.size() >= 4 && name[name.size() - 4] == '.' && name.find('.', name.size() - 3) == std::string::npos) {
      base = name.substr(0, name.size() - 4);
      ext = name.substr(name.size() - 3);
    } else {
      // No dot and three-character extension: the name up to its last dot is the base.
      const char* dot = ExtPtr(name.c_str());
      base = name.substr(0, static_cast<size_t>(dot - name.c_str()));
      if (*dot)
        ext = dot + 1;
      else
        dotted = false;
    }
    // The limit counts bytes, and a two-byte character is kept whole or dropped: after "ABCDE" a
    // pair would reach 7, past 6, so the base ends at 5.
    size_t limit = g_longNames ? 250 : 6, cut = 0;
    while (cut < base.size()) {
      size_t step = IsLead(static_cast<uint8_t>(base[cut])) && cut + 1 < base.size() ? 2 : 1;
      if (cut + step > limit) break;
      cut += step;
    }
    base.resize(cut);
    // Folds larger numbers into 1 to 99, so names repeat: 100 gives 2 and 198 gives 1.
    if (n > 99) n = static_cast<int16_t>(n % 99 + 1);
    char num[16];
    std::snprintf(num, sizeof num, "%02d", n);
    std::string r = folder + base + num + (dotted ? "." + ext : "");
    // The result is complete before out is written, so out may be the same buffer as path.
    std::memcpy(out, r.c_str(), r.size() + 1);
  } catch (...) {
    // nothing crosses the export
  }
}

}  // extern "C"
