// The engine binding: where the engine is loaded from, whole failure on a missing entry,
// the forwarders while unbound, and the phase value's width.
#include <gtest/gtest.h>

#include "scriptapi/binding.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

// Passing false installs the fake host without binding, so the ConvBegin in the body is the one
// whose load gets counted.
TEST(Binding, LoadsTheEngineByFullPathFromTheProductFolder) {
  Bound b(false);
  EXPECT_EQ(ConvBegin(), 0);
  ASSERT_EQ(b.host.loaded.size(), 1u);
  EXPECT_EQ(b.host.loaded[0], "C:\\Velmora\\xfm.dll");
  EXPECT_TRUE(b.host.boxes.empty());
}

TEST(Binding, MissingFolderOrEngineIs270OnceUntilConvEnd) {
  // With the folder missing, no load is attempted. With loadFails set, the fake records the path
  // first and then answers null, hence one entry.
  for (bool folderMissing : {true, false}) {
    Bound b(false);
    b.host.haveFolder = !folderMissing;
    b.host.loadFails = !folderMissing;
    EXPECT_EQ(ConvBegin(), 270);
    // Without a folder nothing is loaded from the search order.
    EXPECT_EQ(b.host.loaded.size(), folderMissing ? 0u : 1u);
    ASSERT_EQ(b.host.boxes.size(), 1u);
    EXPECT_EQ(b.host.boxes[0], "Error|変換DLLが見つかりません|0");
    EXPECT_EQ(ConvBegin(), 270);
    EXPECT_EQ(b.host.boxes.size(), 1u) << "the second ConvBegin asks nothing";
    EXPECT_EQ(ConvEnd(), 0);
    // Both causes are removed at once, so what is left to test is whether ConvEnd cleared the
    // remembered failure.
    b.host.haveFolder = true;
    b.host.loadFails = false;
    EXPECT_EQ(ConvBegin(), 0) << "after ConvEnd the binding is tried again";
  }
}

TEST(Binding, AnyMissingEntryFailsTheBindingWith271AndTheOthersStillWork) {
  for (const char* name : scriptapi::kEngineEntryNames) {
    Bound b(false);
    // The fake host answers null for this one name and still finds the others.
    b.host.missingEntries = {name};
    EXPECT_EQ(ConvBegin(), 271) << name;
    EXPECT_EQ(ConvBegin(), 271) << name;
    EXPECT_TRUE(b.host.boxes.empty());
    // ConvStart depends on ParamConvertDLL alone. With it the fake's 84 comes back as 0; without
    // it the answer is 244, the same as when unbound.
    if (std::string(name) != "ParamConvertDLL") EXPECT_EQ(ConvStart(), 0) << name;
    else EXPECT_EQ(ConvStart(), 244);
  }
}

TEST(Binding, UnboundCallsAnswerWithoutAnEngine) {
  Bound b(false);
  EXPECT_EQ(ConvEnd(), 0);
  EXPECT_EQ(ConvStart(), 244);
  EXPECT_EQ(PlanBegin(), 244);
  EXPECT_EQ(PlanGet(nullptr, nullptr, nullptr, nullptr), 244);
  EXPECT_EQ(PlanEnd(), 244);
  EXPECT_EQ(PlanCounter(), 244);
  EXPECT_EQ(PlanWidth(3), 0);
  EXPECT_EQ(PlanInput(), 0);
  EXPECT_EQ(ConvMessage(12), 0);
  EXPECT_EQ(ConvInput("BEGIN"), 0);
  EXPECT_EQ(GetProgramName(0x81100005), nullptr);
  EXPECT_EQ(ConvParam("KC", "JIS"), 255);
  SetMacroPhase(&RecordPhase);  // no binding: ignored
  EXPECT_EQ(ConvBegin(), 0);
  // The recorder handed over before ConvBegin was dropped, not kept for later, so this phase
  // reaches nobody and the log stays empty.
  EXPECT_EQ(scriptapi::SendPhase(3, 1), 0);
  EXPECT_TRUE(Phases().phases.empty());
}

TEST(Binding, ForwardersPassArgumentsAndAnswers) {
  Bound b;
  // 84 is the engine's success code and ConvStart turns it into 0. Other codes pass unchanged, as
  // 85 does below.
  Engine().runAnswer = 84;
  EXPECT_EQ(ConvStart(), 0);
  Engine().runAnswer = 85;
  EXPECT_EQ(ConvStart(), 85);
  EXPECT_EQ(ConvMessage(12), 1);
  EXPECT_EQ(ConvInput("DIALOG"), 0);
  // The fake doubles its argument, so 10 proves that the 5 arrived.
  EXPECT_EQ(PlanWidth(5), 10);
  EXPECT_EQ(PlanInput(), 7);
  Engine().names[129] = "FLD";
  char* n = GetProgramName(129);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n, "FLD");
  // The name is a new[] buffer that the caller owns.
  delete[] n;
  EXPECT_EQ(Engine().calls, (std::vector<std::string>{"RUN", "RUN", "MSG 12", "INPUT DIALOG"}));
}

namespace {
intptr_t g_seen = 0;
int32_t SCRIPTAPI_CALL KeepValue(int32_t, intptr_t v) {
  g_seen = v;
  return 0;
}
}  // namespace

TEST(Binding, PhaseValuesKeepAllBitsOfAnAddress) {
  Bound b;
  SetMacroPhase(&KeepValue);
  // Cut to 32 bits this would arrive as 0x12345678, and the comparison would fail.
  const intptr_t high = intptr_t(0x7654321012345678LL);
  scriptapi::SendPhase(4, high);
  EXPECT_EQ(g_seen, high);
}
