/*
 * Connects the host to one DeEsser and manages the plugin's state, presets and undo. Each audio
 * block reads every parameter through cached atomic pointers into a Targets value, processes at
 * most two channels in place and publishes the block's largest reduction for a meter. The full
 * state is the parameter tree plus the preset record and saved window size. Restores and factory
 * presets run inside a WholeStateChange and finish with resetDSP. Preset actions open an undo
 * transaction that snapshots the state first and records a FullStateUndoAction only if the state
 * afterwards differs.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/base/StateXml.h"
#include "plugin/WholeStateChange.h"
#include "presets/FactoryPresets.h"
#include "presets/FullStateUndoAction.h"

namespace
{
// Preset name shown when there is none: used for a missing or empty name, and set when the current
// user preset is deleted.
const juce::String noPresetName { "Presets" };

/** The framework reads "nan" as a number and would hand it to the parameter
    unclamped; such a value counts as missing, so the parameter takes its default. */
void dropNonFiniteValues (juce::ValueTree& tree)
{
    static const juce::Identifier valueKey { "value" };

    // Only direct children are checked. A child whose value reads as NaN loses the property, while
    // a child holding "2.5" keeps it.
    for (auto child : tree)
        if (child.hasProperty (valueKey) && ! std::isfinite ((double) child[valueKey]))
            child.removeProperty (valueKey, nullptr);
}

/** A saved window size from a tree, or `fallback` when it is missing or does
    not fit a float ("nan", "inf", 1e300): the editor can do nothing with those. */
float finiteSizeOr (const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    // A missing key yields the fallback through getProperty's default.
    const double size = tree.getProperty (key, (double) fallback);
    // A NaN fails the comparison and infinity exceeds it, so both return the fallback. So does
    // 1e300, which is above float's largest value of about 3.4e38; 980 passes through.
    return std::abs (size) <= std::numeric_limits<float>::max() ? (float) size : fallback;
}
} // namespace

ZeriZaRirodAudioProcessor::ZeriZaRirodAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateXml::stateType, params::createLayout()),
      // appInfo is built after this member; every AppInfo holds the same identity.
      presetManager (AppInfo())
{
    // Cached once so readTargets can take each value with a relaxed atomic load on the audio
    // thread, without looking up IDs.
    for (auto p : params::all())
        rawValues[(size_t) p] = parameters.getRawParameterValue (params::id (p));

    // Every parameter reports to parameterChanged; the destructor removes exactly this set.
    for (auto p : params::all())
        parameters.addParameterListener (params::id (p), this);
}

ZeriZaRirodAudioProcessor::~ZeriZaRirodAudioProcessor()
{
    for (auto p : params::all())
        parameters.removeParameterListener (params::id (p), this);
}

//==============================================================================
const juce::String ZeriZaRirodAudioProcessor::getName() const { return "Zeri Za-Rirod"; }

double ZeriZaRirodAudioProcessor::getTailLengthSeconds() const { return 0.05; }
bool ZeriZaRirodAudioProcessor::acceptsMidi() const { return false; }
bool ZeriZaRirodAudioProcessor::producesMidi() const { return false; }
bool ZeriZaRirodAudioProcessor::isMidiEffect() const { return false; }

// Hosts show their generic controls until the editor exists.
bool ZeriZaRirodAudioProcessor::hasEditor() const { return true; }

// One fixed program. Presets go through the preset methods below, not the host's program list.
int ZeriZaRirodAudioProcessor::getNumPrograms() { return 1; }
int ZeriZaRirodAudioProcessor::getCurrentProgram() { return 0; }
void ZeriZaRirodAudioProcessor::setCurrentProgram (int) {}
const juce::String ZeriZaRirodAudioProcessor::getProgramName (int) { return {}; }
void ZeriZaRirodAudioProcessor::changeProgramName (int, const juce::String&) {}

// Only mono or stereo, with input matching output: mono in with stereo out is rejected.
bool ZeriZaRirodAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
DeEsser::Targets ZeriZaRirodAudioProcessor::readTargets() const noexcept
{
    const auto value = [this] (Param p) {
        const auto* raw = rawValues[(size_t) p];
        // A null pointer reads as 0.
        return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    };
    // Switches are snapped to exactly 0 or 1: 0.49 gives 0, 0.5 gives 1.
    const auto onOff = [&] (Param p) { return value (p) >= 0.5f ? 1.0f : 0.0f; };

    DeEsser::Targets t;
    t.amount = value (Param::amount);
    t.threshold = value (Param::threshold);
    t.attack = value (Param::attack);
    t.release = value (Param::release);
    t.frequency = value (Param::frequency);
    t.focus = value (Param::focus);
    t.range = value (Param::range);
    t.mix = value (Param::mix);
    t.power = onOff (Param::power);
    t.monitor = onOff (Param::monitor);
    return t;
}

void ZeriZaRirodAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    // DeEsser::prepare sets the ramp lengths for the rate first, so the power fade started by
    // reset uses the new rate's length.
    deEsser.prepare (sampleRate);
    resetDSP();
}

void ZeriZaRirodAudioProcessor::releaseResources() {}

void ZeriZaRirodAudioProcessor::resetDSP()
{
    // Smoothers restart at the parameters' current values, and the meter drops to 0 until the next
    // block.
    deEsser.reset (readTargets());
    gainReductionDb.store (0.0f);
}

void ZeriZaRirodAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    // Output channels without an input would keep stale content, so they are zeroed. With the
    // layouts accepted above, the counts match and the loop does not run.
    for (int ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, numSamples);

    // DeEsser takes 0, 1 or 2 channels; the minimum also keeps the pointer array within the
    // buffer. A mono layout gives 1.
    const int processed = juce::jmin (numIn, 2, buffer.getNumChannels());
    const float reduction = deEsser.process (buffer.getArrayOfWritePointers(), processed, numSamples, readTargets());
    // Largest reduction in dB during this block, published for a reader on another thread.
    gainReductionDb.store (reduction);
}

//==============================================================================
juce::ValueTree ZeriZaRirodAudioProcessor::createFullState()
{
    auto tree = parameters.copyState();

    {
        // Name and user flag are not atomic, so they are read under stateLock. The remaining
        // fields are atomics read without it.
        const juce::ScopedLock sl (stateLock);
        tree.setProperty (stateXml::presetNameKey, currentPresetName, nullptr);
        tree.setProperty (stateXml::presetIsUserKey, currentPresetIsUser, nullptr);
    }

    tree.setProperty (stateXml::presetModifiedKey, currentPresetModified.load(), nullptr);
    tree.setProperty (stateXml::windowWidthKey, (double) savedWindowWidth.load(), nullptr);
    tree.setProperty (stateXml::windowHeightKey, (double) savedWindowHeight.load(), nullptr);
    tree.setProperty (stateXml::windowSizeSetKey, savedWindowSizeSet.load(), nullptr);
    return tree;
}

void ZeriZaRirodAudioProcessor::restoreFullState (const juce::ValueTree& tree, bool restorePresetRecord)
{
    // An invalid tree changes nothing: no lock, no reset, no record.
    if (! tree.isValid())
        return;

    // Lives until the function returns. Parameters, record and window size are replaced with audio
    // waiting, so listener calls from replaceState do not set the modified mark.
    const WholeStateChange change (getCallbackLock(), stateGeneration, suppressModified);

    // Missing entries fall back to no preset and false flags. Width and height fall back to the
    // sizes already saved.
    const auto name = tree.getProperty (stateXml::presetNameKey, noPresetName).toString();
    const bool isUser = tree.getProperty (stateXml::presetIsUserKey, false);
    const bool modified = tree.getProperty (stateXml::presetModifiedKey, false);
    const bool sizeSet = tree.getProperty (stateXml::windowSizeSetKey, false);
    const auto width = finiteSizeOr (tree, stateXml::windowWidthKey, savedWindowWidth.load());
    const auto height = finiteSizeOr (tree, stateXml::windowHeightKey, savedWindowHeight.load());

    // Works on a copy so that dropping values leaves the caller's tree unchanged.
    auto newState = tree.createCopy();
    dropNonFiniteValues (newState);

    parameters.replaceState (newState);

    // Loading a user preset passes false and sets the record from the file name afterwards.
    if (restorePresetRecord)
        setCurrentPresetInfo (name, isUser, modified);

    if (sizeSet)
    {
        savedWindowWidth = width;
        savedWindowHeight = height;
        savedWindowSizeSet = true;
    }
    else
    {
        // The stored width and height are kept; only the flag says they are unset.
        savedWindowSizeSet = false;
    }

    // Last step, so the smoothers jump straight to the restored values instead of ramping from the
    // old ones.
    resetDSP();
}

void ZeriZaRirodAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = createFullState();

    if (! tree.isValid())
        return;

    // If no XML can be made, destData is left as it was.
    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZeriZaRirodAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = stateXml::fromBlob (data, sizeInBytes);

    if (! tree.isValid())
        return;

    // A blob that fails to parse gives an invalid tree and is ignored above.
    restoreFullState (tree, true);

    // A host restore cuts the history: an open transaction is dropped and no undo step leads back
    // across it.
    pendingBeforeState = {};
    transactionOpen = false;
    undoManager.clearUndoHistory();
}

//==============================================================================
void ZeriZaRirodAudioProcessor::setCurrentPresetInfo (const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock sl (stateLock);
        // An empty name becomes the no-preset name, so the record never holds an empty string.
        currentPresetName = name.isEmpty() ? noPresetName : name;
        currentPresetIsUser = isUser;
    }
    currentPresetModified = modified;
}

juce::String ZeriZaRirodAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock sl (stateLock);
    return currentPresetName;
}

bool ZeriZaRirodAudioProcessor::isCurrentPresetModified() const { return currentPresetModified.load(); }

uint32_t ZeriZaRirodAudioProcessor::getStateGeneration() const { return stateGeneration.load(); }

bool ZeriZaRirodAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock sl (stateLock);
    return currentPresetIsUser;
}

juce::String ZeriZaRirodAudioProcessor::getCurrentPresetDisplayName() const
{
    const bool modified = currentPresetModified.load();
    juce::String name;
    {
        const juce::ScopedLock sl (stateLock);
        name = currentPresetName;
    }

    if (name.isEmpty())
        name = noPresetName;

    // A modified preset displays as its name followed by " *".
    return modified ? name + " *" : name;
}

//==============================================================================
juce::StringArray ZeriZaRirodAudioProcessor::getFactoryPresetNames() const { return factoryPresets::names(); }

void ZeriZaRirodAudioProcessor::applyFactoryPreset (const juce::String& name)
{
    // Opened before any value changes, so the snapshot is the state before the preset.
    beginUndoTransaction ("Factory Preset");

    {
        // Audio waits until all ten values, the record and the reset are in place,
        // so no block runs with half of a preset.
        const WholeStateChange change (getCallbackLock(), stateGeneration, suppressModified);
        const auto& preset = factoryPresets::find (name);

        for (auto p : params::all())
        {
            if (auto* param = parameters.getParameter (params::id (p)))
            {
                // Preset values are in the parameter's own units and are converted to 0..1 before
                // setValue.
                const auto normalised = param->convertTo0to1 (preset.valueOf (p));
                param->setValue (normalised);
                // Listeners, including this processor's own, hear the change; the modified mark
                // stays suppressed inside the WholeStateChange.
                param->sendValueChangedMessageToListeners (normalised);
            }
        }

        setCurrentPresetInfo (name, false, false);
        resetDSP();
    }

    // Runs after the lock scope ends, so the state after includes the new values and the reset.
    commitUndoTransactionIfNeeded();
}

//==============================================================================
juce::StringArray ZeriZaRirodAudioProcessor::getUserPresetNames() const { return presetManager.getUserPresetNames(); }

bool ZeriZaRirodAudioProcessor::saveUserPreset (const juce::String& name)
{
    // On failure the current record is unchanged.
    if (! presetManager.savePreset (name, createFullState()))
        return false;

    setCurrentPresetInfo (name, true, false);
    return true;
}

bool ZeriZaRirodAudioProcessor::loadUserPreset (const juce::String& name)
{
    // An unreadable file returns false before any undo transaction is opened.
    const auto tree = presetManager.loadPreset (name);

    if (! tree.isValid())
        return false;

    beginUndoTransaction ("Load User Preset");
    restoreFullState (tree, false);
    setCurrentPresetInfo (name, true, false);
    commitUndoTransactionIfNeeded();
    return true;
}

bool ZeriZaRirodAudioProcessor::deleteUserPreset (const juce::String& name)
{
    if (! presetManager.deletePreset (name))
        return false;

    // Only when the deleted file is the current user preset does the record fall back to no
    // preset.
    if (isCurrentUserPreset (name))
        setCurrentPresetInfo (noPresetName, false, false);

    return true;
}

bool ZeriZaRirodAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    if (! presetManager.renamePreset (oldName, newName))
        return false;

    // The settings are untouched by a rename, so an unsaved edit stays marked.
    if (isCurrentUserPreset (oldName))
        setCurrentPresetInfo (newName, true, currentPresetModified.load());

    return true;
}

bool ZeriZaRirodAudioProcessor::isSameUserPreset (const juce::String& name, const juce::String& otherName) const
{
    return presetManager.isSamePreset (name, otherName);
}

bool ZeriZaRirodAudioProcessor::isCurrentUserPreset (const juce::String& name) const
{
    juce::String current;
    {
        const juce::ScopedLock sl (stateLock);

        // A factory preset never matches, even one with the same name.
        if (! currentPresetIsUser)
            return false;

        current = currentPresetName;
    }

    // The name is copied under the lock, and the comparison runs after it is released.
    return presetManager.isSamePreset (current, name);
}

//==============================================================================
void ZeriZaRirodAudioProcessor::beginUndoTransaction (const juce::String& name)
{
    // Transactions do not nest: the first one keeps its name and its starting state.
    if (undoRedoInProgress || transactionOpen)
        return;

    undoManager.beginNewTransaction (name);
    // Full snapshot, including the preset record and window size, compared against the state at
    // commit.
    pendingBeforeState = createFullState();
    transactionOpen = true;
}

void ZeriZaRirodAudioProcessor::commitUndoTransactionIfNeeded()
{
    if (! transactionOpen)
        return;

    // Taking the snapshot clears it, so the next transaction starts empty.
    const auto before = std::exchange (pendingBeforeState, {});
    transactionOpen = false;

    if (! before.isValid())
        return;

    const auto after = createFullState();

    // A change that ends where it began, such as reloading the same unmodified preset, adds no
    // step.
    if (after.isEquivalentTo (before))
        return;

    // The UndoManager takes ownership of the action.
    undoManager.perform (new FullStateUndoAction (*this, before, after));
}

bool ZeriZaRirodAudioProcessor::canUndo() const { return undoManager.canUndo(); }
bool ZeriZaRirodAudioProcessor::canRedo() const { return undoManager.canRedo(); }

void ZeriZaRirodAudioProcessor::performUndo()
{
    if (canUndo())
        stepThroughHistory (&juce::UndoManager::undo);
}

void ZeriZaRirodAudioProcessor::performRedo()
{
    if (canRedo())
        stepThroughHistory (&juce::UndoManager::redo);
}

void ZeriZaRirodAudioProcessor::stepThroughHistory (bool (juce::UndoManager::*step)())
{
    // exchange returns the previous flag, so a call made while a step runs returns at once.
    if (undoRedoInProgress.exchange (true))
        return;

    pendingBeforeState = {};
    transactionOpen = false;

    // Parameter changes made by the step do not mark the preset modified; the restored record sets
    // the mark.
    suppressModified = true;
    (undoManager.*step)();
    suppressModified = false;

    undoRedoInProgress = false;
}

void ZeriZaRirodAudioProcessor::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread during automation: atomics only.
    if (! suppressModified.load())
        currentPresetModified.store (true);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZeriZaRirodAudioProcessor(); }
