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

// A port's list box and drop-down list, and its progress bar: each of its
// own realises every operation of the contract. The check names the one
// that is missing.
// clang-format off
template <class L>
concept PortList = std::derived_from<L, Window> && std::derived_from<L, ListWindowBase> && requires {
    { &L::Add } -> std::same_as<int (L::*)(const std::string&)>;
    { &L::Insert } -> std::same_as<int (L::*)(int, const std::string&)>;
    { &L::Delete } -> std::same_as<int (L::*)(int)>;
    { &L::Clear } -> std::same_as<void (L::*)()>;
    { &L::Count } -> std::same_as<int (L::*)() const>;
    { &L::Item } -> std::same_as<std::string (L::*)(int) const>;
    { &L::Current } -> std::same_as<int (L::*)() const>;
    { &L::SetCurrent } -> std::same_as<int (L::*)(int)>;
    { &L::HoldRedraw } -> std::same_as<void (L::*)(bool)>;
};

template <class P>
concept PortProgress = std::derived_from<P, Window> && std::derived_from<P, ProgressWindowBase> && requires {
    { &P::SetRange } -> std::same_as<void (P::*)(int, int)>;
    { &P::GetRange } -> std::same_as<void (P::*)(int&, int&) const>;
    { &P::SetStep } -> std::same_as<int (P::*)(int)>;
    { &P::SetPos } -> std::same_as<int (P::*)(int)>;
    { &P::GetPos } -> std::same_as<int (P::*)() const>;
};
// clang-format on

// What the shared parts ask of the port besides its windows (platform.h):
// the dialog behind a window, the program's path, icons, initialisation
// data, and the windows the framework opens itself.
// clang-format off
template <class D>
concept PortPlatform = requires(const CWnd& window, UINT id, const std::string& text, UINT kind) {
    { DialogOf(window) } -> std::same_as<D*>;
    { ProgramPath() } -> std::same_as<std::string>;
    { FindIcon(id) } -> std::same_as<HICON>;
    { DialogInitData(id) } -> std::convertible_to<std::span<const BYTE>>;
    { PlatformRunning() } -> std::same_as<bool>;
    { IsShown(window) } -> std::same_as<bool>;
    { OpenMessageBox(&window, text, kind) } -> std::same_as<void>;
    { ClosePlatformWindows() } -> std::same_as<void>;
    { CloseHelp() } -> std::same_as<void>;
};

// The program's run on the platform (AfxWinMain): started for the program's
// path, or not (having said why); then the event loop while a window is shown.
template <class P>
concept PortStart = std::constructible_from<P, const std::string&> && requires(P& platform, const P& started) {
    { started.Started() } -> std::same_as<bool>;
    { platform.RunWhileShown() } -> std::same_as<int>;
};
// clang-format on

static_assert(PortWindow<Window>, "each port realises afx::Window on WindowBase");
static_assert(PortDialogWindow<DialogWindow>, "each port realises afx::DialogWindow on DialogWindowBase");
static_assert(PortPlatform<DialogWindow>, "each port provides the functions of its platform.h");
static_assert(PortStart<Platform>, "each port starts and runs the program with its afx::Platform");
static_assert(PortList<ListWindow>, "each port's afx::ListWindow realises every list operation of ListWindowBase");
static_assert(PortProgress<ProgressWindow>, "each port's afx::ProgressWindow realises ProgressWindowBase");

}  // namespace afx
