#include "ui/editor/DesktopFocus.h"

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
    return focused == None || focused == PointerRoot || focused == DefaultRootWindow (d);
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
