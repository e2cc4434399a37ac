// What the engine is made of: every job handler and every hook that one part serves another
// with, installed by one function, so that a build's contents can be read in one file and
// nothing depends on an object file being kept for its static initialisers.
#pragma once

namespace xfm {
// Registers every handler and installs every hook of the parts in this build. Idempotent;
// runs when the engine is loaded and again harmlessly from each entry point that needs it.
void StartEngine();
}  // namespace xfm
