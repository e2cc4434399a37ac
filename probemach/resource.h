// Control ids of the probe dialog (resource 100).
#pragma once

#define IDD_PROBE 100
#define IDC_MACHINE 1001
#define IDC_OS 1002
#define IDC_BUFSIZE 1003
#define IDC_TYPELIST 1004
#define IDC_START 1005
#define IDC_END 1006
#define IDC_ABORT 1007
#define IDC_DETAIL 1008
#define IDC_FROMSEL 1009
#define IDC_STATUS1 1010
#define IDC_STATUS2 1011
#define IDC_STATUS3 1012
#define IDC_DRIVERLINE 1013
#define IDC_TYPEEDIT 1014
#define IDC_TYPELABEL 1015
#define IDC_SETTYPE 1016
#define IDC_SETFROMFD 1017
#define IDC_SET_IBM 1020
#define IDC_SET_2HD 1021
#define IDC_SET_2DD 1022
#define IDC_DRIVELIST 1023
#define IDC_OP_FORMAT 1024
#define IDC_OP_WRITE 1025
#define IDC_OP_READ 1026
#define IDC_ROW1 1030
// Four rows of three cells take ids 1040 to 1051, which stays below IDC_LOG. Row 3, Read gives
// 1040 + 3 * 3 + 2 = 1051. A fifth row would still fit, reaching 1054; an eighth would run into
// 1060.
#define IDC_CELL 1040 /* 1040 + row * 3 + operation (0 Format, 1 Write, 2 Read) */
#define IDC_LOG 1060
#define IDC_SEP_UPPER 1061
#define IDC_SEP_LOWER 1062
