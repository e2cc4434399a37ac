// Our Windows class library: everything a screen includes.
#pragma once
#include "platform/classlib/app.h"
#include "platform/classlib/commdlg.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/exchange.h"
#include "platform/classlib/gdi.h"
#include "platform/classlib/wnd.h"
