// Small string helpers of the screens.
#pragma once

// 1 when a character follows the leading blanks (0x20 only), else 0.
int StrHasText(const char* text);
// The value of the hexadecimal digits (0-9, A-F) at the end of the text, read backwards.
long HexToLong(const char* text);
