#include "ui/editor/DesktopFocus.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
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
#else
bool desktopFocusIsOnNoWindow()
{
    return false;
}
#endif
} // namespace vorrels::ui
