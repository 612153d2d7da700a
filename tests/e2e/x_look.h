#pragma once
// How the end-to-end tests look at the X server: the windows of a program and what a person sees
// of them (the stacking of the window manager's frames, the pixels of the screen). Include it
// last: Xlib's macros (Status, None) break Qt's and GoogleTest's headers.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace ql::testing {

// Whether two areas of the screen share a pixel.
inline bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// One window of the X server as the test looks at it.
struct XWindow {
    Window id = 0;
    std::string name;
    std::string instance;  // WM_CLASS's instance: the program's name
    bool viewable = false;
    bool overrideRedirect = false;
    bool tooltip = false;
    bool embedded = false;  // somewhere below another client's window, as in a tray
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
};

// Windows come and go while a test walks the tree; a vanished one is simply passed over.
inline int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class XLook {
  public:
    explicit XLook(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        XSetErrorHandler(IgnoreXError);
    }
    ~XLook() {
        if (dpy_ != nullptr) {
            XCloseDisplay(dpy_);
        }
    }
    bool open() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }

    // Every window of the program `instance`, in the whole tree.
    std::vector<XWindow> WindowsOf(const std::string& instance) {
        std::vector<XWindow> found;
        Walk(DefaultRootWindow(dpy_), 0, instance, found);
        return found;
    }

    // What the window manager does when the user minimises a window.
    void Iconify(Window window) {
        XIconifyWindow(dpy_, window, DefaultScreen(dpy_));
        XFlush(dpy_);
    }

    // The window the window manager has made the active one.
    Window ActiveWindow() {
        const Atom active = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window window = 0;
        if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), active, 0, 1, False, XA_WINDOW,
                               &actual, &format, &count, &after, &data) == Success &&
            data != nullptr && count == 1) {
            window = *reinterpret_cast<const Window*>(data);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return window;
    }

    // Whether the pointer rests on `window` or on a window inside it.
    bool PointerIn(Window window) {
        Window at = DefaultRootWindow(dpy_);
        while (at != 0) {
            if (at == window) {
                return true;
            }
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            if (XQueryPointer(dpy_, at, &root, &child, &rootX, &rootY, &x, &y, &mask) == 0) {
                return false;
            }
            at = child;
        }
        return false;
    }

    // Whether the window manager keeps the window above the others.
    // Where the minimise button of the window manager's title bar over `window` is: of the
    // square buttons above the window, the third from the right (the buttons of openbox's
    // layout NLIMC are iconify, maximise, close).
    std::optional<ScreenPoint> MinimiseButton(Window window) {
        const Window frame = TopLevel(window);
        int clientX = 0, clientY = 0;
        Window child = 0;
        if (frame == 0 || !XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0,
                                                 &clientX, &clientY, &child)) {
            return std::nullopt;
        }
        std::vector<ScreenRect> buttons;
        std::vector<Window> pending{frame};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            XWindowAttributes a{};
            int x = 0, y = 0;
            if (w == window || XGetWindowAttributes(dpy_, w, &a) == 0 ||
                a.map_state != IsViewable ||
                !XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child)) {
                continue;
            }
            if (a.width == a.height && a.width >= 8 && a.width <= 40 && y + a.height <= clientY) {
                buttons.push_back({x, y, a.width, a.height});
            }
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count) != 0) {
                pending.insert(pending.end(), children, children + count);
                if (children != nullptr) {
                    XFree(children);
                }
            }
        }
        if (buttons.size() < 3) {
            return std::nullopt;
        }
        std::sort(buttons.begin(), buttons.end(),
                  [](const ScreenRect& a, const ScreenRect& b) { return a.left < b.left; });
        const ScreenRect& b = buttons[buttons.size() - 3];
        return ScreenPoint{b.left + b.width / 2, b.top + b.height / 2};
    }

    bool KeptAbove(Window window) {
        return HasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    }

    // The shown children of the root that are stacked above the one holding `window` and
    // overlap `area`; empty also when `window` is gone.
    std::vector<Window> CoveringWindows(Window window, const ScreenRect& area) {
        std::vector<Window> covering;
        const Window root = DefaultRootWindow(dpy_);
        const Window top = TopLevel(window);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (top == 0 || XQueryTree(dpy_, root, &rootReturn, &parent, &children, &count) == 0) {
            return covering;
        }
        bool above = false;  // the children come bottom first
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == top) {
                above = true;
                continue;
            }
            XWindowAttributes a{};
            if (above && XGetWindowAttributes(dpy_, children[i], &a) != 0 &&
                a.map_state == IsViewable &&
                Overlap(area, ScreenRect{a.x, a.y, a.width + 2 * a.border_width,
                                         a.height + 2 * a.border_width})) {
                covering.push_back(children[i]);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return covering;
    }

    // The share of the screen's pixels in `area` that have the colour `rgb`.
    double ShareOfColour(const ScreenRect& area, unsigned long rgb) {
        XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), area.left, area.top,
                                  static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        long same = 0;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                same += (XGetPixel(image, x, y) & 0xffffff) == rgb ? 1 : 0;
            }
        }
        XDestroyImage(image);
        return static_cast<double>(same) / (static_cast<double>(area.width) * area.height);
    }

  private:
    bool IsTooltip(Window window) {
        return HasAtom(window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP");
    }

    // Whether the window's list of atoms `property` holds `value`.
    bool HasAtom(Window window, const char* property, const char* value) {
        const Atom list = XInternAtom(dpy_, property, False);
        const Atom wanted = XInternAtom(dpy_, value, False);
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(dpy_, window, list, 0, 16, False, XA_ATOM, &actual, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                found |= atoms[i] == wanted;
            }
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    void Walk(Window window, int depth, const std::string& instance, std::vector<XWindow>& found) {
        XClassHint hint = {};
        if (XGetClassHint(dpy_, window, &hint) != 0) {
            const bool ours = hint.res_name != nullptr && instance == hint.res_name;
            if (hint.res_name != nullptr) {
                XFree(hint.res_name);
            }
            if (hint.res_class != nullptr) {
                XFree(hint.res_class);
            }
            XWindowAttributes attributes;
            if (ours && XGetWindowAttributes(dpy_, window, &attributes) != 0) {
                XWindow w;
                w.id = window;
                char* name = nullptr;
                if (XFetchName(dpy_, window, &name) != 0 && name != nullptr) {
                    w.name = name;
                    XFree(name);
                }
                w.instance = instance;
                w.viewable = attributes.map_state == IsViewable;
                w.overrideRedirect = attributes.override_redirect != 0;
                w.tooltip = IsTooltip(window);
                // Below the root a window manager puts a frame; below that, a tray its icons.
                w.embedded = depth > 2;
                Window child = 0;
                XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &w.x, &w.y,
                                      &child);
                w.width = attributes.width;
                w.height = attributes.height;
                found.push_back(w);
            }
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy_, window, &root, &parent, &children, &count) == 0) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            Walk(children[i], depth + 1, instance, found);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    // The child of the root that holds `window`: the window manager's frame around it.
    Window TopLevel(Window window) {
        const Window root = DefaultRootWindow(dpy_);
        while (window != 0) {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(dpy_, window, &rootReturn, &parent, &children, &count) == 0) {
                return 0;
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (parent == root) {
                return window;
            }
            window = parent;
        }
        return 0;
    }

    Display* dpy_;
};

}  // namespace ql::testing
