/*
 * Numbers the probe dialog and the two controls tests address.
 */
#pragma once
#define IDD_PROBE 100
#define IDC_FIRST 101
#define IDC_SECOND 102
