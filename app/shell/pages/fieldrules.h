// What a conversion page does to a field when the focus leaves it, before the value is
// stored: numbers formatted, office-computer names in capitals, PC paths completed, and the
// PC file name built from the office-computer name and the PC format. Window-free.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/prmblock.h"

namespace pages {

// The shown width of a number field, 0 for other ids.
int NumberFieldWidth(uint32_t id);
bool IsNameField(uint32_t id);   // office-computer names and cell addresses
bool IsPathField(uint32_t id);   // 6000, 5500, 5503, 5508, 6001, 11301, 11321

// The text a field gets when the focus leaves it (every rule except the PC file name of
// 6000, which is `CompletePcFileName`); nothing when the text stays as typed. May set the
// multiple-files flag (5500).
std::optional<std::string> LeaveFieldText(uint32_t id, const std::string& text, qbnprm_s& prm);

// A name without drive takes the drive and folder of the previous path; nothing when the
// text stays.
std::optional<std::string> PathWithPreviousFolder(const std::string& text, const std::string& previous);

// The remembered extension of a text-like PC format (5 to 9), or null.
char* RememberedExt(qbnprm_s& prm, uint32_t format);

// Completes the PC file name `text` (control 6000) for `jobCode`: base name, extension of
// the format. Writes MF and the remembered extensions; answers the text 6000 shows then,
// or nothing when nothing was completed. Never builds a path of 256 bytes or more.
std::optional<std::string> CompletePcFileName(qbnprm_s& prm, const optprm_s& opt, uint32_t jobCode,
                                              bool force, const std::string& text);

}  // namespace pages
