// The realisation of this platform, for the framework's parts that are
// written once for every port, and the check that it keeps the contract of
// framework/windowbase.h. Both ports are built against these checks: a port
// that leaves out or changes a part fails to compile here.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <type_traits>

#ifdef _WIN32
#include "framework/win/platform.h"
#include "framework/win/window.h"
#else
#include "framework/qt/platform.h"
#include "framework/qt/window.h"
#endif

namespace afx {

// A port's control: a WindowBase that realises its text.
template <class W>
concept PortWindow = std::derived_from<W, WindowBase> && !std::is_abstract_v<W>;

// A port's dialog window: one of its windows, and a DialogWindowBase that
// realises every part that is the port's own.
template <class D>
concept PortDialogWindow =
    std::derived_from<D, Window> && std::derived_from<D, DialogWindowBase> && !std::is_abstract_v<D>;

// What the shared parts ask of the port besides its windows (platform.h):
// the dialog behind a window, the program's path, icons, initialisation
// data, and the windows the framework opens itself.
// clang-format off
template <class D>
concept PortPlatform = requires(const CWnd& window, UINT id) {
    { DialogOf(window) } -> std::same_as<D*>;
    { ProgramPath() } -> std::same_as<std::string>;
    { FindIcon(id) } -> std::same_as<HICON>;
    { DialogInitData(id) } -> std::convertible_to<std::span<const BYTE>>;
    { WindowShown(window) } -> std::same_as<void>;
    { ClosePlatformWindows() } -> std::same_as<void>;
    { CloseHelp() } -> std::same_as<void>;
};
// clang-format on

static_assert(PortWindow<Window>, "each port realises afx::Window on WindowBase");
static_assert(PortDialogWindow<DialogWindow>, "each port realises afx::DialogWindow on DialogWindowBase");
static_assert(PortPlatform<DialogWindow>, "each port provides the functions of its platform.h");

}  // namespace afx
