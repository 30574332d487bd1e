// The class-library layer in one include.
#pragma once
#include "AnsiString.h"
#include "Classes.h"
#include "DialogHost.h"
#include "Exceptions.h"
#include "Forms.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "WinDefs.h"
