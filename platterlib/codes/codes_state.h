// Process-wide state of the code and kanji routines, held in one object so tests can reset it.
#pragma once
#include <cstdint>
#include <memory>

namespace codes {

constexpr int kJisTblEntries = 7600;   // JIS.TBL: IBM code -> Shift-JIS
constexpr int kIbmTblEntries = 7806;   // IBM.TBL: Shift-JIS -> IBM code
constexpr int kKtbMaxEntries = 2000;
constexpr int kKtbSize = 8009;         // header 5, entries 8,000, settings 4
constexpr int kKtbSettings = 8005;

struct State {
  // Single-byte codes.
  int16_t codeKind = 0;
  int16_t codeLock = 0;
  int16_t fillChar = 0x40;
  bool etoaLoaded = false, atoeLoaded = false;
  uint8_t etoaFile[256] = {};
  uint8_t atoeFile[256] = {};

  // Kanji tables, 16-bit codes (first byte high).
  std::unique_ptr<uint16_t[]> jisTbl, ibmTbl;
  bool kanLoaded = false;

  // Special kanji and gaiji.
  std::unique_ptr<uint8_t[]> ktb;
  int16_t gaijiMode = 0;
  uint16_t officeGaijiStart = 0;
  uint16_t pcGaijiStart = 0x7621;
  int16_t gaijiHandling = 0;
  int16_t substitute = 0;

  // Byte count of the current kind-10 run.
  int32_t runCount = 0;

  // Conversion tables made from the settings above, each valid while its generation is the
  // present one; every change of a setting or a table starts a new generation.
  uint32_t generation = 1;
  struct Pairs {
    std::unique_ptr<uint16_t[]> table;  // 65,536 pairs, each stored in output byte order
    uint32_t generation = 0;
  };
  Pairs toSjis[11], toSjisBlanked[11], fromSjis[11];
  // What those start from: kstm_tosj (by substitution flag, raw and blanked) and kstm_fromsj
  // of every pair, valid while the kanji tables stay (kanGeneration).
  uint32_t kanGeneration = 1;
  Pairs toSjisBase[11][2][2], fromSjisBase[11];
  uint8_t singleToPc[256] = {};    // i_a2, bytes below 0x20 made blanks
  uint8_t singleFromPc[256] = {};  // a_i2
  uint32_t singleToPcGen = 0, singleFromPcGen = 0;
  // singleToPc for two record bytes at once: index first | second << 8, the two PC bytes
  // as first | second << 8 (65,536 entries, made on first use in each generation).
  std::unique_ptr<uint16_t[]> singlePairsToPc;
  uint32_t singlePairsToPcGen = 0;
  // singleFromPc the same way.
  std::unique_ptr<uint16_t[]> singlePairsFromPc;
  uint32_t singlePairsFromPcGen = 0;
};

extern State g_state;
inline State& St() { return g_state; }
void ResetState();  // everything back to the start-up values (tables freed)

}  // namespace codes
