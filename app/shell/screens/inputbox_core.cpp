// The input box's control file and the layout of its groups.
#include "app/shell/screens/inputbox_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace inputbox {

// A group is a run of rows whose last field is 1, closed by a row with 0. In the field groups the
// closing row is the caption, which AddGroup still puts at the left of the column. A width of 0
// means the length of the text. The row with id 0 ends the table, and the searches below rely on
// it.
const Row kGroupTable[] = {
    {5000, kDrive, nullptr, 30, 1},
    {-1, kCaption, "PTOSﾄﾞﾗｲﾌﾞ", 0, 0},
    {5001, kEdit, nullptr, 17, 1},
    {5007, kButton, "参照", 0, 1},
    {-1, kCaption, "PTOSﾌｧｲﾙ名", 0, 0},
    {5002, kList, nullptr, 16, 1},
    {-1, kCaption, "漢字ｺｰﾄﾞ", 0, 0},
    {5003, kEdit, nullptr, 4, 1},
    {-1, kNote, "(1～8192)", 0, 1},
    {-1, kCaption, "ﾚｺｰﾄﾞ長", 0, 0},
    {5004, kEdit, nullptr, 4, 1},
    {-1, kNote, "(1～8192)", 0, 1},
    {-1, kCaption, "ﾌﾞﾛｯｸ長", 0, 0},
    {5005, kDrive, nullptr, 30, 1},
    {-1, kCaption, "PTOSﾄﾞﾗｲﾌﾞ", 0, 0},
    {5006, kEdit, nullptr, 17, 1},
    {5008, kButton, "参照", 4, 1},
    {-1, kCaption, "複写先ﾌｧｲﾙ名", 0, 0},
    {5100, kDrive, nullptr, 30, 1},
    {-1, kCaption, "ﾃﾞｨﾚｸﾄﾘﾄﾞﾗｲﾌﾞ", 0, 0},
    {5101, kEdit, nullptr, 8, 1},
    {5104, kButton, "参照", 0, 1},
    {5105, kButton, "ﾃﾞｨﾚｸﾄﾘ編集(&D)", 0, 1},
    {5103, kNote, "(        )", 0, 1},
    {-1, kCaption, "ﾃﾞｨﾚｸﾄﾘ名", 0, 0},
    {5102, kDrive, nullptr, 30, 1},
    {-1, kCaption, "ﾃﾞｰﾀﾄﾞﾗｲﾌﾞ", 0, 0},
    {5201, kRadio, "LANPLAN4", 0, 1},
    {5202, kRadio, "LANPLAN5.6.7", 0, 1},
    {-1, kCaption, "LANPLAN種別", 0, 0},
    {5203, kRadio, "双方向変換", 0, 1},
    {5204, kRadio, "片方向強制変換", 0, 1},
    {-1, kCaption, "関数変換ﾓｰﾄﾞ", 0, 0},
    {5205, kRadio, "計算結果を変換", 0, 1},
    {5206, kRadio, "関数文字列に変換", 0, 1},
    {-1, kCaption, "未対応関数処理", 0, 0},
    {5300, kDrive, nullptr, 30, 1},
    {-1, kCaption, "RERARID文書ﾄﾞﾗｲﾌﾞ", 0, 0},
    {5301, kEdit, nullptr, 10, 1},
    {5306, kButton, "参照", 0, 1},
    {5307, kButton, "文書媒体初期化(&I)", 0, 1},
    {-1, kCaption, "RERARID文書番号", 0, 0},
    {5302, kRadio, "全角漢字に変換", 0, 1},
    {5303, kRadio, "半角空白に変換", 0, 1},
    {-1, kCaption, "半角漢字の処理", 0, 0},
    {5304, kRadio, "空白に変換", 0, 1},
    {5305, kRadio, "罫線に変換", 0, 1},
    {-1, kCaption, "罫線の処理", 0, 0},
    {5308, kRadio, "RERARID4.5", 0, 1},
    {5309, kRadio, "RERARID6", 0, 1},
    {5310, kRadio, "RERARID7", 0, 1},
    {-1, kCaption, "RERARID種別", 0, 0},
    {5400, kEdit, nullptr, 8, 1},
    {5403, kButton, "参照", 0, 1},
    {-1, kCaption, "SUL/JMLﾌｧｲﾙ名", 0, 0},
    {5401, kEdit, nullptr, 8, 1},
    {5404, kButton, "参照", 0, 1},
    {-1, kCaption, "SUL/JMLﾒﾝﾊﾞ名", 0, 0},
    {5402, kEdit, nullptr, 8, 1},
    {5405, kButton, "参照", 0, 1},
    {-1, kCaption, "BASICﾌｧｲﾙ名", 0, 0},
    {5406, kRadio, "INTERNAL", 0, 1},
    {5407, kRadio, "JIPS(E)", 0, 1},
    {-1, kCaption, "PTOS漢字ｺｰﾄﾞ", 0, 0},
    {5408, kRadio, "CBL", 0, 1},
    {5409, kRadio, "DAT", 0, 1},
    {5410, kRadio, "FRT", 0, 1},
    {5411, kRadio, "C", 0, 1},
    {5412, kRadio, "JS", 0, 1},
    {5413, kRadio, "MNU", 0, 1},
    {-1, kCaption, "ﾃｷｽﾄﾀｲﾌﾟ", 0, 0},
    {5500, kEdit, nullptr, 40, 1},
    {5502, kButton, "参照", 0, 1},
    {-1, kCaption, "通信ﾌｧｲﾙ名", 0, 0},
    {5503, kEdit, nullptr, 40, 1},
    {5505, kButton, "参照", 0, 1},
    {-1, kCaption, "ﾃﾞｨﾚｸﾄﾘﾌｧｲﾙ名", 0, 0},
    {5506, kEdit, nullptr, 4, 1},
    {-1, kNote, "(1～8192)", 0, 1},
    {-1, kCaption, "ﾚｺｰﾄﾞ長", 0, 0},
    {5507, kEdit, nullptr, 4, 1},
    {-1, kNote, "(1～8192)", 0, 1},
    {-1, kCaption, "ﾌﾞﾛｯｸ長", 0, 0},
    {6000, kEdit, nullptr, 40, 1},
    {6821, kButton, "参照", 0, 1},
    {-1, kCaption, "MS-DOSﾌｧｲﾙ名", 0, 0},
    {6001, kEdit, nullptr, 40, 1},
    {6002, kButton, "参照", 0, 1},
    {6003, kButton, "作成(&E)", 0, 1},
    {-1, kCaption, "ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ名", 0, 0},
    {6100, kRadio, "WJ1", 0, 1},
    {6101, kRadio, "WJ2", 0, 1},
    {6102, kRadio, "WJ3", 0, 1},
    {-1, kCaption, "ﾛｰﾀｽ1-2-3種別", 0, 0},
    {6103, kRadio, "しない", 0, 1},
    {6104, kRadio, "する", 0, 1},
    {-1, kCaption, "罫線最適化", 0, 0},
    {6202, kRadio, "XLS(95)", 0, 1},
    {6203, kRadio, "XLS(97/2000)", 0, 1},
    {-1, kCaption, "MS-Excel種別", 0, 0},
    {6304, kRadio, "MDB(95)", 0, 1},
    {6305, kRadio, "MDB(97)", 0, 1},
    {6306, kRadio, "MDB(2000)", 0, 1},
    {-1, kCaption, "MS-Access種別", 0, 0},
    {6205, kCombo, nullptr, 32, 1},
    {-1, kCaption, "MS-Excelｼｰﾄ名", 0, 0},
    {6301, kCombo, nullptr, 32, 1},
    {-1, kCaption, "MS-Accessﾃｰﾌﾞﾙ名", 0, 0},
    {6400, kRadio, "JXW", 0, 1},
    {6401, kRadio, "JSW", 0, 1},
    {6402, kRadio, "JAW", 0, 1},
    {6403, kRadio, "JBW", 0, 1},
    {-1, kCaption, "一太郎種別", 0, 0},
    {6600, kRadio, "囲む(K3)", 0, 1},
    {6601, kRadio, "囲まない", 0, 1},
    {-1, kCaption, "文字項目の””囲み", 0, 0},
    {6602, kRadio, "ｶﾝﾏ", 0, 1},
    {6603, kRadio, "ﾀﾌﾞ", 0, 1},
    {-1, kCaption, "項目間の区切り文字", 0, 0},
    {6604, kRadio, "削除する", 0, 1},
    {6605, kRadio, "削除しない", 0, 1},
    {-1, kCaption, "行末尾の空白", 0, 0},
    {6606, kRadio, "無し", 0, 1},
    {6607, kRadio, "空白", 0, 1},
    {6608, kRadio, "ｶﾝﾏ", 0, 1},
    {6609, kRadio, "ﾀﾌﾞ", 0, 1},
    {-1, kCaption, "項目間の区切り文字", 0, 0},
    {6610, kRadio, "付いている", 0, 1},
    {6611, kRadio, "付いていない", 0, 1},
    {-1, kCaption, "改行文字", 0, 0},
    {6612, kRadio, "削除する", 0, 1},
    {6613, kRadio, "削除しない", 0, 1},
    {-1, kCaption, "末尾の空白削除", 0, 0},
    {6700, kEdit, nullptr, 4, 1},
    {-1, kNote, "(1～8192)", 0, 1},
    {-1, kCaption, "MS-DOSﾚｺｰﾄﾞ長", 0, 0},
    {6802, kRadio, "ASCIIｺｰﾄﾞに変換", 0, 1},
    {6803, kRadio, "2ﾊﾞｲﾄ系半角に変換", 0, 1},
    {-1, kCaption, "半角漢字の処理", 0, 0},
    {6804, kRadio, "改行文字を削除", 0, 1},
    {6805, kRadio, "そのまま", 0, 1},
    {-1, kCaption, "改行の処理", 0, 0},
    {6806, kRadio, "削除する", 0, 1},
    {6807, kRadio, "空白に変換", 0, 1},
    {-1, kCaption, "修飾文字の処理", 0, 0},
    {6808, kRadio, "A4", 0, 1},
    {6809, kRadio, "A5", 0, 1},
    {6810, kRadio, "A6", 0, 1},
    {6811, kRadio, "B4", 0, 1},
    {6812, kRadio, "B5", 0, 1},
    {-1, kCaption, "用紙サイズ", 0, 0},
    {6813, kRadio, "縦", 0, 1},
    {6814, kRadio, "横", 0, 1},
    {-1, kCaption, "用紙挿入方向", 0, 0},
    {6815, kRadio, "縦", 0, 1},
    {6816, kRadio, "横", 0, 1},
    {-1, kCaption, "入力方向", 0, 0},
    {6817, kEdit, nullptr, 2, 1},
    {-1, kNote, "(1～99 全角単位)", 0, 1},
    {-1, kCaption, "１行の文字数", 0, 0},
    {6818, kEdit, nullptr, 2, 1},
    {-1, kNote, "(1～75)", 0, 1},
    {-1, kCaption, "１頁の行数", 0, 0},
    {6819, kEdit, nullptr, 2, 1},
    {-1, kNote, "(0～99)", 0, 1},
    {-1, kCaption, "上余白", 0, 0},
    {6820, kEdit, nullptr, 2, 1},
    {-1, kNote, "(0～99)", 0, 1},
    {-1, kCaption, "左余白", 0, 0},
    {9001, kRadio, "使用する", 0, 1},
    {9002, kRadio, "使用しない", 0, 1},
    {-1, kCaption, "ﾌｨｰﾙﾄﾞ情報ﾌｧｲﾙ", 0, 0},
    {9003, kRadio, "EBCDIC", 0, 1},
    {9004, kRadio, "ASCII", 0, 1},
    {-1, kCaption, "表示ｷｬﾗｸﾀ", 0, 0},
    {9005, kRadio, "ｾｸﾀ", 0, 1},
    {9006, kRadio, "ﾚｺｰﾄﾞ", 0, 1},
    {-1, kCaption, "表示ﾓｰﾄﾞ", 0, 0},
    {9007, kEdit, nullptr, 17, 1},
    {-1, kCaption, "新ﾌｧｲﾙ名", 0, 0},
    {9008, kEdit, nullptr, 6, 1},
    {-1, kNote, "(1～999999)", 0, 1},
    {-1, kCaption, "ﾚｺｰﾄﾞ件数", 0, 0},
    {9009, kRadio, "256", 0, 1},
    {9010, kRadio, "512", 0, 1},
    {9011, kRadio, "1024", 0, 1},
    {9012, kRadio, "ﾎﾞﾘｭｰﾑID・所有者ID変更", 0, 1},
    {9013, kRadio, "ｸｲｯｸﾌｫｰﾏｯﾄ", 0, 1},
    {-1, kCaption, "ｾｸﾀ長", 0, 0},
    {9014, kEdit, nullptr, 6, 1},
    {-1, kCaption, "ﾎﾞﾘｭｰﾑID", 0, 0},
    {9015, kEdit, nullptr, 14, 1},
    {-1, kCaption, "所有者ID", 0, 0},
    {9016, kEdit, nullptr, 5, 1},
    {-1, kNote, "(4～65535)", 0, 1},
    {-1, kCaption, "確保するｾｸﾀ数", 0, 0},
    {9017, kEdit, nullptr, 5, 1},
    {-1, kNote, "(78～32767)", 0, 1},
    {-1, kCaption, "確保するﾚｺｰﾄﾞ数", 0, 0},
    {9018, kRadio, "SUL", 0, 1},
    {9019, kRadio, "JML", 0, 1},
    {-1, kCaption, "ﾗｲﾌﾞﾗﾘ種別", 0, 0},
    {10100, kEdit, nullptr, 6, 1},
    {-1, kNote, "(1～999999)", 0, 1},
    {-1, kCaption, "開始行", 0, 0},
    {10101, kEdit, nullptr, 6, 1},
    {-1, kNote, "(1～999999)", 0, 1},
    {-1, kCaption, "終了行", 0, 0},
    {10102, kRadio, "する", 0, 1},
    {10103, kRadio, "しない", 0, 1},
    {-1, kCaption, "座標補正", 0, 0},
    {10104, kEdit, nullptr, 7, 1},
    {-1, kCaption, "開始セル", 0, 0},
    {10105, kEdit, nullptr, 7, 1},
    {-1, kCaption, "終了セル", 0, 0},
    {10106, kRadio, "確認", 0, 1},
    {10107, kRadio, "中止", 0, 1},
    {10108, kRadio, "削除後変換", 0, 1},
    {10109, kRadio, "既存ﾌｧｲﾙに追加", 0, 1},
    {10110, kRadio, "既存ﾌｧｲﾙに変換", 0, 1},
    {-1, kCaption, "二重登録", 0, 0},
    {10112, kList, nullptr, 16, 1},
    {-1, kCaption, "変換後の起動", 0, 0},
    {1, kEndButton, "ＯＫ(&O)", 0, 1},
    {2, kEndButton, "ｷｬﾝｾﾙ(&C)", 0, 0},
    {0, 0, nullptr, 0, 0},
};

// The closing row with id 0 is not counted.
size_t GroupTableRows() {
  size_t n = 0;
  while (kGroupTable[n].id != 0) ++n;
  return n;
}

// The file is a list of 32-bit little-endian ids, put together byte by byte so that neither
// alignment nor the host's byte order matters. The bytes 88 13 00 00 give 5000. A zero id ends the
// list, as do kCtlIds entries or fewer than four bytes left over.
std::vector<uint32_t> ParseControlFile(const uint8_t* data, size_t size) {
  std::vector<uint32_t> ids;
  size = std::min(size, kCtlBytes);
  for (size_t at = 0; ids.size() < kCtlIds && at + 4 <= size; at += 4) {
    const uint32_t id = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                        uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    if (id == 0) break;
    ids.push_back(id);
  }
  return ids;
}

// A file that cannot be opened reads as zero bytes and gives an empty list, for which
// Layout::AddAll still adds the end buttons.
std::vector<uint32_t> ReadControlFile(const char* path) {
  uint8_t buf[kCtlBytes] = {};
  size_t got = 0;
  if (FILE* f = std::fopen(path, "rb")) {
    got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
  }
  return ParseControlFile(buf, got);
}

Layout::Layout(int32_t cw, int32_t ch, int32_t screenHeight)
    : cw_(cw), ch_(ch), screenH_(screenHeight) {}

namespace {

// Walks back while the row above says that more follows. From 5007 it steps to 5001 and stops
// there, because the caption above that row closes the previous group.
size_t GroupStart(size_t row) {
  while (row > 0 && kGroupTable[row - 1].more) --row;
  return row;
}

}  // namespace

// Places the group that contains the id and moves on to the next place in the column. Answers 0
// for an id that the table does not have and 1 otherwise, also when the group was placed earlier.
int Layout::AddGroup(uint32_t id) {
  // -1 marks the texts without id: no control file id names them.
  const int32_t want = static_cast<int32_t>(id);
  if (want == 0 || want == -1) return 0;
  size_t row = 0;
  while (kGroupTable[row].id != 0 && kGroupTable[row].id != want) ++row;
  if (kGroupTable[row].id == 0) return 0;
  // The whole group, from its first row, once: an id inside a group shows that group.
  const size_t start = GroupStart(row);
  // Groups are remembered by their first row, so two ids of one group, such as 5001 and 5007, do
  // not create its controls twice.
  if (std::find(done_.begin(), done_.end(), start) != done_.end()) return 1;
  done_.push_back(start);
  row = start;

  // Taken before this group widens the extent: the end buttons are lined up from the right edge of
  // what is already placed.
  int32_t rightEdge = extentW_;
  bool firstEnd = true;
  uint32_t groupStyle = style::kGroup;
  // Fields start 21 cells into the column, after the 20 cells of the caption and one cell of gap.
  // With a cell of 8 by 16 that is 168 pixels in, and each control is 24 pixels high.
  int32_t left = columnLeft_ + cw_ + 20 * cw_, top = nextTop_;
  int32_t bottom = nextTop_ + ch_ + ch_ / 2;
  // A full control list cuts the group short. Otherwise the loop ends at the row whose more field
  // is 0; the last group has one too, so the table's closing row is never laid out.
  for (; static_cast<int32_t>(controls_.size()) < kCapacity; ++row) {
    const Row& r = kGroupTable[row];
    const int32_t len = r.text ? static_cast<int32_t>(std::strlen(r.text)) : 0;
    // For text without a fixed width this counts bytes, not characters, so the width depends on
    // the encoding the table is compiled in.
    const int32_t w = r.width ? r.width : len;
    int32_t right = left + w * cw_;
    // The caption is the last row of its group but belongs in front, so it leaves the running
    // position and takes the 20 cells at the column's left edge.
    if (r.kind == kCaption) {
      left = columnLeft_;
      right = columnLeft_ + 20 * cw_;
    }
    Control c{r.id, r.kind, r.text ? r.text : "", {left, top, right, bottom},
              style::kVisible, "STATIC"};
    switch (r.kind) {
      case kNote:
      case kCaption:
        right += 2;
        c.rc = {left, top + 4, right, bottom};
        c.style |= style::kGroup;
        break;
      case kEdit:
        right += cw_;
        c.rc = {left, top + 2, right, bottom + 2};
        c.style |= style::kBorder | style::kTabStop | style::kAutoHScroll;
        c.windowClass = "EDIT";
        break;
      case kButton:
        right += cw_;
        c.rc = {left, top + 2, right, bottom + 2};
        c.windowClass = "BUTTON";
        break;
      case kCombo:
      case kList:
        // Three extra cells are added to the list's text width, and kCombo and kList differ only
        // in the drop-down style.
        right += 3 * cw_;
        c.rc = {left, top, right, bottom};
        c.style |= style::kVScroll | style::kTabStop |
                   (r.kind == kCombo ? style::kDropDown : style::kDropDownList);
        c.windowClass = "COMBOBOX";
        break;
      case kRadio:
        right += 4 * cw_;
        c.rc = {left, top, right, bottom};
        // Only the first radio button of a group carries the group style. Windows then treats
        // those after it as one set in which a single button is checked; the style on each would
        // make every button a set of its own.
        c.style |= style::kTabStop | style::kAutoRadio | groupStyle;
        groupStyle = 0;
        c.windowClass = "BUTTON";
        // This extra cell is spacing only: the rectangle is already stored, but the next control
        // and the extent take it into account.
        right += cw_;
        break;
      case kDrive:
        right += cw_;
        c.rc = {left, top, right, bottom};
        c.style |= style::kTabStop;
        c.windowClass = "BUTTON";
        break;
      case kEndButton: {
        // top and bottom carry over from row to row, so the half-line drop is applied once and
        // both buttons stay on one line.
        if (firstEnd) {
          top += ch_ / 2;
          bottom += ch_ / 2;
          firstEnd = false;
        }
        // The buttons are placed from right to left. With an edge of 500, a width of 80 and
        // 8-pixel cells, the first covers 420 to 500 and the edge moves to 418, so the next ends 2
        // pixels to its left.
        const int32_t width = right + cw_ - left;
        left = rightEdge - width;
        rightEdge -= width + cw_ / 3;
        right = left + width;
        c.rc = {left, top, right, bottom};
        c.style |= style::kTabStop | (r.id == 1 ? style::kDefPush : 0);
        c.windowClass = "BUTTON";
        break;
      }
      default:
        break;
    }
    // The extents only grow, and cover all columns so far. The caption, whose right edge lies
    // further left, therefore cannot shrink them.
    extentW_ = std::max(extentW_, right);
    extentH_ = std::max(extentH_, bottom);
    controls_.push_back(std::move(c));
    if (!r.more) break;
    left = right + cw_ / 3;
  }
  // Groups are two cell heights apart: 32 pixels at a height of 16, which leaves 8 below the
  // 24-pixel controls.
  nextTop_ += 2 * ch_;
  // Starts a new column when the next group would begin in the lowest 80 pixels of the screen. The
  // column starts 30 pixels right of the widest control so far, so it clears every earlier column.
  // On a screen 120 high the limit is 40, and a group at 10 is already the last in its column.
  if (nextTop_ > screenH_ - 80) {
    nextTop_ = 10;
    columnLeft_ = extentW_ + 30;
  }
  return 1;
}

void Layout::AddAll(const std::vector<uint32_t>& ids) {
  // The end buttons come last, whatever the file names.
  for (uint32_t id : ids)
    if (id != 1 && id != 2) AddGroup(id);
  // Added even for an empty list, so the box has its OK and cancel buttons. If 1 or 2 in the file
  // were not skipped above, the group would be marked as done too early and could not come last.
  AddGroup(kEndGroup);
}

// Adds the frame and 10 spare pixels to the extent and centres the result. An extent of 400 by 300
// with a frame of 6 by 25 on a 1024 by 768 screen gives 416 by 335 at (304, 216). A window larger
// than the screen gets a negative position.
Rect PlaceWindow(int32_t extentW, int32_t extentH, int32_t frameW, int32_t frameH,
                 int32_t screenW, int32_t screenH) {
  const int32_t w = extentW + frameW + 10, h = extentH + frameH + 10;
  const int32_t x = (screenW - w) / 2, y = (screenH - h) / 2;
  return {x, y, x + w, y + h};
}

// The tests run in order and a later match replaces an earlier one, so a low byte of 0x81 to 0x83
// wins over any family: 0x81000082 gives 1021. The answer is 0 when nothing matches.
uint32_t TextInputPage(uint32_t pg, char ibmflg) {
  const uint32_t masked = pg & 0xFF100000u, low = pg & 0xFFu;
  uint32_t page = 0;
  const uint32_t family = masked >> 24;
  if (family >= 0x81 && family <= 0x85) {
    // Each family has two pages, the second for codes with bit 20 clear, and any ibmflg other than
    // '0' moves them up by 10. 0x83000000 with '0' gives 1006, and 0x83100000 with '1' gives 1015.
    const uint32_t toPc = (masked & 0x00100000u) ? 0 : 1;
    page = 1001 + 2 * (family - 0x81) + toPc + (ibmflg == '0' ? 0 : 10);
  }
  // The year-2000 rewrite has containers of its own, as on the main dialog.
  if (masked == 0x87100000u) page = ibmflg == '0' ? 1023 : 1024;
  if (masked == 0x06000000u) page = 1021;
  if (masked == 0x1C000000u) page = 101;
  if ((low >= 0x81 && low <= 0x83) || masked == 0x14000000u) page = 1021;
  return page;
}

}  // namespace inputbox
