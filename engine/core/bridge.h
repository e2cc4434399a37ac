// The messages between the engine and the main program's hidden window ("forDLL:" mode),
// and the control file of the main program's input box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xfm {

constexpr uint32_t kMsgRun = 0x1700;      // lParam job code; posted
constexpr uint32_t kMsgShow = 0x1701;     // lParam message number; posted
constexpr uint32_t kMsgStatus = 0x1702;   // 0 none taken yet, 1 running, 2 done
constexpr uint32_t kMsgResult = 0x1703;
constexpr uint32_t kMsgPlanStep = 0x1704; // wParam step 1-9
constexpr uint32_t kMsgFront = 0x1705;
constexpr uint32_t kMsgCurrentDialog = 0x608;
// 0x1702 with this wParam answers how many requests (0x1700, 0x1701) the main program has
// finished, so a wait never ends on the status left by the request before.
constexpr uintptr_t kStatusFinishedCount = 1;

constexpr uint32_t kMainAnswerMs = 10000;  // a main program silent this long is lost
constexpr uint32_t kMainStartMs = 30000;   // the hidden window must appear within this

// Zelk32.~CTL: 512 little-endian 32-bit control ids, unused ones zero.
constexpr int kCtlIds = 512;
constexpr size_t kCtlFileSize = kCtlIds * 4;
std::vector<uint8_t> ControlFileBytes(const uint32_t* ids, int count);
// The ids up to the first zero; at most 511 (the last slot always ends the list).
std::vector<uint32_t> ParseControlFile(const uint8_t* data, size_t size);

}  // namespace xfm
