// The product key's Convert values for single-sector index reading.
#include <windows.h>

#include "common/registry.h"
#include "platterlib/record/record.h"

namespace record {
void ReadSingleSectorValues(uint32_t* v0, uint32_t* v1) {
  *v0 = *v1 = 0;
  regkey_s* product = RegKeyTryOpenProduct();
  if (!product) return;
  regkey_s* convert = RegKeyOpenSub(product, "Convert", 0);
  if (convert) {
    *v0 = RegKeyGetDword(convert, "SingleSecterRead0");
    *v1 = RegKeyGetDword(convert, "SingleSecterRead1");
    RegKeyClose(convert);
  }
  RegKeyClose(product);
}
}  // namespace record
