#pragma once
// A private X display for the dock tests that need a real window system: Xvfb with the openbox
// window manager, and the few X requests the tests make themselves (real pointer clicks through the
// XTEST extension, another client's window taking the focus). Kept apart from
// Qt's headers, since Xlib's macros collide with Qt's names.

#include <string>
#include <vector>

// Fails the test (gtest) when no display of its own runs: a test under X11 is never passed over.
#define REQUIRE_X11() ASSERT_TRUE(dockx11::Running()) << "no X display"

namespace dockx11 {
// Starts Xvfb and openbox and points DISPLAY at them; false (with the reason) when either cannot run.
bool Start(std::string& Why);
void Stop();
// The display started and still running.
bool Running();
// A real click (press and release of the left button) at a screen point.
void Click(int X, int Y);
// Real keys, by their keysym names ("Control_L", "n"): pressed in the order given, then released
// in the reverse order.
void Keys(const std::vector<std::string>& Names);
// Maps a window of another client and gives it the focus; Destroy takes it away again.
unsigned long ForeignWindowTakesFocus();
void DestroyForeignWindow(unsigned long Window);
// Whether the window Upper (or its window manager's frame) is stacked above Lower (or its frame).
bool StackedAbove(unsigned long Upper, unsigned long Lower);
// The names of the atoms a window's property holds: for _NET_WM_ALLOWED_ACTIONS the actions the
// window manager allows on it once it has managed it ("_NET_WM_ACTION_MAXIMIZE_HORZ" ...), for
// _NET_WM_WINDOW_TYPE its types.
std::vector<std::string> AtomNames(unsigned long Window, const char* Property);
// The number of 32-bit values of the window's icon property (_NET_WM_ICON): 0 without an icon.
unsigned long IconValues(unsigned long Window);
} // namespace dockx11
