// Code table: maps 32-bit codes (job codes, command codes) to handlers. Each module that
// links this file has its own table, filled at static initialisation by registrars.
#pragma once
#include <cstdint>

// The table does not know a handler's signature; each dispatcher casts to its own type.
typedef void (*CodeTblHandler)();

struct CodeTblPair {
  uint32_t code;
  CodeTblHandler handler;
};

struct CodeTbl {
  CodeTblPair* pairs;  // registration order
  int32_t count;
};

// The module's table. Zero-initialised, so registrars may run before any other initialiser.
extern CodeTbl g_CodeTbl;

void CodeTblAdd(uint32_t code, CodeTblHandler handler);
CodeTblHandler CodeTblGet(uint32_t code);

template <typename F>
inline void CodeTblAdd(uint32_t code, F* handler) {
  CodeTblAdd(code, reinterpret_cast<CodeTblHandler>(handler));
}

// One static instance per source file that owns handlers.
class CCodeTblReg {
 public:
  explicit CCodeTblReg(void (*registerFn)());
  ~CCodeTblReg();
  CCodeTblReg(const CCodeTblReg&) = delete;
  CCodeTblReg& operator=(const CCodeTblReg&) = delete;
};
