#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One message manager for the whole run: the processor is a timer and the widgets need one.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
