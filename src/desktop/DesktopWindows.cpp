#include "desktop/DesktopWindows.h"

// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <X11/keysym.h>
 #include <algorithm>
 #include <optional>
 #include <vector>
#endif

namespace vorrels::desktop
{
#if JUCE_LINUX
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

/**
    Requests on JUCE's X connection, locked as JUCE locks it, whose errors are dropped: a window may go
    while it is looked at, and Xlib's default handler would end the process. The errors of the requests
    made while it lives arrive before it ends (it waits for the server) and go nowhere.
*/
class XRequests
{
public:
    XRequests()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
            return;

        lock.emplace();
        display = windowSystem->getDisplay();
        previousHandler = XSetErrorHandler (ignoreError);
    }

    ~XRequests()
    {
        if (display == nullptr)
            return;

        XSync (display, False);
        XSetErrorHandler (previousHandler);
    }

    Display* display = nullptr;

private:
    std::optional<juce::XWindowSystemUtilities::ScopedXLock> lock;
    XErrorHandler previousHandler = nullptr;

    XRequests (const XRequests&) = delete;
    XRequests& operator= (const XRequests&) = delete;
};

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

/** The modifier mask X reports for Alt (as JUCE finds it: the modifier Alt_L is mapped to). */
unsigned int altMask (Display* d)
{
    const auto altKey = XKeysymToKeycode (d, XK_Alt_L);
    unsigned int mask = 0;

    if (auto* mapping = XGetModifierMapping (d))
    {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
            for (int i = 0; i < mapping->max_keypermod; ++i)
                if (altKey != 0 && mapping->modifiermap[modifier * mapping->max_keypermod + i] == altKey)
                    mask = 1u << modifier;
        XFreeModifiermap (mapping);
    }
    return mask;
}
} // namespace

bool desktopFocusIsOnNoWindow()
{
    XRequests x;
    if (x.display == nullptr)
        return false;

    Window focused = None;
    int revertTo = 0;
    XGetInputFocus (x.display, &focused, &revertTo);
    if (focused == None || focused == PointerRoot || focused == DefaultRootWindow (x.display))
        return true;

    // A window manager that focuses no application focuses a window of its own instead. Under a window
    // manager every application's window is inside one it marked with WM_STATE; its own are not.
    return windowManagerRuns (x.display) && ! isInsideApplicationWindow (x.display, focused);
}

void markAsDialogOf (juce::Component& dialog, const juce::Component& owner)
{
    const auto* ownerWindow = owner.getTopLevelComponent();
    const auto dialogHandle = windowOf (dialog);
    const auto ownerHandle = ownerWindow != nullptr ? windowOf (*ownerWindow) : None;
    if (dialogHandle == None || ownerHandle == None || dialogHandle == ownerHandle)
        return;

    XRequests x;
    if (x.display == nullptr)
        return;

    XSetTransientForHint (x.display, dialogHandle, ownerHandle);

    const auto windowType = XInternAtom (x.display, "_NET_WM_WINDOW_TYPE", False);
    const auto dialogType = XInternAtom (x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty (x.display, dialogHandle, windowType, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&dialogType), 1);
}

void refreshModifierKeys()
{
    XRequests x;
    if (x.display == nullptr)
        return;

    Window root = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (! XQueryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                         &mask))
        return; // the pointer is on another screen: the mask is not known

    using Keys = juce::ModifierKeys;
    const auto alt = altMask (x.display);
    auto held = Keys::currentModifiers.withoutFlags (Keys::shiftModifier | Keys::ctrlModifier | Keys::altModifier);
    if ((mask & ShiftMask) != 0)
        held = held.withFlags (Keys::shiftModifier);
    if ((mask & ControlMask) != 0)
        held = held.withFlags (Keys::ctrlModifier);
    if (alt != 0 && (mask & alt) != 0)
        held = held.withFlags (Keys::altModifier);
    Keys::currentModifiers = held;
}

void holdWindowSize (const juce::Component& window, int width, int height)
{
    auto* peer = window.getPeer();
    const auto handle = windowOf (window);
    if (peer == nullptr || handle == None || width <= 0 || height <= 0)
        return;

    // The size in the display's pixels, converted as JUCE converts the bounds it gives X.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (
        peer->getBounds().withSize (width, height));

    XRequests x;
    if (x.display == nullptr)
        return;

    XSizeHints hints {};
    long supplied = 0;
    if (XGetWMNormalHints (x.display, handle, &hints, &supplied) == 0)
        hints = {};

    if ((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && hints.min_width == physical.getWidth()
        && hints.max_width == physical.getWidth() && hints.min_height == physical.getHeight()
        && hints.max_height == physical.getHeight())
        return; // as they are: a window manager reads every change again

    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = physical.getWidth();
    hints.min_height = hints.max_height = physical.getHeight();
    XSetWMNormalHints (x.display, handle, &hints);
}

void leaveMaximisedState (const juce::Component& window)
{
    const auto handle = windowOf (window);
    if (handle == None)
        return;

    XRequests x;
    if (x.display == nullptr || ! windowManagerRuns (x.display))
        return;

    const auto state = XInternAtom (x.display, "_NET_WM_STATE", True);
    if (state == None)
        return;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> held;
    if (XGetWindowProperty (x.display, handle, state, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && type == XA_ATOM && format == 32)
        held.assign (reinterpret_cast<Atom*> (data), reinterpret_cast<Atom*> (data) + count);
    if (data != nullptr)
        XFree (data);

    // Removed as a client asks for it: a message to the root window, two states at a time.
    std::vector<Atom> toRemove;
    for (const auto* name : { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN" })
        if (const auto atom = XInternAtom (x.display, name, True); atom != None)
            if (std::find (held.begin(), held.end(), atom) != held.end())
                toRemove.push_back (atom);

    for (size_t i = 0; i < toRemove.size(); i += 2)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = handle;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 0; // remove
        event.xclient.data.l[1] = (long) toRemove[i];
        event.xclient.data.l[2] = i + 1 < toRemove.size() ? (long) toRemove[i + 1] : 0;
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent (x.display, DefaultRootWindow (x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                    &event);
    }
}
#else
bool desktopFocusIsOnNoWindow()
{
    return false;
}

void markAsDialogOf (juce::Component&, const juce::Component&) {}

void refreshModifierKeys() {}

void holdWindowSize (const juce::Component&, int, int) {}

void leaveMaximisedState (const juce::Component&) {}
#endif
} // namespace vorrels::desktop
