// Zelk32.PRM: the parameter file that carries one set of the five blocks between the main
// program's runs and between the engine and the main program it drives.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/prmblock.h"

// The file's bytes for one set of blocks: the word 0x007c and the five blocks.
std::vector<uint8_t> PrmFileBytes(const PrmSet& set);
// Fills the set from the file's bytes. The leading word is not tested (the main program
// never did); a file shorter than 20,707 bytes is refused and leaves the set unchanged.
bool PrmFromBytes(const uint8_t* data, size_t size, PrmSet* set);

// The same through a file. Writing replaces the file whole; false when it cannot be
// created or written (the caller reports it).
bool PrmFileWrite(const char* path, const PrmSet& set);
bool PrmFileRead(const char* path, PrmSet* set);
