#include "app/XDisplay.h"

// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

 #include <atomic>
 #include <cstdlib>
 #include <string>

 #include <unistd.h>
#endif

namespace vorrels::app
{
#if JUCE_LINUX
namespace
{
juce::String displayVariable()
{
    const auto* value = std::getenv ("DISPLAY");
    return value != nullptr ? juce::String (juce::CharPointer_UTF8 (value)) : juce::String();
}

// What the handler needs, set while a DisplayLossHandler lives. The handler is called by Xlib, not by a
// signal: it may allocate and write files.
std::function<juce::String()> keepWork;
std::string lostDisplayName;
XIOErrorHandler replacedHandler = nullptr;
std::atomic<bool> handling { false };
thread_local bool handlingOnThisThread = false;

void writeToStderr (const juce::String& line)
{
    const auto text = (line + "\n").toStdString();
    for (size_t done = 0; done < text.size();)
    {
        const auto written = ::write (STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += (size_t) written;
    }
}

int onConnectionLost (Display*)
{
    // keep reached X after all: Xlib reports that loss again. End at once rather than recurse.
    if (handlingOnThisThread)
        _exit (1);
    handlingOnThisThread = true;

    // Another thread found the loss first and is saving; it ends the process.
    if (handling.exchange (true))
        for (;;)
            pause();

    const auto outcome = keepWork != nullptr ? keepWork() : juce::String ("nothing was saved.");
    writeToStderr ("Vorrels: the connection to the X display \"" + juce::String (lostDisplayName) + "\" was lost; "
                   + outcome);

    // Not exit(): handlers run at exit could reach the dead connection.
    _exit (1);
}
} // namespace

juce::String whyNoDisplay()
{
    const auto name = displayVariable();
    if (name.isEmpty())
        return "Vorrels needs an X display to open its window, and DISPLAY is not set.";

    auto* windowSystem = juce::XWindowSystem::getInstance();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return "Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: no X server there accepted"
               " the connection.";

    return {};
}

DisplayLossHandler::DisplayLossHandler (std::function<juce::String()> keep)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return;

    keepWork = std::move (keep);
    lostDisplayName = XDisplayString (windowSystem->getDisplay());
    replacedHandler = XSetIOErrorHandler (onConnectionLost);
}

DisplayLossHandler::~DisplayLossHandler()
{
    if (keepWork == nullptr)
        return;

    XSetIOErrorHandler (replacedHandler);
    replacedHandler = nullptr;
    keepWork = nullptr;
}
#else
juce::String whyNoDisplay()
{
    return {};
}

DisplayLossHandler::DisplayLossHandler (std::function<juce::String()>) {}
DisplayLossHandler::~DisplayLossHandler() = default;
#endif
} // namespace vorrels::app
