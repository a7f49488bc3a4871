// GDI+ with what its headers need before them.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>
