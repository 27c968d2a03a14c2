#include "kavra/rack/host/HeldSound.h"

#include "kavra/rack/host/ListedParameters.h"

#include <algorithm>

namespace kavra::rack::host
{
namespace
{

thread_local const juce::AudioProcessor* processorInBlock = nullptr;

std::vector<float> valuesOf (const juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (const auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Marks in `mask` the byte positions where `a` and `b` differ. States of different lengths
// (a counter that gained a digit) are taken to differ from the first differing byte on, since
// everything after it may have moved.
void markDiffering (std::vector<bool>& mask, const std::string& a, const std::string& b)
{
    const auto longest = std::max (a.size(), b.size());
    if (mask.size() < longest)
        mask.resize (longest, false);
    const auto common = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        if (a[i] == b[i])
            continue;
        if (a.size() != b.size())
        {
            std::fill (mask.begin() + (std::ptrdiff_t) i, mask.begin() + (std::ptrdiff_t) longest,
                       true);
            return;
        }
        mask[i] = true;
    }
    std::fill (mask.begin() + (std::ptrdiff_t) common, mask.begin() + (std::ptrdiff_t) longest,
               true);
}

// Marks in `mask` every position within `spread` bytes of one marked in `moved`: a value kept
// in the state as text inside an encoding (JUCE's VST3 host keeps the plug-in's data in Base64)
// moves the bytes around it in ways that differ from one value to the next.
void markAround (std::vector<bool>& mask, const std::vector<bool>& moved, std::size_t spread)
{
    if (mask.size() < moved.size() + spread)
        mask.resize (moved.size() + spread, false);
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (moved[i])
            std::fill (mask.begin() + (std::ptrdiff_t) (i > spread ? i - spread : 0),
                       mask.begin() + (std::ptrdiff_t) (i + spread + 1), true);
}

// Whether `marked` holds a position that `excluded` does not.
bool anyOutside (const std::vector<bool>& marked, const std::vector<bool>& excluded)
{
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i] && !(i < excluded.size() && excluded[i]))
            return true;
    return false;
}

} // namespace

void writeWithGesture (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

BlockInProgress::BlockInProgress (const juce::AudioProcessor& processor) noexcept
    : previous (processorInBlock)
{
    processorInBlock = &processor;
}

BlockInProgress::~BlockInProgress()
{
    processorInBlock = previous;
}

bool BlockInProgress::runs (const juce::AudioProcessor* processor) noexcept
{
    return processor != nullptr && processorInBlock == processor;
}

SoundEvidence::SoundEvidence (const juce::AudioPluginInstance& instance)
    : count ((std::size_t) instance.getParameters().size())
    , playedOrMeasured (parametersPlayedOrMeasured (instance))
    , valuesThen (std::make_unique<std::atomic<float>[]> (count))
    , gestureOpen (std::make_unique<std::atomic<bool>[]> (count))
{
}

void SoundEvidence::arm (const std::vector<float>& valuesNow)
{
    armed = false;
    for (std::size_t i = 0; i < count && i < valuesNow.size(); ++i)
        valuesThen[i] = valuesNow[i];
    evidence = false;
    reported = false;
    armed = true;
}

void SoundEvidence::disarm()
{
    armed = false;
}

void SoundEvidence::write (juce::AudioProcessorParameter& parameter, float value)
{
    if (armed && parameter.getValue() != value)
        evidence = true;
    // The gesture and the value are Kavra's, not the musician's hand on the plug-in's editor.
    hostWriting = true;
    writeWithGesture (parameter, value);
    hostWriting = false;
}

bool SoundEvidence::fromThePluginsSide (const juce::AudioProcessor* processor,
                                        int index) const noexcept
{
    const auto i = (std::size_t) index;
    return armed && !hostWriting && index >= 0 && i < count && i < playedOrMeasured.size() &&
           !playedOrMeasured[i] && !BlockInProgress::runs (processor);
}

void SoundEvidence::noteReport() noexcept
{
    if (editorShown)
        reported = true;
}

void SoundEvidence::audioProcessorParameterChanged (juce::AudioProcessor* processor, int index,
                                                    float value)
{
    if (!fromThePluginsSide (processor, index))
        return;
    if (!editorShown && !gestureOpen[(std::size_t) index])
        return;
    noteReport();
    if (value != valuesThen[(std::size_t) index])
        evidence = true;
}

void SoundEvidence::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor,
                                                               int index)
{
    if (!fromThePluginsSide (processor, index))
        return;
    if (!gestureOpen[(std::size_t) index].exchange (true))
        ++openGestures;
    noteReport();
    evidence = true;
}

void SoundEvidence::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index >= 0 && (std::size_t) index < count &&
        gestureOpen[(std::size_t) index].exchange (false))
        --openGestures;
}

void SoundEvidence::audioProcessorChanged (juce::AudioProcessor* processor,
                                           const ChangeDetails& details)
{
    if (!details.nonParameterStateChanged || !armed || BlockInProgress::runs (processor))
        return;
    if (!editorShown && openGestures <= 0)
        return;
    noteReport();
    evidence = true;
}

HeldSound::HeldSound (std::shared_ptr<juce::AudioPluginInstance> instance,
                      std::shared_ptr<SoundEvidence> evidenceOfInstance)
    : plugin (std::move (instance))
    , evidence (std::move (evidenceOfInstance))
    , programThen (plugin->getCurrentProgram())
{
    evidence->arm (valuesOf (*plugin));
    if (evidence->isEditorShown())
        stateWhenShown = stateNow();
    else
        lastHiddenState = stateNow();
}

HeldSound::~HeldSound()
{
    evidence->disarm();
}

std::string HeldSound::stateNow() const
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return { static_cast<const char*> (state.getData()), state.getSize() };
}

void HeldSound::learnWhatMovesAlone (const std::string& now)
{
    // Nothing counted since the last state taken with the editor hidden: what moved, moved
    // on its own (once something counted, the bytes no longer decide).
    if (!evidence->acted())
    {
        std::vector<bool> moved;
        markDiffering (moved, lastHiddenState, now);
        markAround (movesAlone, moved, 4);
    }
    lastHiddenState = now;
}

void HeldSound::editorShown()
{
    if (stateWhenShown)
        return;
    const auto now = stateNow();
    learnWhatMovesAlone (now);
    stateWhenShown = now;
}

void HeldSound::editorHidden()
{
    if (!stateWhenShown)
        return;
    const auto now = stateNow();
    markDiffering (changedInEditor, *stateWhenShown, now);
    stateWhenShown.reset();
    lastHiddenState = now;
}

bool HeldSound::bytesChangedInEditor()
{
    if (evidence->reportedWhileShown())
        return false;
    // With the editor hidden and nothing changed in it, there are no bytes to judge.
    if (!stateWhenShown &&
        std::find (changedInEditor.begin(), changedInEditor.end(), true) == changedInEditor.end())
        return false;
    const auto now = stateNow();
    auto changed = changedInEditor;
    if (stateWhenShown)
        markDiffering (changed, *stateWhenShown, now);
    else
        learnWhatMovesAlone (now);
    return anyOutside (changed, movesAlone);
}

bool HeldSound::changed()
{
    return evidence->acted() || plugin->getCurrentProgram() != programThen ||
           bytesChangedInEditor();
}

} // namespace kavra::rack::host
