#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <dlfcn.h>

namespace
{
// A test that opens a real window (a popup menu) under a display with no window manager meets atoms
// that do not exist there. The application ignores such X errors (JUCE installs its handler only in
// a JUCEApplication); the tests do the same instead of being ended by Xlib's default handler. JUCE
// loads Xlib itself, so the handler is set through the same library.
void ignoreXErrorsAsTheApplicationDoes()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace
#endif

// One message manager for the whole run: the processor is a timer and the widgets need one.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    ignoreXErrorsAsTheApplicationDoes();
   #endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
