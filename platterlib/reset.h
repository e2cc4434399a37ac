// Everything platterlib keeps for the process back to its start-up values, for tests: the
// code tables and settings, field and PC-file settings, diskette, PC record and PTOS state,
// the record interface's handle table, the sector transfer settings and the driver binding
// (unbound; its host stays).
#pragma once

namespace platter {

void ResetAll();

}  // namespace platter
