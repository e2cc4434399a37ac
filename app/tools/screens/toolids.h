// Dialog ids of the diskette tools and editors.
#pragma once

#define IDD_LWDOCLIST 102
#define IDD_KANJIEDIT 103
#define IDD_LFDIRLIST 112
#define IDD_FLDEDIT 113
#define IDD_MLTEDIT 114
#define IDD_FILESEL 115
#define IDD_DUMP 118
#define IDD_TYPEVIEW 119
#define IDD_CATALOG 122
#define IDD_LFDIREDIT 123
