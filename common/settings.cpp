/*
 * Callers reach their settings through one process-wide pointer to a store, falling back to the
 * platform's own store while none is set. The pointer is not owned: a store must outlive its use
 * here.
 */
#include "common/settings.h"

namespace settings {
Store& SystemStore();

namespace {
Store* g_store = nullptr;
// Null parts count as empty; "Config" and "Machine" give "Config\Machine".
std::string Key(const char* subkey, const char* name) {
  return std::string(subkey ? subkey : "") + "\\" + (name ? name : "");
}
}  // namespace

Store& Current() { return g_store ? *g_store : SystemStore(); }
void SetStore(Store* store) { g_store = store; }

bool MemoryStore::GetDword(const char* subkey, const char* name, uint32_t* value) {
  auto it = dwords.find(Key(subkey, name));
  if (it == dwords.end()) return false;
  *value = it->second;
  return true;
}

bool MemoryStore::GetString(const char* subkey, const char* name, std::string* value) {
  auto it = strings.find(Key(subkey, name));
  if (it == strings.end()) return false;
  *value = it->second;
  return true;
}

bool MemoryStore::SetString(const char* subkey, const char* name, const std::string& value) {
  strings[Key(subkey, name)] = value;
  return true;
}

}  // namespace settings
