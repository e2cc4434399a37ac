// Defaults of the parameter blocks, the registry-held settings and the engine's own state.
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/xfm.h"
#include "platterlib/record/record.h"

namespace xfm {

namespace {
// Fills the parameter blocks in layers: fixed defaults and the first fitting drives, then values
// from the settings store, then what depends on the machine. The engine's one process-wide state
// is built this way on the first St() call and rebuilt by ResetEngineState. The exported functions
// also work on a caller's blocks, and each skips a block passed as null.
void InitState(EngineState& s) {
  std::memset(&s.own, 0, sizeof s.own);
  char name[32];
  std::snprintf(name, sizeof name, "Zelk-%8u", static_cast<unsigned>(sysclock::TickMs()));
  s.className = name;
  GetInitPrm(&s.own.prm, &s.own.opt);
  GetMachinePrm(&s.own.prm);
}

// The destructor runs at process exit, so the object behind Sys() must still exist then.
struct StateHolder {
  EngineState state;
  bool ready = false;
  ~StateHolder() {
    // The main program started for this engine ends with it.
    if (state.mainKnown) Sys().CloseMain();
  }
};
StateHolder& Holder() {
  static StateHolder h;
  return h;
}
}  // namespace

// Made on first use rather than by a static initialiser, so platterlib is ready when the
// device list is walked.
EngineState& St() {
  StateHolder& h = Holder();
  if (!h.ready) {
    // Set before filling, so that a nested St() call gets the state being filled instead of
    // starting it again.
    h.ready = true;
    InitState(h.state);
  }
  return h.state;
}

void ResetEngineState() {
  StateHolder& h = Holder();
  // Refilled in place: references from St() and the pointers from GetPrmBlock and GetOptBlock stay
  // valid, but changes made to the blocks are lost.
  h.state = EngineState();
  h.ready = true;
  InitState(h.state);
}

}  // namespace xfm

namespace {
// Clears the whole field first, so the text is zero-filled behind; longer text is cut to width - 1
// bytes to keep the end zero.
void SetText(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  std::strncpy(field, text, width - 1);
}

uint32_t ConvertDword(const char* name) {
  uint32_t v = 0;
  settings::Current().GetDword("Convert", name, &v);
  return v;
}

int HexNibble(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

extern "C" {

void GetInitPrm(qbnprm_s* p, optprm_s* o) {
  if (p) {
    std::memset(p, 0, sizeof *p);
    p->IR = p->IB = 256;
    p->KC = 1;
    p->SR = 1;
    p->ER = 999999;
    p->WJ = 3;
    p->DQ = p->SP = p->CH = p->CL = p->ES = 1;
    p->DC = 1;
    p->DD = 2;
    p->RC = 1000;
    p->SL = 1;
    p->SV = 1;
    p->EV = 3;
    p->TM = 1;
    p->MIR = p->MIB = 256;
    p->TSR = 1;
    p->BR = 20;
    p->PV = 2;
    p->KM = p->MK = 1;
    p->WD = 1;
    SetText(p->SH, sizeof p->SH, "A1");
    SetText(p->SO, sizeof p->SO, "SR8192");
    p->HS = 1;
    // Twelve adjacent one-byte members from JV to LS are set in one copy, so JV becomes 4, MG 40,
    // PL 30 and LS 8. Moving or inserting a member in that span shifts these defaults.
    const uint8_t wp[12] = {4, 0, 0, 0, 0, 0, 0, 1, 40, 30, 0, 8};
    std::memcpy(&p->JV, wp, sizeof wp);
    p->WV = 3;
    p->TT = 1;
    p->SC = p->SS = 1000;
    p->FT = 1;
    p->DSP = 1;
    SetText(p->macroName, sizeof p->macroName, "Macro.mcr");
    p->carried2408 = p->carried2412 = 1;
    const char* ext[6] = {".sdf", ".csv", ".txt", ".cbl", ".fmt", ".ibm"};
    for (int i = 0; i < 6; ++i) SetText(p->pcExt[i], sizeof p->pcExt[i], ext[i]);
    const uint8_t flags[6] = {1, 1, 1, 0, 1, 1};
    std::memcpy(p->mainFlags, flags, sizeof flags);
    p->AV = 5;
    p->y2kRecLen = p->y2kBlkLen = 256;
    const uint16_t* list = xfm::Sys().DevList();
    // The list ends at a zero word, and at most 64 entries are read. The first code whose low byte
    // is 0x90 to 0x9F wins and loses its high byte: 0x0190 gives 0x90. With no match ID stays 0.
    for (int i = 0; list && i < 64 && list[i]; ++i) {
      if ((list[i] & 0xF0) == 0x90) {
        p->ID = list[i] & 0xFF;
        break;
      }
    }
    p->CD = p->PD = p->BD = p->FD = p->ID;
  }
  if (o) {
    std::memset(o, 0, sizeof *o);
    // These flags are characters, so the zero bytes left by memset would not mean "off".
    o->IBMFLG = o->FATJIS = o->FAT256 = o->DKCHG = '0';
    o->PTOS_HDD = o->EOFWRT = o->ITYPE = o->TRKFLG = o->CLDFLG = '0';
    o->DCOD = '2';
    o->ADYY = 88;
    const uint16_t* list = xfm::Sys().DevList2();
    for (int i = 0; list && i < 64 && list[i]; ++i) {
      // The reverse choice to ID: the first code outside 0x90 to 0x9F, kept with its high byte.
      if ((list[i] & 0xF0) != 0x90) {
        o->HDD_NO = list[i];
        break;
      }
    }
  }
  // Must come last, since the clearing above would wipe the values read from the settings.
  GetInitPrm2(p, o);
}

void GetInitPrm2(qbnprm_s* p, optprm_s* o) {
  if (p) {
    p->rawFddIo = GetRAWFDDIO();
    p->lfAllXfmName = static_cast<uint8_t>(ConvertDword("LFDAllXfmNmSet"));
  }
  if (o) {
    // The mask keeps four digits, which with the end zero exactly fill the five-byte field:
    // 0x1F040 becomes "F040".
    std::snprintf(o->internalGaiji, sizeof o->internalGaiji, "%04X",
                  ConvertDword("InternalGaijiStart") & 0xFFFF);
    std::snprintf(o->dosGaiji, sizeof o->dosGaiji, "%04X", ConvertDword("DosGaijiStart") & 0xFFFF);
    int32_t mode = static_cast<int32_t>(ConvertDword("DosGaijiMode"));
    o->dosGaijiMode = static_cast<int16_t>(mode >= 0 && mode <= 2 ? mode : 0);
    int32_t skip = static_cast<int32_t>(ConvertDword("SkipByte"));
    // Clamped before narrowing to 16 bits: 40000 gives 32767, and a stored 0xFFFFFFFF reads as -1
    // and gives 0.
    o->skipByte = static_cast<int16_t>(skip < 0 ? 0 : skip > 32767 ? 32767 : skip);
    std::string sign;
    if (settings::Current().GetString("Convert", "IbmSignSet", &sign)) {
      // The digit is stored as a number, so "C" gives 12. A "0", a non-hex character or a missing
      // one leaves the field as it was.
      if (sign.size() > 0 && HexNibble(sign[0]) > 0) o->plusSign = uint8_t(HexNibble(sign[0]));
      if (sign.size() > 1 && HexNibble(sign[1]) > 0) o->minusSign = uint8_t(HexNibble(sign[1]));
    }
    int32_t signMode = static_cast<int32_t>(ConvertDword("SignMode"));
    o->signMode = static_cast<int16_t>(signMode == 1 ? 1 : 0);
    o->methodSP = ConvertDword("MethodSP");
  }
}

void GetMachinePrm(qbnprm_s* p) {
  if (!p) return;
  settings::Store& st = settings::Current();
  p->osKind = st.IsNT() ? 4 : 1;
  p->rawFddIo = GetRAWFDDIO();
  std::string path;
  // Not only a read: one trailing backslash is removed and the shortened path is written back to
  // the settings.
  if (st.GetString("Config", "PATH", &path) && !path.empty() && path.back() == '\\') {
    path.pop_back();
    st.SetString("Config", "PATH", path);
  }
  p->ptosHddPresent = 0;
  // Only the Windows 9x value 1 passes here; on NT ptosHddPresent stays 0 without a look at the
  // device list.
  if (p->osKind < 2) {
    const uint16_t* list = ibm_drvmod_set(1, 1, 0x80);
    (void)list;
    list = xfm::Sys().DevList2();
    for (int i = 0; list && i < 64 && list[i]; ++i)
      if ((list[i] & 0xF0) != 0x90) p->ptosHddPresent = 1;
  }
}

// The caller owns the returned copy and frees it with delete[]; nullptr means the path could not
// be read.
char* GetZelkPath() {
  std::string path;
  if (!settings::Current().GetString("Config", "PATH", &path)) return nullptr;
  char* out = new char[path.size() + 1];
  std::memcpy(out, path.c_str(), path.size() + 1);
  return out;
}

// The stored flag is inverted: 0 gives 1, and any other value gives 0.
int32_t GetRAWFDDIO() {
  uint32_t v = 0;
  settings::Current().GetDword("Config", "通信ONLY", &v);
  return v == 0 ? 1 : 0;
}

qbnprm_s* GetPrmBlock() { return &xfm::St().own.prm; }
optprm_s* GetOptBlock() { return &xfm::St().own.opt; }

}  // extern "C"
