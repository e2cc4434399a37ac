// Executing macro statements: the block stacks and their skipping, expressions, variables
// and the statements that reach the engine, the screen and the files.
#include "scriptapi/interp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/buffile.h"
#include "scriptapi/binding.h"
#include "scriptapi/host.h"
#include "scriptapi/lexer.h"
#include "scriptapi/macrokeys.h"
#include "scriptapi/paramkeys.h"

namespace scriptapi {

namespace {

// Result of an expression. A text keeps num at 0, so code that reads num without looking at isText
// sees 0.
struct Value {
  int32_t num = 0;
  bool isText = false;
  std::string text;
};

Value Number(int32_t n) {
  Value v;
  v.num = n;
  return v;
}

Value Text(std::string s) {
  Value v;
  v.isText = true;
  v.text = std::move(s);
  return v;
}

std::string Decimal(int32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%d", n);
  return b;
}

int32_t Wrap(uint32_t n) { return static_cast<int32_t>(n); }

bool IsPunctuation(int32_t raw) {
  switch (raw) {
    case kKwAssign: case kKwNotEqual: case kKwOpen: case kKwClose: case kKwComment:
    case kKwLineEnd: case kKwComma: case kKwColon: case kKwPlus: case kKwLess:
    case kKwGreater: case kKwMinus: case kKwTimes: case kKwDivide: case kKwLessEqual:
    case kKwGreaterEqual: case kKwContinue: case kKwOr: case kKwAnd:
      return true;
    default:
      return false;
  }
}

bool IsFunction(int32_t raw) {
  switch (raw) {
    case kKwConvParam: case kKwConvStart: case kKwConvBegin: case kKwConvEnd:
    case kKwConvMacro: case kKwConvMessage: case kKwConvInput: case kKwMsgBox: case kKwStr:
    case kKwChr:
      return true;
    default:
      return false;
  }
}

// Keeps nothing itself: block stacks, variables and the token position live in the MacroContext,
// so ExecuteStatement can build a new object each time. Expressions report failure only through
// c_.error, which callers must test before they use a value.
class Interpreter {
 public:
  explicit Interpreter(MacroContext& c) : c_(c) {}

  // Asks the IF, SELECT, FOR and DO states in that order whether to skip, and runs the statement
  // only when none of them does. IF comes first so that, after an EXITFOR inside a block IF, the
  // ENDIF still closes its level before NEXT is reached.
  int32_t Statement() {
    c_.error = false;
    const int32_t code = Code(c_.pos);
    int32_t& st = c_.ifState[c_.ifDepth];
    if (st == kKwElse) {  // condition false: looking for ELSE, ELSEIF or ENDIF
      // A nested block IF gets a level of its own that skips to its ENDIF, so its ELSE and ENDIF
      // are not taken for those of the outer IF. A one-line IF has no ENDIF and gets no level.
      if (code == kKwIf && IsBlockIf()) {
        if (!PushIf(kStateSkipToEnd)) return Fail();
      } else if (code == kKwElse) {
        st = kKwThen;
      } else if (code == kKwEndIf) {
        PopIf();
      } else if (code == kKwElseIf) {
        // The level is cleared, then If(true) tests the new condition and stores THEN or ELSE in
        // the same level.
        st = 0;
        return Finish(If(true));
      }
      return SkipLine();
    }
    if (st == kKwThen) {
      if (code == kKwEndIf) {
        PopIf();
        return SkipLine();
      }
      if (code == kKwElse || code == kKwElseIf) {
        st = kStateSkipToEnd;
        return SkipLine();
      }
    } else if (st == kStateSkipToEnd) {
      if (code == kKwIf && IsBlockIf()) {
        if (!PushIf(kStateSkipToEnd)) return Fail();
      } else if (code == kKwEndIf) {
        PopIf();
      }
      return SkipLine();
    }
    if (c_.selectState == kKwSelect) {
      if (code == kKwEndSelect) c_.selectState = 0;
      else if (code == kKwCase) return Finish(CaseTest());
      return SkipLine();
    }
    if (c_.selectState == kKwCase) {
      if (code == kKwEndSelect || code == kKwCase) {
        // Another CASE ends the branch that ran, so at most one branch runs even if later ranges
        // match too.
        c_.selectState = code == kKwCase ? kStateSkipToEnd : 0;
        return SkipLine();
      }
    } else if (c_.selectState == kStateSkipToEnd) {
      if (code == kKwEndSelect) c_.selectState = 0;
      return SkipLine();
    }
    if (c_.fors[c_.forDepth].exiting) {
      if (code == kKwFor) {
        if (c_.forDepth + 1 >= kMaxLevels) return Fail();
        // A FOR met while skipping is pushed as a level already exiting, so that its NEXT removes
        // that level and not the outer one. With EXITFOR at depth 2, an inner FOR makes 3 and two
        // NEXTs bring it back to 1.
        c_.fors[++c_.forDepth] = ForLevel{true, true};
      } else if (code == kKwNext) {
        c_.fors[c_.forDepth--] = ForLevel{};
      }
      return SkipLine();
    }
    if (c_.dos[c_.doDepth].state == kStateDoDone) {
      if (code == kKwDo) {
        if (c_.doDepth + 1 >= kMaxLevels) return Fail();
        // The same pairing for DO and LOOP, used after EXITDO and when the condition of a DO WHILE
        // or DO UNTIL ends the loop.
        c_.dos[++c_.doDepth] = DoLevel{kStateDoDone, 0, 0};
      } else if (code == kKwLoop) {
        c_.dos[c_.doDepth--] = DoLevel{};
      }
      return SkipLine();
    }
    return Finish(Exec());
  }

 private:
  MacroContext& c_;

  // --- tokens ---
  bool AtEnd() const { return c_.pos >= c_.tokens.size(); }
  const std::string& Tok(size_t i) const {
    static const std::string empty;
    return i < c_.tokens.size() ? c_.tokens[i] : empty;
  }
  // The keyword code of a token as stored (0 for a string, a comment or a non-keyword).
  int32_t Code(size_t i) const {
    const std::string& t = Tok(i);
    if (t.empty() || IsStringToken(t)) return 0;
    if (IsCommentToken(t)) return kKwComment;
    KeywordHit h = LookupKeyword(t);
    return h.found ? h.raw : 0;
  }
  bool Is(int32_t code) const { return !AtEnd() && Code(c_.pos) == code; }
  bool Expect(int32_t code) {
    if (!Is(code)) return Error();
    ++c_.pos;
    return true;
  }
  bool Error() {
    c_.error = true;
    return false;
  }
  int32_t Fail() {
    c_.error = true;
    return kErrMacParam;
  }
  int32_t Finish(int32_t r) { return c_.error ? kErrMacParam : r; }
  int32_t SkipLine() {
    c_.pos = c_.tokens.size();
    return 0;
  }
  bool LineOver(size_t i) const {
    return i >= c_.tokens.size() || IsCommentToken(c_.tokens[i]);
  }
  // After a statement: the end of the line, a comment, ":", ")", an operator or ELSE.
  bool StatementEndOk() const {
    if (LineOver(c_.pos)) return true;
    int32_t code = Code(c_.pos);
    return code == kKwColon || code == kKwElse || IsPunctuation(code);
  }
  // True when THEN is the last token apart from a comment. This tells the block form from the
  // one-line form without evaluating the condition of a skipped line.
  bool IsBlockIf() const {
    size_t end = c_.tokens.size();
    if (end && IsCommentToken(c_.tokens[end - 1])) --end;
    return end > 1 && Code(end - 1) == kKwThen;
  }
  bool PushIf(int32_t state) {
    if (c_.ifDepth + 1 >= kMaxLevels) return false;
    c_.ifState[++c_.ifDepth] = state;
    return true;
  }
  void PopIf() {
    if (c_.ifDepth > 1) c_.ifState[c_.ifDepth--] = 0;
  }
  MacroVariable* Variable(const std::string& name) {
    for (MacroVariable& v : c_.variables)
      if (v.name == name) return &v;
    return nullptr;
  }
  void AbandonLine() { c_.pos = c_.tokens.size(); }

  // --- statements ---
  int32_t Exec() {
    // A separator or a label is no statement of its own: nothing need follow it.
    if (Is(kKwColon)) {
      ++c_.pos;
      return 0;
    }
    if (c_.pos == 0 && Code(0) == 0 && !IsStringToken(Tok(0)) && Code(1) == kKwColon) {
      c_.pos = 2;
      return 0;
    }
    int32_t r = Run();
    if (c_.error) return kErrMacParam;
    // Checked after the statement has taken effect: PRINT 1 2 prints the 1 and then fails with pos
    // on the 2.
    if (!StatementEndOk()) return Fail();
    return r;
  }

  int32_t Run() {
    if (AtEnd()) return 0;
    const std::string& t = Tok(c_.pos);
    if (IsCommentToken(t)) return SkipLine();
    if (IsStringToken(t)) return Fail();
    const int32_t code = Code(c_.pos);
    switch (code) {
      case kKwDim: return Dim();
      case kKwIf: return If(false);
      case kKwSelect: return Select();
      case kKwFor: return For();
      case kKwNext: return Next();
      case kKwExitFor:
        if (c_.forDepth <= 1 || !c_.fors[c_.forDepth].active) return Fail();
        ++c_.pos;
        c_.fors[c_.forDepth].exiting = true;
        return 0;
      case kKwDo: return Do();
      case kKwLoop: return Loop();
      case kKwExitDo:
        if (c_.doDepth <= 1) return Fail();
        ++c_.pos;
        c_.dos[c_.doDepth].state = kStateDoDone;
        return 0;
      case kKwGoto: return Goto();
      // CALL runs the rest as a statement and drops its value, except the stop code, which must
      // still reach the caller.
      case kKwCall: {
        ++c_.pos;
        if (AtEnd()) return Fail();
        int32_t r = Run();
        if (c_.error) return kErrMacParam;
        return r == kErrMacStop ? r : 0;
      }
      case kKwKill: {
        ++c_.pos;
        Value v = Expr();
        if (c_.error) return kErrMacParam;
        if (!v.isText) return Fail();
        Host().RemoveFile(v.text);
        return 0;
      }
      case kKwPrint: {
        ++c_.pos;
        Value v = Expr();
        if (c_.error) return kErrMacParam;
        Host().Print(v.isText ? v.text.c_str() : Decimal(v.num).c_str());
        return 0;
      }
      case kKwScreenOff:
      case kKwScreenOn:
        ++c_.pos;
        SendPhase(kPhaseScreen, code == kKwScreenOn ? 1 : 0);
        return 0;
      case kKwOpen: {
        Value v = Operand();
        return v.num;
      }
      default:
        break;
    }
    if (IsFunction(code)) return Function(code).num;
    if (code == 0 && Code(c_.pos + 1) == kKwAssign) return Assign();
    return Fail();
  }

  // Expects DIM name AS type, four tokens. A name can be declared once per context, so a DIM that
  // runs a second time, in a loop for instance, fails. Failures step over DIM first, which puts
  // pos on the name.
  int32_t Dim() {
    const std::string& name = Tok(c_.pos + 1);
    int32_t type = Code(c_.pos + 3);
    if (name.empty() || Code(c_.pos + 1) != 0 || IsStringToken(name) || IsCommentToken(name) ||
        Code(c_.pos + 2) != kKwAs || (type != kKwNumberType && type != kKwStringType)) {
      ++c_.pos;
      return Fail();
    }
    if (Variable(name) || c_.variables.size() >= size_t(kMaxVariables)) {
      ++c_.pos;
      return Fail();
    }
    MacroVariable v;
    v.name = name;
    v.isText = type == kKwStringType;
    c_.variables.push_back(v);
    c_.pos += 4;
    return 0;
  }

  int32_t Assign() {
    MacroVariable* var = Variable(Tok(c_.pos));
    if (!var) return Fail();
    c_.pos += 2;
    Value v = Expr();
    if (c_.error) return kErrMacParam;
    if (var->isText) {
      var->text = v.isText ? v.text : Decimal(v.num);
    } else {
      if (v.isText) return Fail();
      var->value = v.num;
    }
    return 0;
  }

  // With nothing after THEN this is the block form: the level's state becomes THEN to run the
  // lines below, or ELSE to look for another branch. Otherwise the statement is run from the same
  // line. A text as condition counts as false. ELSEIF exists only in the block form and reuses the
  // level its IF pushed.
  int32_t If(bool elseIf) {
    ++c_.pos;
    int32_t& st = c_.ifState[c_.ifDepth];
    int32_t saved = st;
    st = kKwIf;  // a "=" in the condition compares
    Value cond = Expr();
    c_.ifState[c_.ifDepth] = saved;
    if (c_.error) return kErrMacParam;
    if (!Expect(kKwThen)) return kErrMacParam;
    const bool yes = !cond.isText && cond.num != 0;
    if (LineOver(c_.pos)) {
      if (!elseIf && !PushIf(0)) return Fail();
      c_.ifState[c_.ifDepth] = yes ? kKwThen : kKwElse;
      return SkipLine();
    }
    if (elseIf) return Fail();
    if (yes) {
      int32_t r = Exec();
      if (c_.error) return kErrMacParam;
      if (Is(kKwElse)) SkipLine();
      return r;
    }
    // The first ELSE on the line is taken, whichever IF it follows: with A zero, IF A THEN IF B
    // THEN PRINT 1 ELSE PRINT 2 prints 2. Without an ELSE the rest of the line is dropped,
    // statements after ":" included.
    for (size_t i = c_.pos; i < c_.tokens.size(); ++i) {
      if (Code(i) == kKwElse) {
        c_.pos = i + 1;
        return Exec();
      }
    }
    return SkipLine();
  }

  // Keeps only the number of the expression, so a text selects on 0. selectState is a single value
  // and not a stack, hence a SELECT inside a running branch is refused.
  int32_t Select() {
    ++c_.pos;
    if (!Expect(kKwCase)) return kErrMacParam;
    if (c_.selectState != 0) return Fail();  // one level only
    Value v = Expr();
    if (c_.error) return kErrMacParam;
    c_.selectValue = v.num;
    c_.selectState = kKwSelect;
    return 0;
  }

  // For CASE 1, 4 TO 6 the value 5 fails 1, then passes 4 <= 5 <= 6. Bounds are compared unsigned,
  // so CASE -1 TO 3 matches nothing: -1 is 4294967295, above 3. The list is read on after a match,
  // so an error in it is still found. Without a match the state stays SELECT and the next CASE is
  // tried.
  int32_t CaseTest() {
    ++c_.pos;
    if (Is(kKwElse)) {
      ++c_.pos;
      c_.selectState = kKwCase;
      return 0;
    }
    const uint32_t sel = static_cast<uint32_t>(c_.selectValue);
    bool match = false;
    for (;;) {
      Value lo = Expr();
      if (c_.error) return kErrMacParam;
      if (Is(kKwTo)) {
        ++c_.pos;
        Value hi = Expr();
        if (c_.error) return kErrMacParam;
        match |= uint32_t(lo.num) <= sel && sel <= uint32_t(hi.num);
      } else {
        match |= uint32_t(lo.num) == sel;
      }
      if (!Is(kKwComma)) break;
      ++c_.pos;
    }
    if (match) c_.selectState = kKwCase;
    return 0;
  }

  int32_t For() {
    ++c_.pos;
    MacroVariable* var = Code(c_.pos) == 0 ? Variable(Tok(c_.pos)) : nullptr;
    if (!var || var->isText) return Fail();
    // Kept as an index because a DIM inside the loop can grow the vector and move its elements.
    size_t index = size_t(var - c_.variables.data());
    ++c_.pos;
    if (!Expect(kKwAssign)) return kErrMacParam;
    if (c_.forDepth + 1 >= kMaxLevels) return Fail();
    Value start = Expr();
    if (c_.error || start.isText) return Fail();
    if (!Expect(kKwTo)) return kErrMacParam;
    Value limit = Expr();
    if (c_.error || limit.isText) return Fail();
    int32_t step = 1;
    if (Is(kKwStep)) {
      ++c_.pos;
      Value s = Expr();
      if (c_.error || s.isText) return Fail();
      step = s.num;
    }
    // The level is pushed only after all parts have been read, so a failing FOR leaves the stack
    // as it was. Limit and step are stored here and not evaluated again by NEXT.
    ForLevel& l = c_.fors[++c_.forDepth];
    l = ForLevel{};
    l.active = true;
    l.resume = c_.file->GetPos();
    l.line = c_.lineNumber;
    l.variable = index;
    l.limit = limit.num;
    l.step = step;
    // There is no test against the limit here: the body runs at least once, even for FOR I = 5 TO
    // 1.
    c_.variables[index].value = start.num;
    return 0;
  }

  int32_t Next() {
    ForLevel& l = c_.fors[c_.forDepth];
    if (c_.forDepth <= 1 || !l.active) return Fail();
    ++c_.pos;
    MacroVariable& var = c_.variables[l.variable];
    if (!LineOver(c_.pos) && Code(c_.pos) != kKwColon) {
      if (Tok(c_.pos) != var.name) return Fail();
      ++c_.pos;
    }
    var.value = Wrap(uint32_t(var.value) + uint32_t(l.step));
    bool again = l.step > 0 ? var.value <= l.limit : l.step < 0 ? var.value >= l.limit : false;
    if (again) {
      c_.file->Seek(int32_t(l.resume), 0);
      c_.lineNumber = l.line;
      AbandonLine();
    } else {
      l = ForLevel{};
      --c_.forDepth;
    }
    return 0;
  }

  // LOOP seeks back to the DO line itself, so DO runs again for each round. loopBack tells the
  // cases apart: on first entry a level is pushed, on a return the existing one is kept. Without
  // it each round would use up another level.
  int32_t Do() {
    ++c_.pos;
    int32_t state = Is(kKwWhile) ? kStateDoWhile : Is(kKwUntil) ? kStateDoUntil : kKwDo;
    if (!c_.loopBack) {
      if (c_.doDepth + 1 >= kMaxLevels) return Fail();
      // One less than the current number, because the DO line itself is read again.
      c_.dos[++c_.doDepth] = DoLevel{state, c_.lineStart, c_.lineNumber - 1};
    }
    c_.loopBack = false;
    if (state != kKwDo) {
      ++c_.pos;
      Value cond = Condition();
      if (c_.error) return kErrMacParam;
      bool yes = !cond.isText && cond.num != 0;
      if ((state == kStateDoWhile && !yes) || (state == kStateDoUntil && yes))
        c_.dos[c_.doDepth].state = kStateDoDone;
    }
    return 0;
  }

  // For DO WHILE and DO UNTIL the decision is left to DO; a condition after LOOP is then evaluated
  // but does not count. A plain DO needs a condition here: WHILE goes on when it is nonzero, UNTIL
  // when it is zero.
  int32_t Loop() {
    if (c_.doDepth <= 1) return Fail();
    ++c_.pos;
    DoLevel& l = c_.dos[c_.doDepth];
    bool again = true;
    if (Is(kKwWhile) || Is(kKwUntil)) {
      bool isWhile = Is(kKwWhile);
      ++c_.pos;
      Value cond = Condition();
      if (c_.error) return kErrMacParam;
      bool yes = !cond.isText && cond.num != 0;
      if (l.state == kKwDo) again = isWhile ? yes : !yes;
    } else if (l.state == kKwDo) {
      return Fail();
    }
    if (again) {
      c_.loopBack = true;
      c_.file->Seek(int32_t(l.position), 0);
      c_.lineNumber = l.line;
      AbandonLine();
    } else {
      l = DoLevel{};
      --c_.doDepth;
    }
    return 0;
  }

  Value Condition() {
    int32_t& st = c_.ifState[c_.ifDepth];
    int32_t saved = st;
    st = kKwIf;
    Value v = Expr();
    c_.ifState[c_.ifDepth] = saved;
    return v;
  }

  // Seeks to the line after the one that begins with the exact token "label:".
  int32_t Goto() {
    ++c_.pos;
    if (LineOver(c_.pos) || Code(c_.pos) != 0 || IsStringToken(Tok(c_.pos))) return Fail();
    const std::string label = Tok(c_.pos);
    CBufFile& f = *c_.file;
    f.Seek(0, 0);
    int32_t line = 0;
    std::string raw;
    bool found = false;
    for (;;) {
      raw.clear();
      uint8_t b;
      bool any = false;
      while (f.Read(&b, 1) == 1) {
        any = true;
        if (b == '\n') break;
        // Only the first 1024 bytes are kept, but the line is read to its end so that the line
        // count stays right.
        if (raw.size() < 1024) raw += char(b);
      }
      if (!any) break;
      ++line;
      size_t i = raw.find_first_not_of(" \t");
      if (i != std::string::npos && raw.compare(i, label.size(), label) == 0) {
        // Only blanks may stand between the name and ":", so LAB does not match a line that begins
        // with LABEL:.
        size_t j = raw.find_first_not_of(" \t", i + label.size());
        if (j != std::string::npos && raw[j] == ':') {
          found = true;
          break;
        }
      }
    }
    if (!found) return Fail();  // the caret stays under the label
    c_.lineNumber = line;
    // A jump leaves all blocks: the stacks go back to level 1 and SELECT is cleared, while
    // variables keep their values. After a jump into a loop body, its NEXT or LOOP therefore
    // fails.
    c_.ifDepth = c_.forDepth = c_.doDepth = 1;
    for (int k = 0; k < kMaxLevels; ++k) {
      c_.ifState[k] = 0;
      c_.fors[k] = ForLevel{};
      c_.dos[k] = DoLevel{};
    }
    c_.selectState = 0;
    c_.loopBack = false;
    AbandonLine();
    return 0;
  }

  // --- statements with a value ---
  bool Args(std::vector<Value>* out, size_t min, size_t max) {
    // Reads a bracketed list of min to max values. A comma after the last allowed value is not
    // taken, so the closing bracket is missing there and the call fails with pos on the comma.
    if (!Expect(kKwOpen)) return false;
    if (Is(kKwClose)) return Error();
    for (;;) {
      out->push_back(Expr());
      if (c_.error) return false;
      if (Is(kKwComma) && out->size() < max) {
        ++c_.pos;
        continue;
      }
      break;
    }
    if (out->size() < min) return Error();
    return Expect(kKwClose);
  }

  Value Function(int32_t code) {
    ++c_.pos;
    std::vector<Value> a;
    switch (code) {
      case kKwConvParam: {
        if (!Args(&a, 2, 2)) return Number(kErrMacParam);
        std::string key = a[0].isText ? a[0].text
                          : a[0].num == kKwPrmBegin ? "@PRM_BEGIN"
                          : a[0].num == kKwPrmEnd  ? "@PRM_END"
                                                   : Decimal(a[0].num);
        std::string val = a[1].isText ? a[1].text : Decimal(a[1].num);
        return Number(SetConvParam(key.c_str(), val.c_str()));
      }
      case kKwConvStart: {
        const uint32_t job = CurrentJobCode();
        std::string name = EngineProgramName(job);
        if (name.empty()) name = "マクロ実行中";
        // Job and title are announced before ConvStart, and a nonzero answer to either gives the
        // stop code without starting it.
        if (SendPhase(kPhaseJob, intptr_t(int32_t(job))) != 0) return Number(kErrMacStop);
        if (SendPhase(kPhaseTitle, reinterpret_cast<intptr_t>(name.c_str())) != 0)
          return Number(kErrMacStop);
        return Number(::ConvStart());
      }
      case kKwConvBegin: return Number(::ConvBegin());
      case kKwConvEnd: return Number(::ConvEnd());
      case kKwConvMacro: {
        if (!Args(&a, 1, 1)) return Number(kErrMacParam);
        if (!a[0].isText) return Number(Fail());
        // Each file runs one deeper, and at nesting 15 another CONVMACRO is refused, which also
        // bounds a macro that runs itself.
        if (c_.nesting + 1 >= kMaxMacroNesting) return Number(Fail());
        AutoRecordRan() = false;
        int32_t r = RunFileByKind(a[0].text.c_str(), c_.nesting + 1);
        return Number(r == kErrOk ? 0 : r);
      }
      case kKwConvMessage: {
        if (!Args(&a, 1, 1)) return Number(kErrMacParam);
        if (a[0].isText) return Number(Fail());
        if (a[0].num == kErrAppDup)
          Host().ShowMessage("現在処理を実行中です｡\n他の処理を終了させて下さい｡", "Error", kMbOk);
        else
          ::ConvMessage(a[0].num);
        return Number(0);
      }
      case kKwConvInput: {
        if (!Args(&a, 1, 1)) return Number(kErrMacParam);
        std::string name = EngineProgramName(CurrentJobCode());
        if (name.empty()) name = "入力ボックス";
        if (SendPhase(kPhaseTitle, reinterpret_cast<intptr_t>(name.c_str())) != 0)
          return Number(kErrMacStop);
        if (a[0].isText) return Number(::ConvInput(a[0].text.c_str()));
        const char* word = a[0].num == kKwInpBegin    ? "BEGIN"
                           : a[0].num == kKwInpEnd    ? "END"
                           : a[0].num == kKwInpDialog ? "DIALOG"
                                                      : nullptr;
        return Number(word ? ::ConvInput(word) : 0);
      }
      case kKwMsgBox: {
        if (!Args(&a, 1, 5)) return Number(kErrMacParam);
        std::string text = a[0].isText ? a[0].text : Decimal(a[0].num);
        uint32_t type = a.size() > 1 && !a[1].isText ? uint32_t(a[1].num) : 0;
        std::string title = a.size() > 2 ? (a[2].isText ? a[2].text : Decimal(a[2].num)) : "MsgBox";
        return Number(Host().ShowMessage(text.c_str(), title.c_str(), type));
      }
      case kKwStr: {
        if (!Args(&a, 1, 1)) return Number(kErrMacParam);
        return Text(a[0].isText ? a[0].text : Decimal(a[0].num));
      }
      case kKwChr: {
        if (!Args(&a, 1, 1)) return Number(kErrMacParam);
        if (a[0].isText) return Number(Fail());
        // Only the low byte is used: 321 & 255 is 65, the letter A.
        return Text(std::string(1, char(a[0].num & 0xFF)));
      }
      default:
        return Number(Fail());
    }
  }

  // --- expressions ---
  Value Expr() { return Level(1); }

  // Higher levels bind tighter. OR and AND share level 1 and go left to right, so 1 OR 0 AND 0 is
  // (1 OR 0) AND 0, which is 0.
  static int LevelOf(int32_t code) {
    switch (code) {
      case kKwOr: case kKwAnd: return 1;
      case kKwAssign: case kKwNotEqual: case kKwLess: case kKwGreater: case kKwLessEqual:
      case kKwGreaterEqual: return 2;
      case kKwPlus: case kKwMinus: return 3;
      case kKwTimes: case kKwDivide: return 4;
      default: return 0;
    }
  }

  // Each call reads its operands one level up and combines them from left to right while the
  // operator belongs to its own level. In 2 + 3 * 4, level 3 takes 2, gets 12 from level 4 and
  // yields 14. The right side of OR and AND is evaluated even when the left already decides.
  Value Level(int level) {
    if (level > 4) return Operand();
    Value l = Level(level + 1);
    while (!c_.error && !AtEnd()) {
      const int32_t op = Code(c_.pos);
      if (LevelOf(op) != level) break;
      ++c_.pos;
      Value r = Level(level + 1);
      if (c_.error) break;
      if (l.isText || r.isText) {
        // Comparing two texts with "=" thus gives 0, which is false in a condition, and raises no
        // error.
        if (op != kKwPlus) return Number(0);  // only joining is defined for texts
        // A number beside a text is joined in decimal, working from the left: "A" + 1 + 2 is
        // "A12", but 1 + 2 + "A" is "3A".
        std::string joined = (l.isText ? l.text : Decimal(l.num)) + (r.isText ? r.text : Decimal(r.num));
        if (joined.size() > kMaxTextBytes) {
          Error();
          break;
        }
        l = Text(std::move(joined));
        continue;
      }
      // Numbers are combined unsigned: -1 > 5 is true, as 4294967295 > 5, and -6 / 2 is 4294967290
      // / 2 = 2147483645.
      const uint32_t a = uint32_t(l.num), b = uint32_t(r.num);
      switch (op) {
        case kKwOr: l = Number(a || b); break;
        case kKwAnd: l = Number(a && b); break;
        case kKwAssign: l = Number(a == b); break;
        case kKwNotEqual: l = Number(a != b); break;
        case kKwLess: l = Number(a < b); break;
        case kKwGreater: l = Number(a > b); break;
        case kKwLessEqual: l = Number(a <= b); break;
        case kKwGreaterEqual: l = Number(a >= b); break;
        case kKwPlus: l = Number(Wrap(a + b)); break;
        case kKwMinus: l = Number(Wrap(a - b)); break;
        case kKwTimes: l = Number(Wrap(a * b)); break;
        case kKwDivide:
          // Division by zero is a statement error, never a trap.
          if (b == 0) {
            // Steps back onto the last token of the divisor, so for 8 / 0 pos is on the 0.
            --c_.pos;
            Error();
            return Number(0);
          }
          l = Number(Wrap(a / b));
          break;
      }
    }
    return l;
  }

  Value Operand() {
    if (LineOver(c_.pos)) {
      Error();
      return Number(0);
    }
    const std::string& t = Tok(c_.pos);
    if (IsStringToken(t)) {
      ++c_.pos;
      return Text(t.substr(1));
    }
    KeywordHit k = LookupKeyword(t);
    if (k.found) {
      if (k.raw == kKwOpen) {
        ++c_.pos;
        if (Is(kKwClose)) {
          Error();
          return Number(0);
        }
        Value v = Expr();
        if (!c_.error) Expect(kKwClose);
        return v;
      }
      if (k.raw == kKwMinus) {
        ++c_.pos;
        Value v = Operand();
        if (v.isText) Error();
        return Number(Wrap(0u - uint32_t(v.num)));
      }
      if (IsFunction(k.raw)) return Function(k.raw);
      if (IsPunctuation(k.raw)) {
        Error();
        return Number(0);
      }
      ++c_.pos;
      // raw identifies the keyword, while code is its value in an expression; this is how keyword
      // arguments reach Function as numbers.
      return Number(k.code);
    }
    if (MacroVariable* v = Variable(t)) {
      ++c_.pos;
      return v->isText ? Text(v->text) : Number(v->value);
    }
    // A number exactly as "%d" writes it.
    bool digits = !t.empty() && t.size() <= 10 && (t[0] != '0' || t.size() == 1);
    for (char ch : t) digits = digits && ch >= '0' && ch <= '9';
    if (digits) {
      long long n = std::atoll(t.c_str());
      // Ten digits can still exceed int32_t: 2147483648 is refused, so the lowest number that can
      // be written with a sign is -2147483647. Leading zeros, as in 007, are already refused
      // above.
      if (n <= 0x7FFFFFFFLL) {
        ++c_.pos;
        return Number(int32_t(n));
      }
    }
    Error();
    return Number(0);
  }
};

}  // namespace

int32_t ExecuteStatement(MacroContext& ctx) { return Interpreter(ctx).Statement(); }

// Both strings grow by the same length for each token, which keeps the columns aligned. A string
// token is stored without its closing quote, so one is added. For the tokens X, = and Y with at 2,
// the text is " X = Y" and the caret is in the sixth column, under Y.
void BuildErrorLines(const std::vector<std::string>& tokens, size_t at, std::string* text,
                     std::string* carets) {
  text->clear();
  carets->clear();
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string t = " " + tokens[i] + (IsStringToken(tokens[i]) ? "\"" : "");
    text->append(t);
    carets->append(1, ' ');
    carets->append(t.size() - 1, i == at ? '^' : ' ');
  }
  if (at >= tokens.size()) carets->append(" ^");
  if (text->size() > kMaxTokenBytes) text->resize(kMaxTokenBytes);
  if (carets->size() > kMaxTokenBytes) carets->resize(kMaxTokenBytes);
}

}  // namespace scriptapi
