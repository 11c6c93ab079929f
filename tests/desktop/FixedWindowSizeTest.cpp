// A window held at one size: answered when another size comes, told to the window manager as fixed, and
// left alone by a window manager that keeps refusing.
#include <gtest/gtest.h>

// After the test framework: the X headers define names (None, Bool) it uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XDisplay.h"
#include "desktop/FixedWindowSize.h"
#include "support/MessageLoop.h"

#include <memory>

using vorrels::desktop::FixedWindowSize;

namespace
{
struct HeldWindow : juce::Component
{
    HeldWindow() { setSize (300, 200); }
    ~HeldWindow() override
    {
        if (isOnDesktop())
            removeFromDesktop();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::grey);
        painted = true;
    }

    juce::Point<int> wanted { 300, 200 };
    bool painted = false;
};

/** Runs every message posted so far (the queue is first in, first out). */
void deliverPendingMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    vorrels::test::runMessagesUntil ([&] { return *delivered; });
}

// Longer than any turn of the message loop, however loaded the machine.
constexpr juce::uint32 patientRefusalMs = 60000;
} // namespace

// Smaller, larger, one pixel off: each size from outside is answered at once with the wanted size, which
// follows what the window holds.
TEST (FixedWindowSize, ASizeFromOutsideIsAnsweredWithTheWantedSize)
{
    HeldWindow window;
    FixedWindowSize held (window, [&] { return window.wanted; }, patientRefusalMs);

    const juce::Point<int> outside[] = { { 250, 150 }, { 1920, 1200 }, { 300, 201 }, { 299, 200 } };
    for (const auto size : outside)
    {
        window.setSize (size.x, size.y);
        EXPECT_EQ (window.getWidth(), 300) << size.toString();
        EXPECT_EQ (window.getHeight(), 200) << size.toString();
    }

    window.wanted = { 320, 210 };
    held.hold();
    EXPECT_EQ (window.getBounds().getBottomRight(), juce::Point<int> (320, 210));
}

// A window manager that answers each answer by giving its own size again (as one that tiles or keeps a
// window maximised may): a few answers, then the window is left at its size. Another size is answered again.
TEST (FixedWindowSize, AWindowManagerThatKeepsRefusingIsLeftAlone)
{
    HeldWindow window;
    FixedWindowSize held (window, [&] { return window.wanted; }, patientRefusalMs);

    const juce::Point<int> tiled { 640, 400 };
    int answers = 0;
    struct Refusing : juce::ComponentListener
    {
        std::function<void()> onResized;
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                onResized();
        }
    } manager;
    bool refusing = false; // one refusal at a time, however often the answer is told
    manager.onResized = [&]
    {
        // It gives in after 50 refusals: an endless exchange ends the test, not the run.
        if (window.getWidth() != window.wanted.x || refusing || answers == 50)
            return;
        ++answers;
        refusing = true;
        juce::MessageManager::callAsync ([&]
        {
            refusing = false;
            window.setSize (tiled.x, tiled.y);
        });
    };
    window.addComponentListener (&manager);

    window.setSize (tiled.x, tiled.y);
    // Each refusal is one message; once none is answered, no further one is posted.
    for (int turn = 0; turn < 100 && window.getWidth() != tiled.x; ++turn)
        deliverPendingMessages();
    deliverPendingMessages();

    EXPECT_EQ (answers, FixedWindowSize::answersToARefusal);
    EXPECT_EQ (window.getBounds().getBottomRight(), tiled);

    window.removeComponentListener (&manager);
    window.setSize (500, 300);
    EXPECT_EQ (window.getBounds().getBottomRight(), window.wanted);
    window.setSize (tiled.x, tiled.y);
    EXPECT_EQ (window.getBounds().getBottomRight(), window.wanted);
}

// On the test display with no window manager, where X resizes a window as any program asks: the hints hold
// the size after JUCE's own moves (which write them without limits), and a resize by another program is
// taken back, on the X server too.
TEST (FixedWindowSize, OnTheDisplayTheHintsHoldAndAForcedResizeIsTakenBack)
{
    HeldWindow window;
    window.addToDesktop (0);
    // Looked at and resized through a connection of the test's own, as other programs do: a reply read on
    // JUCE's connection would take the events queued before it from under JUCE's message loop.
    struct OwnConnection
    {
        ::Display* display = XOpenDisplay (nullptr);
        ~OwnConnection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
    } own;
    auto* d = own.display;
    ASSERT_NE (d, nullptr) << "needs the test display (DISPLAY)";
    ASSERT_NE (window.getPeer(), nullptr);
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    window.setVisible (true);
    // As in the application: events Xlib read during a repaint are taken at once.
    vorrels::app::QueuedXEventsWake wake (window);

    FixedWindowSize held (window, [&] { return window.wanted; }, patientRefusalMs);

    const auto hintsHoldWanted = [&]
    {
        XSizeHints hints {};
        long supplied = 0;
        if (XGetWMNormalHints (d, handle, &hints, &supplied) == 0)
            return false;
        return (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && hints.min_width == window.wanted.x
               && hints.max_width == window.wanted.x && hints.min_height == window.wanted.y
               && hints.max_height == window.wanted.y;
    };
    const auto serverSize = [&]
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
        XGetGeometry (d, handle, &root, &x, &y, &width, &height, &borderWidth, &depth);
        return juce::Point<int> ((int) width, (int) height);
    };

    // Painted before another program resizes it: JUCE's first paint of a window sets its bounds (and
    // its hints) again.
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return window.painted; }));
    held.hold();

    EXPECT_TRUE (hintsHoldWanted());
    window.setTopLeftPosition (40, 30);
    EXPECT_TRUE (hintsHoldWanted()) << "after a move JUCE made";

    for (const auto size : { juce::Point<int> (250, 150), juce::Point<int> (700, 500) })
    {
        XResizeWindow (d, handle, (unsigned int) size.x, (unsigned int) size.y);
        XSync (d, False);
        // The answer comes with the ConfigureNotify X sends; the hints are renewed right after it.
        EXPECT_TRUE (vorrels::test::runMessagesUntil ([&] { return serverSize() == window.wanted && hintsHoldWanted(); }))
            << size.toString() << " stayed " << serverSize().toString() << ", hints holding: " << hintsHoldWanted();
        EXPECT_EQ (window.getBounds().getBottomRight() - window.getPosition(), window.wanted);
    }
}
