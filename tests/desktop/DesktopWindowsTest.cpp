// What the desktop is told and asked about our windows, through JUCE's own X connection, on the test
// display.
#include "desktop/DesktopWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After the test framework: the X headers define names (None, Bool) it uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** A window of its own on the desktop; none where there is no display. */
struct DesktopWindow : juce::Component
{
    DesktopWindow()
    {
        setSize (200, 120);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    }

    ~DesktopWindow() override { removeFromDesktop(); }

    ::Window handle() const
    {
        return getPeer() != nullptr ? (::Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle() : 0;
    }
};

::Display* juceDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

/** DISPLAY unset for the scope: JUCE, already connected, goes on; a connection opened now by name fails. */
struct ScopedNoDisplayVariable
{
    ScopedNoDisplayVariable() { unsetenv ("DISPLAY"); }
    ~ScopedNoDisplayVariable()
    {
        if (previous.isNotEmpty())
            setenv ("DISPLAY", previous.toRawUTF8(), 1);
    }

    const juce::String previous { std::getenv ("DISPLAY") };
};
} // namespace

// A dialog is marked on the display JUCE uses, whatever DISPLAY says now (JUCE falls back to ":0.0"
// when it is unset; a connection of our own opened by the variable would fail and mark nothing).
TEST (DesktopWindows, ADialogIsMarkedOnTheDisplayJuceUses)
{
    DesktopWindow owner, dialog;
    auto* d = juceDisplay();
    if (d == nullptr || owner.handle() == 0 || dialog.handle() == 0)
        FAIL() << "no display (test.sh starts an Xvfb)";

    {
        ScopedNoDisplayVariable noVariable;
        vorrels::desktop::markAsDialogOf (dialog, owner);
    }

    ::Window transientFor = 0;
    ASSERT_NE (XGetTransientForHint (d, dialog.handle(), &transientFor), 0);
    EXPECT_EQ (transientFor, owner.handle());

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ (XGetWindowProperty (d, dialog.handle(), XInternAtom (d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                                   XA_ATOM, &type, &format, &count, &remaining, &data),
               Success);
    ASSERT_EQ (count, 1u);
    EXPECT_EQ (*reinterpret_cast<Atom*> (data), XInternAtom (d, "_NET_WM_WINDOW_TYPE_DIALOG", False));
    XFree (data);
}

// Modifier keys JUCE believes held are set to what X says (none is held on the test display); a mouse
// button held is JUCE's to track and stays.
TEST (DesktopWindows, ModifierKeysAreReadAgainFromX)
{
    DesktopWindow window; // JUCE is connected to the display
    if (juceDisplay() == nullptr)
        FAIL() << "no display (test.sh starts an Xvfb)";

    using Keys = juce::ModifierKeys;
    const auto before = Keys::currentModifiers;
    for (const int stale : { (int) Keys::altModifier, (int) Keys::shiftModifier, (int) Keys::ctrlModifier,
                             Keys::altModifier | Keys::ctrlModifier })
    {
        Keys::currentModifiers = Keys (stale | Keys::leftButtonModifier);
        vorrels::desktop::refreshModifierKeys();
        EXPECT_EQ (Keys::currentModifiers.getRawFlags(), Keys::leftButtonModifier) << stale;
    }
    Keys::currentModifiers = before;
}
