// Dialog and control ids of the machine-type and floppy-controller type screens.
#pragma once

#define IDD_MACHTYPE 136
#define IDD_FDCTYPE 138
#define IDD_OPTIONS 101
#define IDD_INPUTBOX 124
#define IDD_SPOPT 133
#define IDD_SPOPT_1 134
#define IDD_SPOPT_2 135
#define IDD_TEXTINPUT 125
#define IDD_PRMINPUT 131
#define IDD_MACROWIZ 120
#define IDD_MACROWIZ_NAME 126
#define IDD_MACROWIZ_OPTIONS 127
#define IDD_MACROWIZ_DONE 130
#define IDR_TYPELIST 15022

#ifdef __cplusplus
// Typed copies of the ids for C++ code; the guard hides them from a resource or C compiler, which
// can use only the macros above.
constexpr int kDlgMachType = IDD_MACHTYPE, kDlgFdcType = IDD_FDCTYPE, kTypeListId = IDR_TYPELIST;
constexpr int kMachList = 12100, kMachCurrent = 12101, kMachWindows = 12104, kMachFdcType = 12105,
              kMachPickType = 12106, kMachLine = 12108;
constexpr int kFdcMakers = 31000, kFdcModels = 31001, kFdcGroup = 31012, kFdcModelLabel = 31018,
              kFdcFromFloppy = 12107;
// The three arrays share one index, so entry k of each belongs to slot k. The value ids are not in
// rising order: slot 1 uses 31005 and slot 2 uses 31004.
constexpr int kFdcSlotLabels[5] = {31013, 31014, 31015, 31016, 31017};
constexpr int kFdcSlotValues[5] = {31003, 31005, 31004, 31006, 31007};
constexpr int kFdcSlotButtons[5] = {31002, 31008, 31009, 31010, 31011};
#endif
