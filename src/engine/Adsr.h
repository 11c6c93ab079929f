#pragma once

#include <cstring>

namespace vorrels
{
/**
    Linear ADSR envelope with the same stages, rates and interface as juce::ADSR, except that new
    settings never change the rate of a release in progress: a released envelope always falls from
    the level it had at note-off to zero over the release time it had then, whatever the sustain.
    (juce::ADSR recomputes the release rate from the sustain level on every setParameters call, so
    settings refreshed per block would cut a sustain-0 note dead and stretch other releases.)
*/
class Adsr
{
public:
    struct Parameters
    {
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;

        bool operator== (const Parameters& o) const noexcept
        {
            return attack == o.attack && decay == o.decay && sustain == o.sustain && release == o.release;
        }
        bool operator!= (const Parameters& o) const noexcept { return ! (*this == o); }
    };

    Adsr() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        recalculateRates();
    }

    void setParameters (const Parameters& newParameters) noexcept
    {
        if (newParameters == parameters)
            return;

        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept { return parameters; }

    /** True when both would give the same samples from here on, for the same calls. */
    bool hasSameStateAs (const Adsr& o) const noexcept
    {
        return parameters == o.parameters && sampleRate == o.sampleRate && envelopeVal == o.envelopeVal
               && attackRate == o.attackRate && decayRate == o.decayRate && releaseRate == o.releaseRate
               && state == o.state;
    }
    bool isActive() const noexcept { return state != State::idle; }

    /** True when every further getNextSample gives one same value until the settings change or a
        note starts or ends: at rest (0), or in a sustain it has reached. That value is the one the
        last call gave, unless the envelope was reset after it. */
    bool isHolding() const noexcept
    {
        // Bit for bit, so a sustain of -0 reached from +0 does not pass as held.
        return state == State::idle
               || (state == State::sustain && std::memcmp (&envelopeVal, &parameters.sustain, sizeof (float)) == 0);
    }

    void reset() noexcept
    {
        envelopeVal = 0.0f;
        state = State::idle;
    }

    /** Starts the attack from the present level. */
    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            envelopeVal = 1.0f;
            state = State::decay;
        }
        else
        {
            envelopeVal = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (parameters.release > 0.0f && sampleRate > 0.0)
        {
            releaseRate = (float) (envelopeVal / (parameters.release * sampleRate));
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        // Most samples of a held note are here.
        if (state == State::sustain)
            return envelopeVal = parameters.sustain;

        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                envelopeVal += attackRate;
                if (envelopeVal >= 1.0f)
                {
                    envelopeVal = 1.0f;
                    state = decayRate > 0.0f ? State::decay : State::sustain;
                }
                break;

            case State::decay:
                envelopeVal -= decayRate;
                if (envelopeVal <= parameters.sustain)
                {
                    envelopeVal = parameters.sustain;
                    state = State::sustain;
                }
                break;

            case State::sustain: // taken above
                break;

            case State::release:
                envelopeVal -= releaseRate;
                if (envelopeVal <= 0.0f)
                    reset();
                break;
        }

        return envelopeVal;
    }

private:
    enum class State { idle, attack, decay, sustain, release };

    void recalculateRates() noexcept
    {
        const auto rate = [this] (float distance, float seconds) {
            return seconds > 0.0f && sampleRate > 0.0 ? (float) (distance / (seconds * sampleRate)) : -1.0f;
        };

        attackRate = rate (1.0f, parameters.attack);
        decayRate = rate (1.0f - parameters.sustain, parameters.decay);

        if (state == State::attack && attackRate <= 0.0f)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        if (state == State::decay && (decayRate <= 0.0f || envelopeVal <= parameters.sustain))
            state = State::sustain;
    }

    Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeVal = 0.0f;
    float attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    State state = State::idle;
};
} // namespace vorrels
