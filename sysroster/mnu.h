// The family's menu and configuration files beside the programs: QZR.MNU, QZRVER.MNU,
// KISYU.MNU, DISK.MNU and QZV.MNU.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct MnuDiskInfo {
  char name[38];
  uint16_t num[9];  // num[0] is the PcFddType of the row
};
#pragma pack(pop)
static_assert(sizeof(MnuDiskInfo) == 56);

extern "C" {

void getExeTitleForMnu(char* out, int16_t appNo);
void getExeTitleForMnu2(char* out, int16_t appNo);
void getExeTitleForMnu3(char* out, int16_t appNo);
void getExeNameForMnu(char* out, int16_t appNo);
void getExeWndForMnu(char* out, int16_t appNo);
int16_t getWebUrlMnu(char* a, char* b, char* c, char* d, char* e);
int16_t getWebUrlMnu2(int16_t n, char* out);
void delAllWpOptionCom(const char* folder);
void getQzrVerStr(char* out);
void getQzrDetailVerStr(char* out);
int16_t chkPcTypeWpList(uint8_t head, const char* drivePath, int16_t list, int16_t column);
int16_t mnuDiskInfoRead(MnuDiskInfo* rows);
int16_t mnuDiskInfoReadForInst(MnuDiskInfo* rows, const char* path);
int16_t nowSettingMnuDiskInfoRead(MnuDiskInfo* row);
int16_t getMojiCodeStr(int16_t kind, int16_t n, char* out);
int16_t fnameMmojiChk(const char* name);

}  // extern "C"

namespace sysroster {

// Reads lines as the C library does in text mode with a buffer of limit + 1 bytes: a longer
// line comes in pieces. The line end is cut off (crlfCut).
class MnuLines {
 public:
  explicit MnuLines(const std::string& text) : text_(text) {}
  bool Next(size_t limit, std::string* line);

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

// QZR.MNU: key -> value (the last occurrence wins), the #WEB_PAGE lines, the #WP option
// sections named by its entries.
struct QzrMnu {
  std::map<std::string, std::string> values;
  std::vector<std::string> web;
  std::vector<std::string> wpSections;
};
QzrMnu ParseQzrMnu(const std::string& text);

struct KisyuTables {
  struct Wp {
    int type;
    std::string letters;
  };
  struct Wpw {
    int type;
    std::string col0, col1;
  };
  std::vector<Wp> wp;    // #TYPEWP, at most 10
  std::vector<Wpw> wpw;  // #TYPEWPW, at most 10
  std::vector<int> wpf;  // #TYPEWPF, at most 16
};
KisyuTables ParseKisyuMnu(const std::string& text);

// The rows of one DISK.MNU block (at most 100).
int16_t ParseDiskMnu(const std::string& text, const char* marker, MnuDiskInfo* rows);

// The entries of a QZV.MNU list ("#KNJCODE" or "#ANKCODE") and whether "#END" closed it.
std::vector<std::string> ParseQzvList(const std::string& text, const char* marker, bool* ended);

// The title, program-file and window-class keys of a suite program (nullptr outside 0-32).
struct QzrAppKeys {
  const char* title;
  const char* exe;
  const char* wnd;
};
const QzrAppKeys* QzrAppKeyRow(int16_t appNo);
// The programs whose titles carry the suite's version.
bool TitleHasVersion(int16_t appNo);

// Tests: KISYU.MNU is read again on the next check.
void ResetKisyuForTests();

}  // namespace sysroster
