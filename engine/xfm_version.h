/*
 * Declares the version query with C linkage, keeping its name unmangled.
 */
#pragma once

extern "C" int XfmVersion();
