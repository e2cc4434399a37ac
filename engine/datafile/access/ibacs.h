// The MS-Access converter: the records of an office-computer file to and from one table of
// an Access database. Init, then one call per record, then term.
#pragma once
#include <cstdint>

#include "engine/datafile/xfmprm.h"

extern "C" {
// direction 0 office computer to Access, 1 Access to office computer.
int16_t ibacs_init(int16_t direction, ibxfmprm_s* prm, tblprm_s* table);
// One record: 1 done, 0 no more, anything else ends the run.
int16_t ibtoacs_xfm(ibxfmprm_s* prm, tblprm_s* table);
int16_t acstoib_xfm(ibxfmprm_s* prm, tblprm_s* table);
// Closes the database (keeping what the run wrote only when it succeeded) and ends the
// conversion.
int16_t ibacs_term(int16_t result, int32_t written);
// Copies the empty database for an export to `target` (written beside it and renamed
// over): Access95.dat for version 5, Access97.dat for 7, Access2K.dat otherwise, from the
// data folder. 0, or 2004 when the template cannot be read or the copy not written.
int16_t ibacs_template(const char* datadir, int version, const char* target);
}  // extern "C"

namespace datafile {
// Converter results beside the session's.
enum : int16_t {
  // AR_WRITE: the database file could not be written at the end of the run (a full disk,
  // a failing device); the file stays as it was.
  AR_RECLEN = 2000, AR_NODB = 2001, AR_WRITE = 2003, AR_OPENDB = 2004, AR_CREATE = 2005, AR_RECORDSET = 2006,
  AR_SETFIELD = 2007, AR_UPDATE = 2008, AR_LAYOUT = 2009, AR_OVERFLOW = 2010,
  AR_EXISTS = 2011, AR_OPENTABLE = 2012, AR_FIELD = 1407
};
// Catalogue message asked when a number may not fit its column.
constexpr int kAcsOverflowMessage = 545;
}  // namespace datafile
