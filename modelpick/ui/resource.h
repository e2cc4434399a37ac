// Template and control ids of Modelpick's dialogs.
#pragma once
#define IDD_WAIT_NOTICE 109
#define IDC_WAIT_TEXT 1001
#define IDD_RESULT 110
#define IDC_RESULT_LINE1 1020
#define IDC_RESULT_LINE2 1004
#define IDC_RESULT_LINE3 1022
#define IDC_RESULT_LINE4 1026
