#include "app/DesktopWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <memory>
#endif

namespace vorrels::ui
{
#if JUCE_LINUX
namespace
{
struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

// A connection of our own: JUCE keeps its display to itself. Opened on first use, kept for the process.
Display* display()
{
    static const std::unique_ptr<Display, DisplayCloser> connection { XOpenDisplay (nullptr) };
    return connection.get();
}

Window windowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : None;
}

bool windowManagerRuns (Display* d)
{
    const auto check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto found = XGetWindowProperty (d, DefaultRootWindow (d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                           &count, &remaining, &data) == Success
                       && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

bool hasProperty (Display* d, Window window, Atom property)
{
    int count = 0;
    auto* properties = XListProperties (d, window, &count);
    bool found = false;
    for (int i = 0; i < count && ! found; ++i)
        found = properties[i] == property;
    if (properties != nullptr)
        XFree (properties);
    return found;
}

bool isInsideApplicationWindow (Display* d, Window window)
{
    const auto wmState = XInternAtom (d, "WM_STATE", True);
    if (wmState == None)
        return false;

    const auto root = DefaultRootWindow (d);
    while (window != None && window != root)
    {
        if (hasProperty (d, window, wmState))
            return true;

        Window windowRoot = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, window, &windowRoot, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        window = parent;
    }
    return false;
}

int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

bool desktopFocusIsOnNoWindow()
{
    auto* d = display();
    if (d == nullptr)
        return false;

    Window focused = None;
    int revertTo = 0;
    XGetInputFocus (d, &focused, &revertTo);
    if (focused == None || focused == PointerRoot || focused == DefaultRootWindow (d))
        return true;

    // A window manager that focuses no application focuses a window of its own instead. Under a window
    // manager every application's window is inside one it marked with WM_STATE; its own are not. The
    // focused window may go while it is looked at: its errors must not end the process.
    const auto previousHandler = XSetErrorHandler (ignoreError);
    const auto onNoApplication = windowManagerRuns (d) && ! isInsideApplicationWindow (d, focused);
    XSync (d, False);
    XSetErrorHandler (previousHandler);
    return onNoApplication;
}

void markAsDialogOf (juce::Component& dialog, const juce::Component& owner)
{
    auto* d = display();
    const auto* ownerWindow = owner.getTopLevelComponent();
    const auto dialogHandle = windowOf (dialog);
    const auto ownerHandle = ownerWindow != nullptr ? windowOf (*ownerWindow) : None;
    if (d == nullptr || dialogHandle == None || ownerHandle == None || dialogHandle == ownerHandle)
        return;

    // A window closed meanwhile must not end the process through Xlib's default error handler: the
    // errors of these few requests arrive here, on the message thread, and are dropped.
    const auto previousHandler = XSetErrorHandler (ignoreError);

    XSetTransientForHint (d, dialogHandle, ownerHandle);

    const auto windowType = XInternAtom (d, "_NET_WM_WINDOW_TYPE", False);
    const auto dialogType = XInternAtom (d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty (d, dialogHandle, windowType, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&dialogType), 1);

    XSync (d, False);
    XSetErrorHandler (previousHandler);
}
#else
bool desktopFocusIsOnNoWindow()
{
    return false;
}

void markAsDialogOf (juce::Component&, const juce::Component&) {}
#endif
} // namespace vorrels::ui
