// The error-dialog library Faultbox.dll: a caller records an error as a (group, number) pair
// and shows it later. A test mode keeps every recorded pair and every shown dialog in a log and
// answers the dialogs from a script instead of asking the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
void setErrNo(int16_t group, int16_t number, int16_t unused, const char* text);
// Shows the dialog of the recorded error; 1 means the user chose to stop.
int16_t faultBoxCreate(int16_t owner, int16_t style);
}

namespace faultbox {

struct Event {
  char what;  // 'E' recorded, 'D' dialog shown
  int16_t group, number;
  int16_t answer;  // dialogs only
};

// The text shown for a pair; an unknown pair gets a general text.
const char* MessageText(int16_t group, int16_t number);

// Test mode: from now on no dialog is shown; dialogs answer from answers in turn (then 0).
void StartTestMode(const std::vector<int16_t>& answers);
void StopTestMode();
const std::vector<Event>& Log();
// The pairs recorded, as "group,number" lines; dialogs as "dialog group,number -> answer".
std::string LogText();

// The DLL reads VELMORA_FAULTBOX_SCRIPT (answers separated by commas) and appends its log to
// VELMORA_FAULTBOX_LOG when those are set.
void StartTestModeFromEnvironment();
// The same from the two values (nullptr: not set).
void StartTestModeFrom(const char* first, const char* log);

}  // namespace faultbox
