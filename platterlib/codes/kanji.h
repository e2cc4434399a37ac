// Office-computer kanji codes: the code kinds (values 0-10 of parameter key KC) with their
// shift codes, the IBM kanji tables JIS.TBL / IBM.TBL, the built-in special pairs, the
// special-kanji table (.KTB), gaiji settings, and one double-byte character each way.
// Pairs are two bytes, first byte first. Direction 1: Shift-JIS -> office, 0: the reverse.
#pragma once
#include <cstdint>

extern "C" {

enum {
  KC_NO = 0, KC_INTERNAL = 1, KC_JIPSE = 2, KC_IBM = 3, KC_JEF9 = 4, KC_JEF12 = 5,
  KC_KEIS = 6, KC_MELCOM = 7, KC_HAYAC = 8, KC_JIS = 9, KC_JISCOUNT = 10
};

// Kanji tables from "<folder>JIS.TBL" and "<folder>IBM.TBL": 0, or -1/-2 (memory),
// -3/-4 (JIS.TBL missing / short), -5/-6 (IBM.TBL missing / short). Loaded once.
int16_t kan_init(const char* folder);
int16_t kan_term(void);

// Special-kanji table in memory: 8,009 bytes ("ETK", count, 2,000 entries, 4 settings).
int16_t extknj_init(void);
int16_t extknj_term(void);
uint8_t* get_knjptr(void);
// Loads block 0 (A, by Shift-JIS) or 1 (B, by office code) of a .KTB: 0, -1, -2 (magic).
int16_t knjlod(const char* file, int16_t block);
int16_t etcknj_bufinit(const char* file, int16_t mode, uint16_t officeStart, uint16_t pcStart,
                       int16_t handling);
int16_t etcknj_bufterm(void);
int16_t etcknj_xfm(uint8_t* code, int16_t direction);
int16_t SetGaijiMode(int16_t mode);
int16_t nxfm_set(int16_t flag);
int16_t nxfm_get(void);

// Special kanji, then the kind's built-in pairs: 1 when converted into the other pair.
int16_t kstmxfm(int16_t direction, uint8_t* office, uint8_t* sjis, int16_t kind);
int16_t kstm_spcl(int16_t direction, uint8_t* office, uint8_t* sjis, int16_t kind);

// Shift codes. The checks read up to kiolen(kind) bytes at p.
int16_t kiolen(int16_t kind);
int16_t kio_in_chk(const uint8_t* p, int16_t kind);
int16_t kio_out_chk(const uint8_t* p, int16_t kind);
int16_t kio_in_set(uint8_t* dst, int16_t kind);
int16_t kio_out_set(uint8_t* dst, int16_t kind);

void kstm_tosj(uint8_t* sjis, const uint8_t* office, int16_t kind);
void kstm_fromsj(uint8_t* office, const uint8_t* sjis, int16_t kind);
void jis2sjs_g(uint8_t* first, uint8_t* second);

}  // extern "C"
