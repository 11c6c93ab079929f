#pragma once

#include "ui/theme/SymbolButtonLook.h"

#include "ui/widgets/RoutingRow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VorrelsAudioProcessor;

namespace vorrels::ui::widgets
{
/**
    The modulation-matrix overlay: one routing row per slot (source, destination, amount, curve, clear).

    It reads and writes the slots only through their parameters ("mod<N>Source", "mod<N>Dest",
    "mod<N>Amount", "matrix<N>Curve") and follows every change of them, whoever makes it, also while
    hidden: each parameter's listener posts a refresh of its slot to the message thread, which does
    nothing once the slide-out is gone. Every write is one change gesture. A missing slot parameter
    leaves its control unbound and reads as 0. Message thread, except the listeners' posting.
*/
class MatrixSlideOut : public juce::Component
{
public:
    explicit MatrixSlideOut (VorrelsAudioProcessor& processor);
    ~MatrixSlideOut() override;

    /** Fired by the close button; filled by the owner. */
    std::function<void()> onClose;

    /** Row i (0 to 3) shows slot i + 1. */
    RoutingRow& getRow (int i) const { return *rows[(size_t) i]; }

    /** The menu row i's source button opens: the eight short labels, the current one ticked; each item
        sets the source itself. */
    juce::PopupMenu makeSourceMenu (int i);

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Listens to one parameter and posts its callback to the message thread on every change. */
    class ParamListener : private juce::AudioProcessorParameter::Listener
    {
    public:
        ParamListener (juce::AudioProcessorParameter& parameter, std::function<void()> callback);
        ~ParamListener() override;

    private:
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

        juce::AudioProcessorParameter& parameter;
        std::function<void()> callback;

        JUCE_DECLARE_NON_COPYABLE (ParamListener)
    };

private:
    void buildSlot (int i);
    void wireSlot (int i);
    void refreshSlot (int i);
    void showSourceMenu (int i);
    void clearSlot (int i);
    void selectCurve (int i, int curveIndex);

    juce::AudioParameterChoice* sourceParameter (int i) const;
    juce::AudioParameterChoice* destinationParameter (int i) const;
    juce::RangedAudioParameter* amountParameter (int i) const;
    juce::AudioParameterChoice* curveParameter (int i) const;

    /** A refresh of slot i that does nothing once this slide-out is gone. */
    std::function<void()> slotRefresher (int i);

    VorrelsAudioProcessor& processor;
    juce::Label titleLabel;
    SymbolButtonLook symbolButtonLook; // outlives the close button
    juce::TextButton closeButton;

    using Listeners = std::array<std::unique_ptr<ParamListener>, 4>;

    // Destroyed bottom-up: the listeners first (no refresh is posted afterwards), then the attachments, then the rows.
    std::array<std::unique_ptr<RoutingRow>, 4> rows;
    std::array<std::unique_ptr<juce::ComboBoxParameterAttachment>, 4> destinationAttachments;
    Listeners sourceListeners, destinationListeners, amountListeners, curveListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixSlideOut)
};
} // namespace vorrels::ui::widgets
