/*
 * Loads VST3 plug-ins into rack slots and answers the interface's questions about them. Each load
 * runs instantiateStereoVst3 at the fixed load rate and block size, and describeInstance turns the
 * instance into a Loaded record: parameter maps by position and by plug-in id, the listed
 * descriptors, the sound evidence, and the shared instance. Records live in `slots`, keyed by
 * track, kind and effect index. Parameter writes go through the evidence. State blobs are bounded
 * by `stateLimit` in both directions. Effects are re-keyed by taking every effect record of a
 * track out of the map and putting each back under its new index.
 */
#include "JucePluginHost.h"

#include "kavra/rack/host/Instantiate.h"
#include "kavra/rack/host/ListedParameters.h"
#include "quor/core/AtomicFile.h"
#include "quor/core/FileInside.h"
#include "quor/host/InstanceLifetime.h"

#include <cmath>

using quor::core::ParameterDescriptor;
using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{

// The id is "p" plus the parameter's position, the same key describeInstance uses in
// paramsByIndexId, so the descriptor can be looked up again. The range is fixed to 0..1 because
// the host works only in normalised values. Names are cut to 64 and 16 characters for the long and
// short label.
ParameterDescriptor descriptorFor (const juce::AudioProcessorParameter& parameter, int index)
{
    ParameterDescriptor d;
    d.id = "p" + std::to_string (index);
    d.displayName = parameter.getName (64).toStdString();
    d.shortName = parameter.getName (16).toStdString();
    d.min = 0.0f;
    d.max = 1.0f;
    d.defaultValue = parameter.getDefaultValue();
    d.unit = parameter.getLabel().toStdString();
    return d;
}

// Null when `id` is not a key of `map`.
juce::AudioProcessorParameter* findIn (const JucePluginHost::ParameterMap& map,
                                       const std::string& id)
{
    const auto it = map.find (id);
    return it != map.end() ? it->second : nullptr;
}

// A macro control names a parameter by the plug-in's own id or, failing that, by position.
juce::AudioProcessorParameter* resolve (const JucePluginHost::Loaded& l,
                                        const quor::hosting::MacroControl& control)
{
    // A numeric paramId such as 7 is tried first as the plug-in's own id "7". Only then is it
    // tried as position "p7". A plug-in whose own ids are small numbers therefore wins over the
    // positional reading.
    const auto text = std::to_string (control.paramId);
    if (auto* parameter = findIn (l.paramsByPluginId, text))
        return parameter;
    return findIn (l.paramsByIndexId, "p" + text);
}

// The id comes from the parameter's position, so it matches paramsByIndexId and setParameterValue
// can reach it. defaultValue carries the parameter's current value, not its default. An empty
// label shows the id instead.
ParameterDescriptor macroDescriptor (const juce::AudioProcessorParameter& parameter,
                                     const std::string& label)
{
    ParameterDescriptor d;
    d.id = "p" + std::to_string (parameter.getParameterIndex());
    d.displayName = label.empty() ? d.id : label;
    d.shortName = d.displayName;
    d.defaultValue = parameter.getValue();
    return d;
}

// `outside` is reported like `notRegular`. `none` and `unreadable` both end at `unreadable` after
// the switch.
JucePluginHost::StateLoad refusalOf (quor::core::FileRefusal why)
{
    using quor::core::FileRefusal;
    using StateLoad = JucePluginHost::StateLoad;
    switch (why)
    {
        case FileRefusal::missing:
            return StateLoad::missing;
        case FileRefusal::notRegular:
        case FileRefusal::outside:
            return StateLoad::notRegular;
        case FileRefusal::tooLarge:
            return StateLoad::tooLarge;
        case FileRefusal::unopenable:
            return StateLoad::unopenable;
        case FileRefusal::none:
        case FileRefusal::unreadable:
            break;
    }
    return StateLoad::unreadable;
}

// Whether a blob can be a state of this instance. A hosted VST3's state is the host's own
// container (the plug-in's data inside a length-prefixed XML text), which its instance would
// parse and, when cut short, silently ignore; other formats take any bytes but none.
bool isWholeState (const juce::AudioPluginInstance& instance,
                   const std::vector<unsigned char>& state)
{
    // An empty blob is never a state, whatever the format.
    if (state.empty())
        return false;
    if (instance.getPluginDescription().pluginFormatName != "VST3")
        return true;
    // The VST3 blob must parse as the length-prefixed XML container. A cut or foreign blob gives
    // null here and is refused before the plug-in can ignore it.
    return juce::AudioProcessor::getXmlFromBinary (state.data(), static_cast<int> (state.size())) !=
           nullptr;
}

} // namespace

JucePluginHost::JucePluginHost()
    : JucePluginHost (kMaxStateFileBytes)
{
}

JucePluginHost::JucePluginHost (std::uint64_t maxStateBytes)
    : stateLimit (maxStateBytes)
{
    // Registers the formats JUCE builds in; the load path hands this manager to the instantiation
    // code.
    formatManager.addDefaultFormats();
}

JucePluginHost::~JucePluginHost() = default;

// A Voice selection always maps to kind 0, index 0. Any other kind maps to kind 1 with its
// fxIndex. For example, track 2, effect 3 becomes {2, 1, 3}.
JucePluginHost::Key JucePluginHost::keyFor (int track, SlotSelection slot)
{
    const auto isFx = slot.kind != SlotKind::Voice;
    return { track, isFx ? 1 : 0, isFx ? slot.fxIndex : 0 };
}

JucePluginHost::Loaded
    JucePluginHost::describeInstance (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // Every parameter gets a positional key. Only HostedAudioProcessorParameter ones also get the
    // plug-in's id. Descriptors cover just the positions rowPositions picks, at most
    // kDescribedParameters. The evidence is built from the instance before the instance is moved
    // into shareInstance together with it.
    Loaded loaded;
    const auto& parameters = instance->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        loaded.paramsByIndexId["p" + std::to_string (i)] = parameter;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            loaded.paramsByPluginId[hosted->getParameterID().toStdString()] = parameter;
    }
    for (const auto i : kavra::rack::host::rowPositions (*instance, kDescribedParameters))
        loaded.descriptors.push_back (descriptorFor (*parameters[i], i));
    loaded.evidence = std::make_shared<kavra::rack::host::SoundEvidence> (*instance);
    loaded.instance = quor::host::shareInstance (std::move (instance), loaded.evidence);
    return loaded;
}

bool JucePluginHost::loadSlotVst3 (int track, SlotSelection slot, const juce::File& file,
                                   std::string& outName,
                                   std::vector<ParameterDescriptor>& outDescriptors,
                                   const std::string& uniqueId,
                                   kavra::rack::host::LoadFailure* outFailure)
{
    // The id goes on as the bytes it is: a JUCE text would end at a NUL inside it, and the part
    // before the NUL could name a plug-in the whole id does not.
    auto result = kavra::rack::host::instantiateStereoVst3 (formatManager, file, kLoadSampleRate,
                                                            kLoadBlockSize, uniqueId);
    // On failure the slot and outName/outDescriptors stay as they were.
    if (result.instance == nullptr)
    {
        juce::Logger::writeToLog ("Quor Rack: " + result.error);
        if (outFailure != nullptr)
            *outFailure = result.failure;
        return false;
    }

    // Assigning over the map entry destroys the previous record, with its held watch and macro
    // page. The old instance lives on only while another owner, such as a graph, still shares it.
    auto loaded = describeInstance (std::move (result.instance));
    outName = result.name.toStdString();
    // Copied before `loaded` is moved into the map.
    outDescriptors = loaded.descriptors;
    slots[keyFor (track, slot)] = std::move (loaded);
    return true;
}

const JucePluginHost::Loaded* JucePluginHost::loaded (int track, SlotSelection slot) const
{
    const auto it = slots.find (keyFor (track, slot));
    return it != slots.end() ? &it->second : nullptr;
}

bool JucePluginHost::hasPlugin (int track, SlotSelection slot) const
{
    return loaded (track, slot) != nullptr;
}

std::shared_ptr<juce::AudioPluginInstance> JucePluginHost::slotInstance (int track,
                                                                         SlotSelection slot) const
{
    const auto* l = loaded (track, slot);
    return l != nullptr ? l->instance : nullptr;
}

std::vector<ParameterDescriptor> JucePluginHost::describe (int track, SlotSelection slot)
{
    if (const auto* l = loaded (track, slot))
        return l->descriptors;
    // With nothing loaded, the one shared placeholder is refabricated for the slot's kind on every
    // call.
    placeholder.fabricateFor (slot.kind);
    return placeholder.describeParameters();
}

juce::AudioProcessorParameter* JucePluginHost::findParameter (int track, SlotSelection slot,
                                                              const std::string& paramId) const
{
    const auto* l = loaded (track, slot);
    if (l == nullptr)
        return nullptr;
    // Only positional ids ("p0", "p1", ...) are looked up here, never the plug-in's own ids.
    const auto it = l->paramsByIndexId.find (paramId);
    return it != l->paramsByIndexId.end() ? it->second : nullptr;
}

void JucePluginHost::setParameterValue (int track, const SlotSelection& slot,
                                        const std::string& paramId, float value)
{
    // A NaN or infinite value is dropped outright rather than clamped.
    if (!std::isfinite (value))
        return;
    auto* parameter = findParameter (track, slot, paramId);
    if (parameter == nullptr)
        return;
    // For example, 1.3 becomes 1.0 and -0.2 becomes 0.0. The write goes through the slot's
    // evidence rather than straight to the parameter.
    const auto clamped = juce::jlimit (0.0f, 1.0f, value);
    // findParameter found the slot.
    slots.find (keyFor (track, slot))->second.evidence->write (*parameter, clamped);
}

std::map<std::string, float> JucePluginHost::currentSlotValues (int track, SlotSelection slot) const
{
    std::map<std::string, float> values;
    const auto* l = loaded (track, slot);
    if (l == nullptr)
        return values;
    // Only the described parameters are reported, keyed by their positional ids.
    for (const auto& d : l->descriptors)
        if (const auto it = l->paramsByIndexId.find (d.id); it != l->paramsByIndexId.end())
            values[d.id] = it->second->getValue();
    return values;
}

bool JucePluginHost::isDiscreteParameter (int track, SlotSelection slot,
                                          const std::string& paramId) const
{
    const auto* parameter = findParameter (track, slot, paramId);
    // False for an unknown slot or id; otherwise true for stepped or on/off parameters.
    return parameter != nullptr && (parameter->isDiscrete() || parameter->isBoolean());
}

bool JucePluginHost::saveSlotState (int track, SlotSelection slot, const juce::File& file,
                                    std::error_code* error, std::uint64_t* stateBytes)
{
    const auto* l = loaded (track, slot);
    if (l == nullptr)
        return false;
    juce::MemoryBlock state;
    l->instance->getStateInformation (state);
    // The size is checked before anything touches the disk. A blob over the limit leaves any
    // existing file alone and reports its size.
    if (state.getSize() > stateLimit)
    {
        if (error != nullptr)
            *error = std::make_error_code (std::errc::file_too_large);
        if (stateBytes != nullptr)
            *stateBytes = state.getSize();
        return false;
    }
    return quor::core::writeFileAtomically (
        file.getFullPathName().toStdString(),
        std::string_view (static_cast<const char*> (state.getData()), state.getSize()),
        quor::core::Durability::Flushed, error);
}

JucePluginHost::StateLoad JucePluginHost::restoreSlotState (int track, SlotSelection slot,
                                                            const std::filesystem::path& folder,
                                                            const std::filesystem::path& relative,
                                                            std::error_code* cause)
{
    const auto* l = loaded (track, slot);
    if (l == nullptr)
        return StateLoad::noPlugin;
    std::vector<unsigned char> state;
    auto why = quor::core::FileRefusal::none;
    // The read is bounded by the same limit as saving and confined to `folder`; a refusal is
    // translated into a StateLoad.
    if (!quor::core::readFileInside (folder, relative, stateLimit, state, &why, cause))
        return refusalOf (why);
    // The completeness check comes before setStateInformation, so a damaged blob never reaches the
    // plug-in.
    if (!isWholeState (*l->instance, state))
        return StateLoad::damaged;
    l->instance->setStateInformation (state.data(), static_cast<int> (state.size()));
    return StateLoad::restored;
}

bool JucePluginHost::loadSlotState (int track, SlotSelection slot,
                                    const std::filesystem::path& folder,
                                    const std::filesystem::path& relative)
{
    return restoreSlotState (track, slot, folder, relative) == StateLoad::restored;
}

bool JucePluginHost::loadSlotState (int track, SlotSelection slot, const juce::File& file)
{
    // Splits the path so the file's own parent folder serves as the containing folder.
    return loadSlotState (track, slot, file.getParentDirectory().getFullPathName().toStdString(),
                          file.getFileName().toStdString());
}

void JucePluginHost::holdSound (int track, SlotSelection slot)
{
    if (const auto it = slots.find (keyFor (track, slot)); it != slots.end())
    {
        auto& l = it->second;
        // The previous watch is destroyed before the new one is built, so two watches never exist
        // at once for the slot.
        l.held.reset();
        l.held = std::make_unique<kavra::rack::host::HeldSound> (l.instance, l.evidence);
    }
}

bool JucePluginHost::soundChangedSinceHeld (int track, SlotSelection slot) const
{
    const auto* l = loaded (track, slot);
    // False when the slot is empty or holdSound has not been called since the last load.
    return l != nullptr && l->held != nullptr && l->held->changed();
}

JucePluginHost::Loaded* JucePluginHost::loadedWith (const juce::AudioPluginInstance& instance)
{
    // A linear search by pointer identity, since an effect's key changes when it is moved or a
    // neighbour is removed.
    for (auto& [key, l] : slots)
        if (l.instance.get() == &instance)
            return &l;
    return nullptr;
}

void JucePluginHost::editorShown (const juce::AudioPluginInstance& instance)
{
    if (auto* l = loadedWith (instance))
    {
        // The evidence is marked shown before the held watch hears of it. editorHidden reverses
        // that order, so the watch's calls always happen while the editor counts as shown.
        l->evidence->setEditorShown (true);
        if (l->held != nullptr)
            l->held->editorShown();
    }
}

void JucePluginHost::editorHidden (const juce::AudioPluginInstance& instance)
{
    if (auto* l = loadedWith (instance))
    {
        if (l->held != nullptr)
            l->held->editorHidden();
        l->evidence->setEditorShown (false);
    }
}

void JucePluginHost::clear()
{
    // Drops every record; instances still shared by a graph keep running until that graph lets go.
    slots.clear();
}

void JucePluginHost::removeVoiceSlot (int track)
{
    // Only the voice slot is erased; the track's effects keep their keys.
    slots.erase (keyFor (track, { SlotKind::Voice, 0 }));
}

std::map<int, JucePluginHost::Loaded> JucePluginHost::takeFxInstances (int track)
{
    std::map<int, Loaded> taken;
    for (auto it = slots.begin(); it != slots.end();)
    {
        // Kind 1 is every non-voice slot; erase returns the next iterator, so the loop never skips
        // an entry.
        if (it->first.track == track && it->first.kind == 1)
        {
            taken.emplace (it->first.fxIndex, std::move (it->second));
            it = slots.erase (it);
        }
        else
        {
            ++it;
        }
    }
    return taken;
}

void JucePluginHost::removeFxSlot (int track, int index, int chainLength)
{
    // For example, with a chain of 4, removing index 1 keeps 0, drops 1, and moves 2 to 1 and 3 to
    // 2. The dropped record is destroyed with the taken map.
    if (index < 0 || index >= chainLength)
        return;
    for (auto& [d, l] : takeFxInstances (track))
        if (d != index)
            slots[{ track, 1, d > index ? d - 1 : d }] = std::move (l);
}

void JucePluginHost::moveFxSlot (int track, int from, int to, int chainLength)
{
    // For example, moving 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2, and 0 stays. Moving 3 to 0 sends
    // 3 to 0 and shifts 0, 1, 2 up by one.
    if (from == to || from < 0 || to < 0 || from >= chainLength || to >= chainLength)
        return;
    const auto moved = [from, to] (int d)
    {
        if (d == from)
            return to;
        if (from < d && d <= to)
            return d - 1;
        if (to <= d && d < from)
            return d + 1;
        return d;
    };
    for (auto& [d, l] : takeFxInstances (track))
        slots[{ track, 1, moved (d) }] = std::move (l);
}

void JucePluginHost::setMacroPage (int track, SlotSelection slot, quor::hosting::MacroPage page)
{
    // A page for an empty slot is dropped, not kept for a later load.
    if (const auto it = slots.find (keyFor (track, slot)); it != slots.end())
        it->second.macroPage = std::move (page);
}

std::vector<ParameterDescriptor> JucePluginHost::pageRow (const Loaded& l)
{
    std::vector<ParameterDescriptor> row;
    for (const auto& control : l.macroPage)
    {
        // Unresolvable controls are skipped without using up a position; the row stops at
        // kMacroRowLength.
        if (row.size() >= quor::hosting::kMacroRowLength)
            break;
        if (const auto* parameter = resolve (l, control))
            row.push_back (macroDescriptor (*parameter, control.label));
    }
    return row;
}

std::vector<ParameterDescriptor> JucePluginHost::firstParametersRow (const Loaded& l)
{
    // A copy of the listed descriptors, with defaultValue replaced by the current value.
    auto row = l.descriptors;
    for (auto& d : row)
        if (const auto* parameter = findIn (l.paramsByIndexId, d.id))
            d.defaultValue = parameter->getValue();
    return row;
}

std::vector<ParameterDescriptor> JucePluginHost::macroRow (int track, SlotSelection slot)
{
    const auto* l = loaded (track, slot);
    // An empty slot gives the placeholders; a page with no resolvable control falls back to the
    // first parameters.
    if (l == nullptr)
        return describe (track, slot);
    auto row = pageRow (*l);
    return row.empty() ? firstParametersRow (*l) : row;
}

std::map<std::string, float> JucePluginHost::currentRowValues (int track, SlotSelection slot)
{
    std::map<std::string, float> values;
    // Checked first so placeholder defaults never appear as values.
    if (!hasPlugin (track, slot))
        return values;
    for (const auto& d : macroRow (track, slot))
        values[d.id] = d.defaultValue;
    return values;
}
