// The realisation of this platform, for the framework's parts that are
// written once for every port.
#pragma once

#ifdef _WIN32
#include "framework/win/platform.h"
#include "framework/win/window.h"
#else
#include "framework/qt/platform.h"
#include "framework/qt/window.h"
#endif
