// Item ids and the folder object's portable part.
#include "sysroster/itemid.h"

#include <cstring>

#include "sysroster/helpers/zqhelp.h"

namespace sysroster {
namespace {

// Builds and reads item ids and keeps the folder object's listing. EncodeItemId and DecodeItemId
// share one byte layout, and both work out the kind from the path. ItemFolder::List fills items_
// and ids_ from the drive namespace, Find searches that listing, and Bind makes a child folder
// from an id alone. Find therefore needs a successful List first, while Bind does not.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The top byte is widened first, since shifting it as an int could reach the sign bit.
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint8_t Kind(const FolderNamespace::Item& it) {
  if (it.path.empty()) return 1;
  if (it.path.size() <= 3 && it.path.size() >= 2 && it.path[1] == ':') return 2;
  return 3;
}

}  // namespace

std::string Upper(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The second byte of a double-byte character can lie in a to z, so it is passed over; changing
    // it would make another character.
    if (zqhelp::IsLead(c)) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 32);
  }
  return s;
}

std::string LastComponent(std::string p) {
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  size_t s = p.find_last_of("\\/");
  return s == std::string::npos ? p : p.substr(s + 1);
}

std::string EncodeItemId(const FolderNamespace::Item& it) {
  size_t size = kItemIdHeader + it.name.size() + 1 + it.path.size() + 1;
  // For name Docs and path C:\Docs the size is 12 + 5 + 8 = 25. A NUL inside a text is refused
  // because the decoder would take it as the text's end.
  if (size > 0xFFFF || it.name.find('\0') != std::string::npos ||
      it.path.find('\0') != std::string::npos)
    return std::string();
  std::string s;
  s.push_back(static_cast<char>(size & 0xFF));
  s.push_back(static_cast<char>(size >> 8));
  s.push_back(static_cast<char>(kItemIdMark));
  s.push_back(static_cast<char>(Kind(it)));
  Put32(s, it.attributes);
  Put32(s, it.attr2);
  s += it.name;
  s.push_back('\0');
  s += it.path;
  s.push_back('\0');
  return s;
}

bool DecodeItemId(const uint8_t* p, size_t avail, FolderNamespace::Item* out) {
  if (!p || avail < kItemIdHeader + 2) return false;
  size_t size = p[0] | (p[1] << 8);
  if (size < kItemIdHeader + 2 || size > avail || p[2] != kItemIdMark || p[3] < 1 || p[3] > 3)
    return false;
  const char* text = reinterpret_cast<const char*>(p + kItemIdHeader);
  size_t room = size - kItemIdHeader;
  size_t n1 = strnlen(text, room);
  // The name must leave at least one byte for the path's NUL; this also keeps room - n1 - 1 below
  // from reaching 0.
  if (n1 + 1 >= room) return false;
  size_t n2 = strnlen(text + n1 + 1, room - n1 - 1);
  if (n1 + 1 + n2 + 1 != room) return false;  // the path's NUL ends the id
  FolderNamespace::Item it;
  it.attributes = Get32(p + 4);
  it.attr2 = Get32(p + 8);
  it.name = it.view = std::string(text, n1);
  it.path = std::string(text + n1 + 1, n2);
  it.systemFolder = p[3] == 1;
  if (p[3] != Kind(it)) return false;  // the kind follows from the path
  *out = it;
  return true;
}

uint16_t FirstIdSize(const void* list) {
  const uint8_t* p = static_cast<const uint8_t*>(list);
  uint16_t n = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return n < 2 ? 0 : n;  // a size below its own field is no id: the list ends
}

uint8_t* NewIdList(const std::string& id) {
  uint8_t* p = static_cast<uint8_t*>(ItemAlloc(id.size() + 2));
  if (!p) return nullptr;
  if (!id.empty()) std::memcpy(p, id.data(), id.size());
  // The two zero bytes are the size 0 that ends the list; an empty id leaves just them.
  p[id.size()] = p[id.size() + 1] = 0;
  return p;
}

SharedIdList ShareIdList(uint8_t* list) {
  if (!list) return SharedIdList();
  return SharedIdList(list, [](uint8_t* p) { ItemFree(p); });
}

FolderNamespace::Listing ItemFolder::List() {
  items_.clear();
  ids_.clear();
  listed_ = false;
  FolderNamespace::Listing r = DriveNamespace().Children(row_, &items_);
  if (r != FolderNamespace::kListed) {
    items_.clear();
    return r;
  }
  // Item i and id i belong together, since callers use Find's index on both; an item without an id
  // is therefore dropped from both.
  std::vector<FolderNamespace::Item> kept;
  for (const auto& it : items_) {
    std::string id = EncodeItemId(it);
    if (id.empty()) continue;  // texts too long for an id
    kept.push_back(it);
    ids_.push_back(id);
  }
  items_.swap(kept);
  listed_ = true;
  return r;
}

int ItemFolder::Find(const std::string& name) const {
  std::string want = Upper(name);
  for (size_t i = 0; i < items_.size(); ++i)
    if (Upper(items_[i].view) == want || Upper(LastComponent(items_[i].path)) == want)
      return static_cast<int>(i);
  return -1;
}

std::unique_ptr<ItemFolder> ItemFolder::Bind(const uint8_t* id, size_t avail) const {
  FolderNamespace::Item it;
  if (!DecodeItemId(id, avail, &it)) return nullptr;
  FolderRow r;
  r.layer = static_cast<int16_t>(row_.layer + 1);
  r.name = r.view = it.name;
  r.path = it.path;
  r.attributes = it.attributes;
  r.attr2 = it.attr2;
  r.role = it.path.empty() ? 2 : 8;
  return std::unique_ptr<ItemFolder>(new ItemFolder(r));
}

}  // namespace sysroster
