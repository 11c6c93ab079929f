#include "ui/RepaintProbe.h"

#include <gtest/gtest.h>

namespace
{
struct Restless : public juce::Component
{
    void paint (juce::Graphics&) override
    {
        if (restless)
            repaint(); // a paint that asks for another paint
    }

    bool restless = false;
};
} // namespace

TEST (RepaintProbe, CatchesAPaintThatAsksForAnother)
{
    Restless component;
    component.setBounds (0, 0, 20, 20);
    {
        vorrels::test::RepaintProbe probe (component);
        EXPECT_EQ (probe.run (60), 0);
    }

    component.restless = true;
    vorrels::test::RepaintProbe probe (component);
    EXPECT_GT (probe.runTicks (5, 10), 2); // by ticks: a stalled machine gives fewer passes in a set time
}
