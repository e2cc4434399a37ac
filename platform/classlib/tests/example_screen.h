// Control ids of the test screens.
#pragma once
#define IDD_EXAMPLE 100
#define IDC_NAME 1001
#define IDC_KIND 1002
#define IDC_LIST 1003
#define IDD_OWNERDRAW 110
#define IDC_ODBUTTON 1101
#define IDD_PAGE 120
#define IDC_PAGE_EDIT 1201
#define IDI_TEST 130
