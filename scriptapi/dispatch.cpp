// ConvMacro: a file run by its kind, and the loop that runs a macro file line by line and
// reports its end to the caller.
#include <cstring>
#include <string>

#include "common/buffile.h"
#include "scriptapi/autorec.h"
#include "scriptapi/binding.h"
#include "scriptapi/host.h"
#include "scriptapi/interp.h"
#include "scriptapi/lexer.h"
#include "scriptapi/paramkeys.h"

namespace scriptapi {

namespace {

// Results other than these four, failures included, let the macro go on with its next statement.
bool IsStop(int32_t r) {
  return r == kErrMacParam || r == kErrMacStop || r == kErrMacNotFound || r == kErrMacProgram;
}

// PG must be set before the job phase is sent, because that phase reports CurrentJobCode.
int32_t StartEditor(const char* fileKey, const char* fileName, const char* job, const char* title) {
  SetConvParam(fileKey, fileName);
  SetConvParam("PG", job);
  SendPhase(kPhaseJob, intptr_t(int32_t(CurrentJobCode())));
  SendPhase(kPhaseTitle, reinterpret_cast<intptr_t>(title));
  return ::ConvStart();
}

}  // namespace

int32_t RunMacroFile(const char* fileName, int nesting) {
  CBufFile file;
  if (!file.Open(fileName, osfile::kOpenExisting, osfile::kGenericRead)) return kErrMacNotFound;
  return RunMacro(file, nesting);
}

int32_t RunMacro(CBufFile& file, int nesting) {
  MacroContext ctx;
  ctx.file = &file;
  ctx.nesting = nesting;
  int32_t stop = 0;
  for (;;) {
    // Taken before the read, so it marks where this line begins.
    ctx.lineStart = file.GetPos();
    int r = ReadMacroLine(file, ctx.lineNumber, ctx.tokens);
    if (r == kLineError) {
      stop = kErrMacProgram;
      break;
    }
    if (r == kLineEof) break;
    if (r == kLineEmpty) continue;
    // A non-zero answer stops the macro before the line runs. With no callback the answer is 0.
    if (SendPhase(kPhaseLine, ctx.lineNumber) != 0) {
      stop = kErrMacStop;
      break;
    }
    ctx.pos = 0;
    while (ctx.pos < ctx.tokens.size()) {
      size_t before = ctx.pos;
      int32_t res = ExecuteStatement(ctx);
      // Leaving before the skip below keeps ctx.pos where the failed statement left it, for the
      // caret line.
      if (IsStop(res)) {
        stop = res;
        break;
      }
      if (ctx.pos == before) ++ctx.pos;  // every statement moves on
    }
    if (stop) break;
  }
  // A parameter error is reported as the line's text and its carets in place of the stop phase.
  if (stop == kErrMacParam) {
    std::string text, carets;
    BuildErrorLines(ctx.tokens, ctx.pos, &text, &carets);
    SendPhase(kPhaseErrorLine, reinterpret_cast<intptr_t>(text.c_str()));
    SendPhase(kPhaseCaret, reinterpret_cast<intptr_t>(carets.c_str()));
    return stop;
  }
  if (stop) SendPhase(kPhaseStop, stop);
  return stop;
}

int32_t RunFileByKind(const char* fileName, int nesting) {
  if (!fileName) return kErrMacNotFound;
  const std::string name = fileName;
  // The last four characters decide the kind; shorter names count as macros.
  const std::string ext = name.size() >= 4 ? UpperMb(name.substr(name.size() - 4).c_str()) : "";
  if (ext == ".AUT") {
    // The first record runs unasked, later ones need a yes. A refusal returns 0, just as success
    // does.
    if (AutoRecordRan() &&
        Host().ShowMessage("オート変換を実行します\nよろしいですか？", "確認", kMbYesNo | kMbIconQuestion) !=
            kIdYes)
      return 0;
    // Set before the run, so a failed record counts as well.
    AutoRecordRan() = true;
    return RunAutoRecord(fileName);
  }
  if (ext == ".FLD") return StartEditor("FF", fileName, "PGFLD", "ﾌｨｰﾙﾄﾞ情報設定");
  if (ext == ".MLT") return StartEditor("FF", fileName, "PGMLT", "ﾏﾙﾁﾚｲｱｳﾄ設定");
  if (ext == ".KTB") return StartEditor("GF", fileName, "PGSKJ", "特殊漢字設定");
  return RunMacroFile(fileName, nesting);
}

}  // namespace scriptapi

extern "C" int32_t SCRIPTAPI_CALL ConvMacro(const char* fileName) {
  return scriptapi::RunFileByKind(fileName, 0);
}
