#pragma once
// Everything of the platform interface that game code uses.
#include "platform/win32/Win32Types.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
