/*
 * Remembers one error pair and later turns it into an answer. setErrNo overwrites the pair and
 * faultBoxCreate reads it, so the error has to be recorded before the dialog is asked for. Both
 * work on the single state behind S(). In test mode they also append events to its log, and the
 * answer comes from the script instead of ShowDialog.
 */
#include "outside/faultbox/faultbox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace faultbox {
namespace {

struct State {
  int16_t group = 0, number = 0;
  bool test = false;
  std::vector<int16_t> answers;
  // Index of the next unused answer; it stops at answers.size() once the script is used up.
  size_t next = 0;
  std::vector<Event> log;
  std::string logPath;
};
State& S() {
  static State s;
  return s;
}

// Opens and closes the file for each event, so earlier lines are already written if the process
// ends abruptly. When the file can't be opened, the event is still kept in memory.
void Append(const Event& e) {
  State& s = S();
  s.log.push_back(e);
  if (s.logPath.empty()) return;
  if (FILE* f = std::fopen(s.logPath.c_str(), "ab")) {
    if (e.what == 'E')
      std::fprintf(f, "%d,%d\n", e.group, e.number);
    else
      std::fprintf(f, "dialog %d,%d -> %d\n", e.group, e.number, e.answer);
    std::fclose(f);
  }
}

struct Text {
  int16_t group, number;
  const char* text;
};
const Text kTexts[] = {
    {1, 2, "ディスクの種類が判定できません。\nドライブの記録密度の設定とディスクを確認して下さい。"},
    {2, 2, "この機種ではこの形式の初期化はできません。"},
    {3, 13, "このパソコンではイメージの単密度トラックを書き込めません。"},
    {12, 2, "ドライブを使用できません。\n他のプログラムが使用中です。"},
    {12, 3, "ドライブの使用を終了できません。"},
    {12, 4, "フロッピーディスクの入出力を開始できません。"},
    {12, 5, "ドライブを使用できません。\nドライバが組み込まれていません。"},
    {12, 6, "ドライブを使用できません。\nドライブが見つかりません。"},
    {12, 8, "ドライブを使用できません。\nロックできません。"},
    {14, 5, "初期化に必要なデータファイルがありません。"},
    {15, 1, "ディスクを読み込めません。\nディスクの記録密度を確認して下さい。"},
    {15, 2, "ドライブの準備ができていません。\nディスクを入れて下さい。"},
    {20, 1, "このフロッピーディスクはWindowsによって書き換えられています。\n"
            "元に戻してもよろしいですか？"},
    {20, 2, "フロッピーディスクが書き込み禁止になっています。\n"
            "書き込みを許可してから[再試行]を押して下さい。"},
};

}  // namespace

const char* MessageText(int16_t group, int16_t number) {
  for (const Text& t : kTexts)
    if (t.group == group && t.number == number) return t.text;
  return "エラーが発生しました。";
}

void StartTestMode(const std::vector<int16_t>& answers) {
  State& s = S();
  s.test = true;
  s.answers = answers;
  s.next = 0;
  s.log.clear();
}
void StopTestMode() {
  State& s = S();
  s.test = false;
  s.answers.clear();
  s.next = 0;
  s.log.clear();
  s.logPath.clear();
  // Without a new setErrNo, a dialog after this looks up 0,0, which kTexts lacks, and gets the
  // general text.
  s.group = s.number = 0;
}
const std::vector<Event>& Log() { return S().log; }

std::string LogText() {
  std::string out;
  char line[64];
  for (const Event& e : S().log) {
    if (e.what == 'E')
      std::snprintf(line, sizeof line, "%d,%d\n", e.group, e.number);
    else
      std::snprintf(line, sizeof line, "dialog %d,%d -> %d\n", e.group, e.number, e.answer);
    out += line;
  }
  return out;
}

void StartTestModeFromEnvironment() {
  StartTestModeFrom(std::getenv("VELMORA_FAULTBOX_SCRIPT"), std::getenv("VELMORA_FAULTBOX_LOG"));
}

void StartTestModeFrom(const char* script, const char* log) {
  if (!script && !log) return;
  std::vector<int16_t> answers;
  // strtol stops at the first character that is not part of a number, and one comma is skipped
  // after it. "1,0,1" gives 1, 0, 1, while "1,x,1" gives just 1, because a piece without digits
  // ends the loop.
  for (const char* p = script ? script : ""; *p;) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    answers.push_back(static_cast<int16_t>(v));
    p = *end == ',' ? end + 1 : end;
  }
  StartTestMode(answers);
  if (log) S().logPath = log;
}

// Shows the dialog for real: Windows only (faultbox_win.cpp); natively nothing to show.
int16_t ShowDialog(int16_t group, int16_t number, const char* text);

}  // namespace faultbox

extern "C" void setErrNo(int16_t group, int16_t number, int16_t, const char*) {
  auto& s = faultbox::S();
  s.group = group;
  s.number = number;
  if (s.test) faultbox::Append({'E', group, number, 0});
}

extern "C" int16_t faultBoxCreate(int16_t, int16_t) {
  auto& s = faultbox::S();
  int16_t answer;
  if (s.test) {
    // With answers {1} the first dialog returns 1 and later ones return 0.
    answer = s.next < s.answers.size() ? s.answers[s.next++] : 0;
  } else {
    answer = faultbox::ShowDialog(s.group, s.number, faultbox::MessageText(s.group, s.number));
  }
  if (s.test) faultbox::Append({'D', s.group, s.number, answer});
  return answer;
}
