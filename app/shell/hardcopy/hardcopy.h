// F8 and Print Screen on every screen: asks, prints and answers 0 when the user declined,
// else 1 (also when the print dialog was cancelled).
#pragma once

int HardCopy();
