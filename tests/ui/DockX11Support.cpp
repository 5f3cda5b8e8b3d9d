/*
 * Runs a private X server for the tests. Start finds Xvfb and openbox on PATH, spawns Xvfb with a
 * pipe on which it reports its display number, and points DISPLAY at that display. It then opens
 * the one Xlib connection kept in Dpy, spawns openbox and waits until the root carries the
 * window-manager check property. Every other call uses that shared connection, so Start must
 * succeed first; Stop closes it and ends both children. The queries sync before reading, so the
 * server has handled earlier requests when the window tree or a property is read.
 */
#include "tests/ui/DockX11Support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dockx11 {
namespace {
// Child process ids, -1 when not running; Kill resets them, so Stop may run more than once.
pid_t XvfbPid = -1;
pid_t WmPid = -1;
// The single connection used by every request below; Running reports whether it is open.
Display* Dpy = nullptr;

// Splits PATH on colons and tests each directory for an executable Name; an unset PATH falls back
// to /usr/bin:/bin. For example, "/a::/b" gives "/a", "" and "/b", and the empty entry is tested
// as "/Name".
bool OnPath(const char* Name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= rather than < lets a trailing colon still yield a last, empty entry before find
    // returns npos.
    while (start <= all.size()) {
        const std::size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (access((dir + "/" + Name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Forks. The child points its standard descriptors at /dev/null, closes 3 to 255 except KeepFd so
// it inherits no other pipe ends, and execs Argv[0] from PATH. The parent gets the pid, or -1 when
// fork fails.
pid_t Spawn(const char* const* Argv, int KeepFd) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != KeepFd)
                close(fd);
        execvp(Argv[0], const_cast<char* const*>(Argv));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers the child
        // copied from the parent. 127 is the usual shell code for a command that cannot run.
        _exit(127);
    }
    return pid;
}

// Sends SIGTERM and polls up to 50 times 20 ms, about one second, for the child to be reaped.
// After that it sends SIGKILL and waits without limit. Pid ends as -1, so a second call does
// nothing.
void Kill(pid_t& Pid) {
    if (Pid <= 0)
        return;
    kill(Pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
            Pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
}

// An EWMH window manager sets _NET_SUPPORTING_WM_CHECK on the root to one window id, so one value
// of type WINDOW counts as openbox being up.
bool WindowManagerRunning() {
    const Atom check = XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data)
        XFree(data);
    return found;
}
} // namespace

// Every failure after Xvfb is spawned calls Stop, so no child is left behind, and Why names the
// first step that failed.
bool Start(std::string& Why) {
    if (!OnPath("Xvfb") || !OnPath("openbox")) {
        Why = "Xvfb or openbox is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        Why = "no pipe";
        return false;
    }
    // With -displayfd, Xvfb picks a free display number itself and writes it, followed by a
    // newline, to this descriptor.
    const std::string fd = std::to_string(fds[1]);
    const char* xvfb[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          "1280x1024x24", "-nolisten",  "tcp",      nullptr};
    XvfbPid = Spawn(xvfb, fds[1]);
    // The parent closes its copy of the write end, so read sees end of file if Xvfb exits without
    // writing.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file or 10 seconds without data; for
    // example, "99\n" leaves number "99" and DISPLAY ":99".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        Stop();
        Why = "Xvfb did not start";
        return false;
    }
    const std::string display = ":" + number;
    // Overwrites DISPLAY so that Qt's xcb platform, created later in this process by the test
    // main, connects here; WAYLAND_DISPLAY is removed so no Wayland session is picked instead.
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    Dpy = XOpenDisplay(display.c_str());
    if (!Dpy) {
        Stop();
        Why = "cannot open the Xvfb display";
        return false;
    }
    const char* wm[] = {"openbox", "--sm-disable", nullptr};
    // openbox gets -1, so it keeps only the three standard descriptors.
    WmPid = Spawn(wm, -1);
    // Polls up to 250 times 20 ms, about five seconds; the call after the loop decides the
    // outcome.
    for (int i = 0; i < 250 && !WindowManagerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!WindowManagerRunning()) {
        Stop();
        Why = "openbox did not start";
        return false;
    }
    int event, error, major, minor;
    // Click and Keys need XTEST, so without it Start fails instead of the first test.
    if (!XTestQueryExtension(Dpy, &event, &error, &major, &minor)) {
        Stop();
        Why = "the display has no XTEST extension";
        return false;
    }
    return true;
}

// Closes the connection first, then ends the window manager and after it the server.
void Stop() {
    if (Dpy) {
        XCloseDisplay(Dpy);
        Dpy = nullptr;
    }
    Kill(WmPid);
    Kill(XvfbPid);
}

bool Running() {
    return Dpy != nullptr;
}

// Screen -1 means the pointer's current screen. Press and release follow with no delay, and XFlush
// sends the requests without waiting for the server to process them.
void Click(int X, int Y) {
    XTestFakeMotionEvent(Dpy, -1, X, Y, CurrentTime);
    XTestFakeButtonEvent(Dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(Dpy, 1, False, CurrentTime);
    XFlush(Dpy);
}

// Converts every name before pressing any key, then releases in reverse, so earlier keys stay held
// around later ones. For example, {"Control_L", "n"} gives Control down, n down, n up, Control up.
void Keys(const std::vector<std::string>& Names) {
    std::vector<KeyCode> codes;
    for (const std::string& name : Names)
        codes.push_back(XKeysymToKeycode(Dpy, XStringToKeysym(name.c_str())));
    for (const KeyCode c : codes)
        XTestFakeKeyEvent(Dpy, c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c)
        XTestFakeKeyEvent(Dpy, *c, False, CurrentTime);
    XFlush(Dpy);
}

// Creates a 200 by 150 window at (900, 700) on the root and maps it raised. It waits up to 100
// times 10 ms until the window is viewable, because X rejects focusing an unviewable window. It
// then gives it the focus and returns its id for DestroyForeignWindow.
unsigned long ForeignWindowTakesFocus() {
    const Window w = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 900, 700, 200, 150, 0, 0, 0xFFFFFF);
    XMapRaised(Dpy, w);
    XSync(Dpy, False);
    for (int i = 0; i < 100; ++i) {
        XWindowAttributes a;
        XGetWindowAttributes(Dpy, w, &a);
        if (a.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSetInputFocus(Dpy, w, RevertToPointerRoot, CurrentTime);
    XFlush(Dpy);
    return w;
}

void DestroyForeignWindow(unsigned long W) {
    XDestroyWindow(Dpy, W);
    XFlush(Dpy);
}

namespace {
// The child of the root that holds W: W itself or the frame a window manager put around it.
Window TopLevelOf(Window W) {
    // Walks up the parent links until the parent is the root, which finds a reparenting window
    // manager's frame. A failing XQueryTree gives 0, which StackedAbove treats as not found; the
    // child list is unused and freed at each step.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(Dpy, W, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return W;
        W = parent;
    }
}
} // namespace

// Syncs so pending map and raise requests are handled, then compares the two top-level windows'
// places among the root's children. Returns false when either one is missing.
bool StackedAbove(unsigned long Upper, unsigned long Lower) {
    XSync(Dpy, False);
    const Window upper = TopLevelOf(Upper), lower = TopLevelOf(Lower);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!upper || !lower || !XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count))
        return false;
    // The root's children run from the bottom of the stack to its top.
    int upperAt = -1, lowerAt = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == upper)
            upperAt = int(i);
        if (children[i] == lower)
            lowerAt = int(i);
    }
    if (children)
        XFree(children);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

// Asks for up to 64 values (the length counts 32-bit units) of type ATOM and turns each into its
// name. When the read fails or returns no data, the list is empty.
std::vector<std::string> AtomNames(unsigned long W, const char* Property) {
    XSync(Dpy, False);
    const Atom allowed = XInternAtom(Dpy, Property, False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(Dpy, W, allowed, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (char* name = XGetAtomName(Dpy, atoms[i])) {
                names.emplace_back(name);
                XFree(name);
            }
    }
    if (data)
        XFree(data);
    return names;
}

// Each 32-bit value is 4 bytes on the wire, so 1032 bytes left gives 258 values: one 16 by 16
// icon, which is width, height, then 256 pixels. A failed read counts as no icon.
unsigned long IconValues(unsigned long W) {
    XSync(Dpy, False);
    const Atom icon = XInternAtom(Dpy, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Dpy, W, icon, 0, 0, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
        Success)
        return 0;
    if (data)
        XFree(data);
    // Asked for no values: the whole property is left after the read, in bytes.
    return after / 4;
}

} // namespace dockx11
