// A small X client for the desktop tests: opens a window (optionally with a named child
// window), and writes one line to standard output for every event worth checking:
//
//   ready <window> <child>                 once the window is mapped and exposed
//   key-press <keysym> <state> <x> <y> <text>
//   key-release <keysym> <state> <x> <y>
//   button-press <button> <state> <x> <y>
//   button-release <button> <state> <x> <y>
//   focus-in | focus-out
//
// Keysyms and states are hexadecimal; text is the UTF-8 the key produced, as hexadecimal bytes
// ("-" for none), so that blanks and any character survive the line format.
//
// Usage: x11_recorder --title TEXT [--class NAME] [--child NAME] [--legacy-title] [--lag-ms N]
//                     [--no-ping]
// --legacy-title sets only WM_NAME (in the locale's encoding), not _NET_WM_NAME.
// Like most applications the window names its process (_NET_WM_PID) and answers _NET_WM_PING,
// in the order it reads its events; --no-ping makes one of the older kind that does not answer.
// --lag-ms makes a target that lags behind: once it has handled every event it holds, it
// sleeps N ms before it reads on, as a busy application would; the keyboard map is then read
// (on MappingNotify) only when the events typed under it are handled.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Hex(const char* bytes, int length) {
    if (length <= 0) {
        std::fputs("-", stdout);
    }
    for (int i = 0; i < length; ++i) {
        std::printf("%02x", static_cast<unsigned char>(bytes[i]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "Recorder", className = "Recorder", childName;
    bool legacyTitle = false;
    long lagMs = 0;
    bool ping = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            className = argv[++i];
        } else if (arg == "--child" && i + 1 < argc) {
            childName = argv[++i];
        } else if (arg == "--legacy-title") {
            legacyTitle = true;
        } else if (arg == "--lag-ms" && i + 1 < argc) {
            lagMs = std::atol(argv[++i]);
        } else if (arg == "--no-ping") {
            ping = false;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (std::setlocale(LC_ALL, "") == nullptr || !XSupportsLocale()) {
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    XSetLocaleModifiers("@im=none");
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fputs("cannot open display\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    const int screen = DefaultScreen(dpy);
    const Window window = XCreateSimpleWindow(dpy, root, 40, 40, 320, 200, 0,
                                              BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XSelectInput(dpy, window,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     ExposureMask | StructureNotifyMask | FocusChangeMask);

    char* titleText = title.data();
    XTextProperty titleProperty{};
    Xutf8TextListToTextProperty(dpy, &titleText, 1, XStdICCTextStyle, &titleProperty);
    XSetWMName(dpy, window, &titleProperty);
    XFree(titleProperty.value);
    if (!legacyTitle) {
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False),
                        XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }
    XClassHint hint{const_cast<char*>("x11_recorder"), className.data()};
    XSetClassHint(dpy, window, &hint);
    const Atom wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom netWmPing = XInternAtom(dpy, "_NET_WM_PING", False);
    const long pid = getpid();
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    if (ping) {
        Atom protocols[] = {netWmPing};
        XSetWMProtocols(dpy, window, protocols, 1);
    }

    Window child = 0;
    if (!childName.empty()) {
        child = XCreateSimpleWindow(dpy, window, 10, 150, 200, 30, 0, BlackPixel(dpy, screen),
                                    WhitePixel(dpy, screen));
        XStoreName(dpy, child, childName.c_str());
        XMapWindow(dpy, child);
    }

    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    XIC ic = im ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                            window, XNFocusWindow, window, nullptr)
                : nullptr;
    if (ic == nullptr) {
        std::fputs("cannot create an input context\n", stderr);
        return 1;
    }
    XMapWindow(dpy, window);

    bool mapped = false, exposed = false, announced = false;
    for (;;) {
        XEvent event;
        if (lagMs > 0 && announced && XEventsQueued(dpy, QueuedAlready) == 0) {
            usleep(static_cast<useconds_t>(lagMs) * 1000);
        }
        XNextEvent(dpy, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (XFilterEvent(&event, None)) {
            continue;
        }
        switch (event.type) {
            case MapNotify:
                mapped = true;
                break;
            case Expose:
                exposed = true;
                break;
            case FocusIn:
                std::puts("focus-in");
                break;
            case FocusOut:
                std::puts("focus-out");
                break;
            case ClientMessage:
                if (ping && event.xclient.message_type == wmProtocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == netWmPing &&
                    event.xclient.window != root) {
                    XEvent pong = event;
                    pong.xclient.window = root;
                    XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                               &pong);
                    XFlush(dpy);
                }
                break;
            case KeyPress: {
                char text[64];
                KeySym sym = NoSymbol;
                Status status = 0;
                const int length =
                    Xutf8LookupString(ic, &event.xkey, text, sizeof text, &sym, &status);
                std::printf("key-press %lx %x %d %d ", sym, event.xkey.state, event.xkey.x,
                            event.xkey.y);
                Hex(text, status == XLookupChars || status == XLookupBoth ? length : 0);
                std::putchar('\n');
                break;
            }
            case KeyRelease: {
                const KeySym sym = XLookupKeysym(&event.xkey, 0);
                std::printf("key-release %lx %x %d %d\n", sym, event.xkey.state, event.xkey.x,
                            event.xkey.y);
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                std::printf("%s %u %x %d %d\n",
                            event.type == ButtonPress ? "button-press" : "button-release",
                            event.xbutton.button, event.xbutton.state, event.xbutton.x,
                            event.xbutton.y);
                break;
            default:
                break;
        }
        if (mapped && exposed && !announced) {
            announced = true;
            std::printf("ready %lu %lu\n", window, child);
        }
        std::fflush(stdout);
    }
}
