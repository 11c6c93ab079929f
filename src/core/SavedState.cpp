// Saved state, preset trees and preset identity of the processor.
#include "core/PluginProcessor.h"

#include "files/SafeXml.h"
#include "files/StateBlock.h"
#include "files/XmlText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const juce::Identifier stateType ("PARAMS");
const juce::Identifier paramType ("PARAM");
const juce::Identifier midiLearnType ("MIDILEARN");
const juce::Identifier mapType ("MAP");
const juce::Identifier uiStateType ("UISTATE");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

/** A decimal number as our files write them ("-90.0", "0.005", "1e-3"); anything else loads the default. */
bool isDecimalNumber (const juce::String& text)
{
    constexpr int longestNumber = 64;
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > longestNumber)
        return false;

    auto p = t.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0;
    while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++digits; }
    if (*p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (! juce::CharacterFunctions::isDigit (*p))
            return false;
        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }

    return p.isEmpty();
}

juce::String boundedText (const juce::String& text, int maximumLength)
{
    return text.length() <= maximumLength ? text : text.substring (0, maximumLength);
}

/** A preset name or display name as it is kept: one line that reads back, no longer than a saved
    name reads back. */
juce::String keptName (const juce::String& name)
{
    return boundedText (vorrels::files::storableName (name), VorrelsAudioProcessor::maximumNameLength);
}

/** A source kept only when it reads back as it is: a mangled path would name another file. */
juce::String keptSource (const juce::String& source)
{
    return vorrels::files::xmlCanHold (source) ? source : juce::String();
}

/** Copies the named attributes that source has, in this order. */
void copyAttributes (const juce::XmlElement& source, juce::XmlElement& target,
                     std::initializer_list<const char*> names, int maximumLength)
{
    for (const auto* name : names)
        if (source.hasAttribute (name))
            target.setAttribute (name, boundedText (source.getStringAttribute (name), maximumLength));
}

/** The learn map of a saved state: "MAP" entries with "cc" and "param" only, as many as there are
    controller numbers at most. */
std::unique_ptr<juce::XmlElement> learnMapOf (const juce::XmlElement& learn)
{
    constexpr int maximumEntries = 128;
    constexpr int longestId = 64;
    auto copy = std::make_unique<juce::XmlElement> (midiLearnType);
    for (const auto* entry : learn.getChildWithTagNameIterator (mapType.toString()))
    {
        if (copy->getNumChildElements() >= maximumEntries)
            break;
        copyAttributes (*entry, *copy->createNewChildElement (mapType), { "cc", "param" }, longestId);
    }
    return copy;
}

float defaultRealValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

} // namespace

void VorrelsAudioProcessor::DirtyTracker::parameterChanged (const juce::String& parameterId, float)
{
    // Only the replacing thread's own changes belong to the replacement; a host automating on
    // another thread meanwhile still marks the preset modified.
    if (processor.suppressDirty.load() && processor.replacingThread.load() == juce::Thread::getCurrentThreadId())
    {
        processor.keepReplacedValue (parameterId);
        return;
    }

    if (! processor.presetDirty.exchange (true))
        processor.notifyIdentityChanged();
}

void VorrelsAudioProcessor::keepReplacedValue (const juce::String& parameterId) noexcept
{
    const int index = findParameterIndex (parameterId);
    if (! juce::isPositiveAndBelow (index, (int) replacementValues.size()))
        return;

    // The parameter state has just stored the value read back through the normalised range; the
    // tree it writes into the saved state, and the voice, get the value the new state holds.
    const float wanted = replacementValues[(size_t) index];
    if (auto* raw = midiRouter.rawValueAt (index); raw != nullptr && std::isfinite (wanted))
        raw->store (wanted);
}

void VorrelsAudioProcessor::sanitiseParameterState (juce::ValueTree& tree) const
{
    for (auto child : tree)
    {
        if (! child.hasProperty (idProperty))
            continue;

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (apvts.getParameter (child[idProperty].toString()));
        if (parameter == nullptr)
            continue;

        // A missing value loads the default; write it so every saved PARAM carries one.
        if (! child.hasProperty (valueProperty))
        {
            child.setProperty (valueProperty, defaultRealValue (*parameter), nullptr);
            continue;
        }

        const auto value = (float) child[valueProperty].toString().getDoubleValue();
        if (! std::isfinite (value))
        {
            child.setProperty (valueProperty, defaultRealValue (*parameter), nullptr);
            continue;
        }

        // Held to the range here too, so the tree never keeps a value the parameter cannot have.
        const auto& range = parameter->getNormalisableRange();
        const auto held = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
        if (held != value)
            child.setProperty (valueProperty, held, nullptr);
    }
}

void VorrelsAudioProcessor::takeParameterTree (juce::ValueTree tree)
{
    sanitiseParameterState (tree);

    // The parameter state would reset every parameter the tree does not name to its default;
    // such parameters keep their current value instead.
    for (int i = 0; i < midiRouter.numParameters(); ++i)
    {
        auto* parameter = midiRouter.parameterAt (i);
        if (parameter == nullptr || tree.getChildWithProperty (idProperty, parameter->paramID).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameter->paramID, nullptr);
        child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }

    // A learned controller value still waiting for the host must not overwrite what is loaded now.
    midiRouter.clearPendingValues();

    replacementValues.assign ((size_t) midiRouter.numParameters(), std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < midiRouter.numParameters(); ++i)
        if (auto* parameter = midiRouter.parameterAt (i))
            replacementValues[(size_t) i] = (float) tree.getChildWithProperty (idProperty, parameter->paramID)[valueProperty];

    replacingThread.store (juce::Thread::getCurrentThreadId());
    suppressDirty.store (true);

    // Replaces the state and clears the undo history, both under the parameter state's own lock:
    // clearing the history outside it races with the parameter state's timer writing into it.
    apvts.replaceState (tree);

    // A parameter whose real value did not change is skipped by the parameter state; a bool set by
    // a host to, say, 0.3 would keep that normalised value. Every discrete one gets its exact one.
    for (int i = 0; i < midiRouter.numParameters(); ++i)
    {
        auto* parameter = midiRouter.parameterAt (i);
        if (parameter == nullptr || parameter->getNormalisableRange().interval <= 0.0f)
            continue;

        const float normalised = parameter->getValue();
        const float exact = parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised));
        if (normalised != exact)
            parameter->setValueNotifyingHost (exact);
    }

    suppressDirty.store (false);
    replacingThread.store (nullptr);
}

void VorrelsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A controller value learned since the last timer tick belongs in what is saved.
    announceLearnedValues();

    const juce::ScopedLock stateScope (stateLock);
    auto tree = apvts.copyState();
    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);

    juce::ValueTree learn (midiLearnType);
    for (int cc = 0; cc < vorrels::MidiRouter::numControllers; ++cc)
        if (auto* parameter = midiRouter.parameterAt (midiRouter.controllerMapping (cc)))
            learn.appendChild (juce::ValueTree (mapType, { { "cc", cc }, { "param", parameter->paramID } }), nullptr);

    if (learn.getNumChildren() > 0)
        tree.appendChild (learn, nullptr);

    juce::ValueTree ui (uiStateType);
    {
        const juce::ScopedLock lock (presetLock);
        if (presetName.isNotEmpty())
            ui.setProperty ("presetName", presetName, nullptr);
        if (presetSource.isNotEmpty())
            ui.setProperty ("presetSource", presetSource, nullptr);
    }
    ui.setProperty ("presetDirty", presetDirty.load(), nullptr);
    ui.setProperty ("activeView", activeView.load(), nullptr);
    tree.appendChild (ui, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> VorrelsAudioProcessor::presetContentOf (const juce::XmlElement& xml) const
{
    if (! xml.hasTagName (stateType.toString()))
        return {};

    auto content = std::make_unique<juce::XmlElement> (stateType);
    if (xml.hasAttribute ("displayName"))
        content->setAttribute ("displayName", keptName (xml.getStringAttribute ("displayName")));

    juce::StringArray taken;
    for (const auto* param : xml.getChildWithTagNameIterator (paramType.toString()))
    {
        const auto id = param->getStringAttribute (idProperty);
        if (findParameterIndex (id) < 0 || taken.contains (id))
            continue;

        taken.add (id);
        auto* copy = content->createNewChildElement (paramType);
        copy->setAttribute (idProperty, id);
        if (param->hasAttribute (valueProperty) && isDecimalNumber (param->getStringAttribute (valueProperty)))
            copy->setAttribute (valueProperty, param->getStringAttribute (valueProperty));
    }

    return content;
}

std::unique_ptr<juce::XmlElement> VorrelsAudioProcessor::stateContentOf (const void* data, int sizeInBytes,
                                                                       StateRefusal* reason) const
{
    auto why = StateRefusal::none;
    const auto xml = sizeInBytes > 0 ? vorrels::files::parseStateBlock (data, (size_t) sizeInBytes, why) : nullptr;
    if (sizeInBytes <= 0)
        why = StateRefusal::notAState;

    // Only what a saved state holds is taken: the parameters, one learn map, one identity.
    auto content = xml != nullptr ? presetContentOf (*xml) : nullptr;
    if (content == nullptr)
    {
        if (reason != nullptr)
            *reason = xml == nullptr ? why : StateRefusal::notAState;
        return {};
    }

    if (const auto* learnXml = xml->getChildByName (midiLearnType))
        content->addChildElement (learnMapOf (*learnXml).release());

    if (const auto* uiXml = xml->getChildByName (uiStateType))
    {
        constexpr int longestSource = 4096 + 16; // "user:" and a full path
        auto* copy = content->createNewChildElement (uiStateType);
        copyAttributes (*uiXml, *copy, { "presetName" }, maximumNameLength);
        copyAttributes (*uiXml, *copy, { "presetSource" }, longestSource);
        copyAttributes (*uiXml, *copy, { "presetDirty", "activeView" }, 16);
    }

    if (reason != nullptr)
        *reason = StateRefusal::none;
    return content;
}

VorrelsAudioProcessor::StateRefusal VorrelsAudioProcessor::checkStateInformation (const void* data,
                                                                                  int sizeInBytes) const
{
    auto reason = StateRefusal::none;
    const auto content = stateContentOf (data, sizeInBytes, &reason);
    if (content != nullptr && ! juce::ValueTree::fromXml (*content).isValid())
        return StateRefusal::damaged;
    return reason;
}

void VorrelsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto content = stateContentOf (data, sizeInBytes, nullptr);
    if (content == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*content);
    if (! tree.isValid())
        return;

    // Learn map and identity are read while the tree is still ours alone: once it is the parameter
    // state, the message thread may be writing into it.
    std::vector<std::pair<int, int>> mappings;
    for (const auto& entry : tree.getChildWithName (midiLearnType))
    {
        if (! entry.hasType (mapType))
            continue;

        const int cc = entry.hasProperty ("cc") ? (int) entry["cc"] : -1;
        const int index = findParameterIndex (entry["param"].toString());
        if (juce::isPositiveAndBelow (cc, vorrels::MidiRouter::numControllers) && index >= 0)
            mappings.emplace_back (cc, index);
    }

    const auto ui = tree.getChildWithName (uiStateType);
    const auto name = ui["presetName"].toString();
    const auto source = ui["presetSource"].toString();
    const bool dirty = ui.isValid() && (bool) ui["presetDirty"];
    const int view = ui.isValid() ? (int) ui["activeView"] : 0;

    const juce::ScopedLock lock (stateLock);
    takeParameterTree (tree);

    midiRouter.clearControllerMappings();
    for (const auto& [cc, index] : mappings)
        midiRouter.setControllerMapping (cc, index);

    {
        const juce::ScopedLock identityLock (presetLock);
        presetName = keptName (name);
        presetSource = keptSource (source);
    }
    presetDirty.store (dirty);
    activeView.store (view);

    resetRequested.store (true);
    notifyIdentityChanged();
}

std::unique_ptr<juce::XmlElement> VorrelsAudioProcessor::copyStateAsXml()
{
    announceLearnedValues();

    auto tree = apvts.copyState();
    if (! tree.isValid())
        return {};

    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);
    return tree.createXml();
}

void VorrelsAudioProcessor::replaceStateFromXml (const juce::XmlElement& xml)
{
    const auto content = presetContentOf (xml);
    if (content == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*content);
    if (! tree.isValid())
        return;

    const juce::ScopedLock lock (stateLock);
    takeParameterTree (tree);
    presetDirty.store (false);
    notifyIdentityChanged();
}

void VorrelsAudioProcessor::setPresetIdentity (const juce::String& name, const juce::String& source)
{
    {
        const juce::ScopedLock lock (presetLock);
        presetName = keptName (name);
        presetSource = keptSource (source);
    }
    presetDirty.store (false);
    notifyIdentityChanged();
}

void VorrelsAudioProcessor::setPresetName (const juce::String& name)
{
    {
        const juce::ScopedLock lock (presetLock);
        presetName = keptName (name);
    }
    notifyIdentityChanged();
}

juce::String VorrelsAudioProcessor::getPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return presetName;
}

juce::String VorrelsAudioProcessor::getPresetSource() const
{
    const juce::ScopedLock lock (presetLock);
    return presetSource;
}
