// Ids of the screens the run and controls tests build.
#pragma once
#define IDD_CTLHOST 400
#define IDC_C_BEFORE 4001
#define IDC_C_HOST 4002
#define IDC_C_AFTER 4003
#define IDC_C_PICKER 4004
#define IDC_C_ARROW 8000
#define IDC_C_FAM1 10801
#define IDC_C_FAM2 10802
#define IDC_C_FAM3 10803
#define IDC_C_DIR1 10808
#define IDC_C_DIR2 10809
#define IDC_C_PUSH 4005
#define IDD_CPAGE1 410
#define IDD_CPAGE2 411
#define IDD_CPAGE_EMPTY 412
#define IDC_Q_EDIT1 4101
#define IDC_Q_EDIT2 4102
#define IDC_Q_EDIT3 4103
