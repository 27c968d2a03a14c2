/*
 * Loads VST3 plug-ins and preset states into the selected track's slots for the browsers. It picks
 * the target slot and finds the bundle from the card, the path cache or a file chooser. It picks
 * one plug-in when the bundle holds several, instantiates it in the host, and writes the slot into
 * the model. Model edits and UI effects go through the seams, while the host and engine are
 * reached through the AppModel. Chooser answers, menu answers and deferred loads hold a
 * WeakReference and do nothing once the loader is gone. guarded_ turns an exception during a load
 * into a log line and a status message.
 */
#include "PluginLoader.h"

#include "ChooserAnswers.h"
#include "FilePath.h"
#include "MacroRows.h"
#include "PluginStateIO.h"
#include "kavra/rack/host/Instantiate.h"
#include "kavra/rack/host/LogSafe.h"
#include "kavra/rack/host/SamePlugin.h"
#include "quor/asset/AssetSlug.h"

namespace
{
using kavra::rack::host::failedLoadText;
using kavra::rack::host::LoadCause;
using kavra::rack::host::LoadFailure;
using kavra::rack::host::LoadRoad;
using kavra::rack::host::shownName;
using kavra::rack::host::slotName;
using quor::core::SlotKind;
using quor::core::SlotSelection;

juce::String text (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.c_str());
}

juce::String utf8 (const char* literal)
{
    return juce::String::fromUTF8 (literal);
}

juce::String pluginKey (const std::string& vendor, const std::string& product)
{
    // The key under which the path cache remembers a bundle for a vendor and product.
    return text (quor::asset::assetSlug (vendor, product));
}

// A card's own plug-in path counts only when it names a ".vst3" bundle.
juce::String cardBundlePath (const std::string& path)
{
    const auto bundle = text (path);
    // For example, "/plugins/Foo.vst3" is kept, while "/plugins/Foo.so" or an empty path gives an
    // empty string.
    return bundle.endsWithIgnoreCase (".vst3") ? bundle : juce::String();
}

juce::String locateTitle (const std::string& vendor, const std::string& product)
{
    return "Locate plugin for " + kavra::rack::host::shownName (text (vendor)) + " " +
           kavra::rack::host::shownName (text (product));
}

bool containsIgnoringCase (const juce::String& a, const juce::String& b)
{
    // Either string may contain the other; "Diva" and "Diva 2" count as a match in both orders.
    return a.containsIgnoreCase (b) || b.containsIgnoreCase (a);
}

// The id of the plug-in an instance was loaded as: which one of its bundle.
juce::String loadedUniqueId (const juce::AudioPluginInstance& instance)
{
    return kavra::rack::host::uniqueIdText (instance.getPluginDescription());
}
} // namespace

PluginLoader::PluginLoader (AppModel& m, Seams s)
    : model (m)
    , seams (std::move (s))
{
}

const quor::core::Rack& PluginLoader::rack_() const
{
    return model.project.project.rack;
}

juce::File PluginLoader::defaultVst3Dir()
{
    // Returns the first listed VST3 folder that exists. Failing that, it returns the first listed
    // folder even if it is missing, or an empty File when none are listed.
    const auto locations = PluginCodeSources::vst3Folders();
    for (int i = 0; i < locations.getNumPaths(); ++i)
        if (locations[i].isDirectory())
            return locations[i];
    return locations.getNumPaths() > 0 ? locations[0] : juce::File();
}

//==============================================================================
void PluginLoader::setPluginStatus_ (const juce::String& status)
{
    // The last status is kept in the loader as well as shown by the browser.
    pluginStatus = status;
    seams.showPluginStatus (status);
}

void PluginLoader::setPresetStatus_ (const juce::String& status)
{
    presetStatus = status;
    seams.showPresetStatus (status);
}

juce::String PluginLoader::fullChainStatus_ (int t) const
{
    // For example, t = 2 gives "Track 3 already holds" the maximum number of effects.
    return "Track " + juce::String (t + 1) + " already holds " +
           juce::String (quor::core::Track::kMaxEffects) +
           " effects, the most a track can hold. Remove one to add another.";
}

// An instrument load first makes the voice the selected slot and then returns the selection read
// from the track afterwards; this case never fails. An effect load with an effect selected
// replaces that effect. An effect load with the voice selected appends a new effect, and gives
// nullopt when the chain is full.
std::optional<PluginLoader::LoadTarget> PluginLoader::chooseLoadTarget_ (bool effect)
{
    const auto& track = rack_().track (rack_().selectedTrack());
    if (!effect)
        seams.applyCommand (quor::core::SelectVoiceSlot{});
    else if (track.selection.kind != SlotKind::Fx)
        return track.chainIsFull() ? std::nullopt : std::optional (LoadTarget::newEffect());
    return LoadTarget{ track.selection };
}

std::optional<PluginLoader::LoadTarget>
    PluginLoader::fileLoadTarget_ (const juce::String& browserKind)
{
    // Any other browser kind loads into whatever slot is selected, without changing the selection
    // or checking the chain.
    if (browserKind == "fx" || browserKind == "instrument")
        return chooseLoadTarget_ (browserKind == "fx");
    return LoadTarget{ rack_().track (rack_().selectedTrack()).selection };
}

// Finds the slot a load will fill. An append goes at index fx.size(), so a chain of 3 gets Fx 3. A
// voice target always passes even when the track has no voice, while an effect target must already
// be in the chain. Each failure is recorded in why as noPlace.
std::optional<SlotSelection> PluginLoader::slotFor_ (int t, LoadTarget target,
                                                     LoadFailure& why) const
{
    const auto& track = rack_().track (t);
    if (target.appendsEffect)
    {
        if (track.chainIsFull())
        {
            why.cause = LoadCause::noPlace;
            why.reason = "track " + juce::String (t + 1) + "'s chain is full";
            return std::nullopt;
        }
        return SlotSelection{ SlotKind::Fx, static_cast<std::int32_t> (track.fx.size()) };
    }
    if (target.slot.kind != SlotKind::Voice && track.slotAt (target.slot) == nullptr)
    {
        why.cause = LoadCause::noPlace;
        why.reason = slotName (t, target.slot) + " is not in the chain";
        return std::nullopt;
    }
    return target.slot;
}

// Starts from the existing slot, so fields not set below survive, and settles its held state. The
// flag says whether the slot's own sound is wanted. The identity is then replaced with the new
// plug-in's, and the old preset name and unloaded cause are cleared. Returns the not-read-back
// note, or empty.
juce::String PluginLoader::writeLoadedSlot_ (int t, LoadTarget target, SlotSelection loaded,
                                             const std::string& name, const juce::File& file,
                                             Sound sound)
{
    const auto* existing = rack_().track (t).slotAt (loaded);
    quor::core::Slot slot = existing != nullptr ? *existing : quor::core::Slot{};
    const auto notReadBack = plugin_state_io::settleHeldState (
        model.host, t, loaded, slot, pathOf (seams.currentSetFolder()), sound == Sound::ofTheSlot);
    slot.name = name;
    slot.presetName.clear();
    slot.unloadedCause.clear();
    const bool effect = loaded.kind == SlotKind::Fx;
    slot.targetType =
        effect ? quor::core::TargetType::VstFx : quor::core::TargetType::VstInstrument;
    slot.identityFormat = "vst3";
    slot.identityPath = file.getFullPathName().toStdString();
    // The host instance is dereferenced here; this runs only after loadSlotVst3 has succeeded for
    // this slot.
    slot.identityUniqueId = loadedUniqueId (*model.host.slotInstance (t, loaded)).toStdString();
    // What the plug-in plays with, which a plug-in whose processor and edit controller start
    // apart does not declare as its defaults: the values snapshots and pickup read.
    slot.parameters = model.host.currentSlotValues (t, loaded);

    // An append is a separate edit because the slot does not exist in the model yet.
    if (target.appendsEffect)
        seams.applyEdit (quor::core::AppendFxSlot{ t, std::move (slot) });
    else
        seams.applyEdit (quor::core::PutSlot{ t, loaded, std::move (slot) });
    if (notReadBack.isEmpty())
        return {};
    return kavra::rack::host::notReadBackText (text (name), notReadBack);
}

std::optional<SlotSelection> PluginLoader::instantiate_ (int t, LoadTarget target,
                                                         const juce::File& file,
                                                         const juce::String& uniqueId, Sound sound,
                                                         LoadFailure& why,
                                                         juce::String* notReadBack)
{
    // An effect that is not in the chain gets no instance: the host would keep one the model
    // knows nothing of. A new effect's instance goes under the index it is appended at.
    const auto slot = slotFor_ (t, target, why);
    if (!slot)
        return std::nullopt;
    // Any open editor window is closed before the host loads into the slot.
    seams.closeEditorWindow();
    std::string name;
    std::vector<quor::core::ParameterDescriptor> params;
    // A failed load leaves the model untouched; the host has filled in why.
    if (!model.host.loadSlotVst3 (t, *slot, file, name, params, uniqueId.toStdString(), &why))
        return std::nullopt;
    const auto note = writeLoadedSlot_ (t, target, *slot, name, file, sound);
    // Callers that apply a preset afterwards pass no pointer and get no note.
    if (notReadBack != nullptr)
        *notReadBack = note;
    return slot;
}

//==============================================================================
void PluginLoader::chooseVst3_ (
    const juce::String& title,
    std::function<void (PluginLoader& self, const juce::File& file)> onChosen)
{
    // A bundle is a folder, so folders are selectable; a native dialog opens files only and
    // answers with the ".so" inside the bundle, which stands for the bundle.
    chooser = std::make_unique<juce::FileChooser> (title, defaultVst3Dir(), "*.vst3;*.so", true);
    // The chooser is held in a member so it lives until its asynchronous answer; a new choice
    // replaces any earlier chooser.
    chooser->launchAsync (juce::FileBrowserComponent::openMode |
                              juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectDirectories,
                          [weak = juce::WeakReference<PluginLoader> (this),
                           onChosen = std::move (onChosen)] (const juce::FileChooser& c)
                          {
                              // vst3Bundle maps the answer, which may be the ".so" inside a
                              // bundle, to the bundle. Callers treat an empty File as a cancelled
                              // choice.
                              const auto file = chooser_answers::vst3Bundle (c.getResult());
                              if (auto* self = weak.get())
                                  onChosen (*self, file);
                          });
}

void PluginLoader::doLoadPluginFile (const juce::String& browserKind)
{
    // The order is: choose a file, pick a plug-in of the bundle with no known id, then
    // loadChosenFile.
    chooseVst3_ ("Load a VST3 into the selected slot (VOICE or FX)",
                 [browserKind] (PluginLoader& self, const juce::File& file)
                 {
                     if (file == juce::File())
                         return;
                     self.pickPluginOfBundle_ (
                         file, {},
                         [browserKind, file] (PluginLoader& picker, const juce::String& uniqueId)
                         { picker.loadChosenFile (browserKind, file, uniqueId); });
                 });
}

void PluginLoader::loadChosenFile (const juce::String& browserKind, const juce::File& file,
                                   const juce::String& uniqueId)
{
    // Failures inside go to the plug-in status line, because preset is false.
    guarded_ (file.getFileName(), false,
              [this, browserKind, file, uniqueId]
              {
                  const int t = rack_().selectedTrack();
                  const auto target = fileLoadTarget_ (browserKind);
                  // No target means an effect would have been appended to a full chain.
                  if (!target)
                  {
                      setPluginStatus_ (fullChainStatus_ (t));
                      return;
                  }
                  LoadFailure why;
                  // Cleared first: a load that did not read the slot's sound back says so.
                  setPluginStatus_ ({});
                  const auto loaded = loadFile_ (t, *target, file, uniqueId, why);
                  if (!loaded)
                  {
                      setPluginStatus_ (
                          failedLoadText (file.getFileName(), file, why, LoadRoad::file));
                      return;
                  }
                  // Only after a successful load is the file remembered for this plug-in's vendor
                  // and product, so later cards for it can find the bundle.
                  rememberChosenFile_ (t, *loaded, file);
              });
}

void PluginLoader::pickPluginOfBundle_ (
    const juce::File& file, const juce::String& knownId,
    std::function<void (PluginLoader& self, const juce::String& uniqueId)> onPicked,
    std::function<void (PluginLoader& self)> onDismissed)
{
    // A known id skips both the bundle scan and the menu.
    if (knownId.isNotEmpty())
    {
        onPicked (*this, knownId);
        return;
    }
    const auto types = kavra::rack::host::vst3TypesIn (file);
    if (types.size() < 2)
    {
        // No menu for one plug-in; a file that holds none fails its load, which says why.
        onPicked (*this, types.empty() ? juce::String() : types.front().uniqueId);
        return;
    }

    juce::PopupMenu menu;
    menu.addSectionHeader (shownName (file.getFileName()));
    for (size_t i = 0; i < types.size(); ++i)
        menu.addItem (static_cast<int> (i) + 1, shownName (types[i].name));
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [weak = juce::WeakReference<PluginLoader> (this), types,
                         onPicked = std::move (onPicked),
                         onDismissed = std::move (onDismissed)] (int chosen)
                        {
                            auto* self = weak.get();
                            if (self == nullptr)
                                return;
                            // For example, answer 2 loads types[1]; 0 or any out-of-range answer
                            // counts as dismissal.
                            if (chosen >= 1 && chosen <= (int) types.size())
                                onPicked (*self, types[static_cast<size_t> (chosen - 1)].uniqueId);
                            else if (onDismissed)
                                onDismissed (*self);
                        });
}

void PluginLoader::rememberChosenFile_ (int track, SlotSelection target, const juce::File& file)
{
    // The key comes from the loaded instance's own vendor and name, not from a card. Nothing is
    // remembered when the host holds no instance there.
    if (const auto instance = model.host.slotInstance (track, target))
    {
        const auto description = instance->getPluginDescription();
        pathCache.put (
            pluginKey (description.manufacturerName.toStdString(), description.name.toStdString()),
            file, loadedUniqueId (*instance));
    }
}

// Loads into an existing slot for callers outside the browsers; the failure reason is discarded
// and only success is reported.
bool PluginLoader::loadSlotFromFile (int track, quor::core::SlotSelection target,
                                     const juce::File& file, const juce::String& uniqueId)
{
    LoadFailure why;
    return loadFile_ (track, LoadTarget{ target }, file, uniqueId, why).has_value();
}

// Loads a plug-in of the bundle with the slot's own sound. On success it rebuilds the graph, calls
// the engine's panic and refreshes. On failure only the bundle path is logged, passed through
// logSafe.
std::optional<SlotSelection> PluginLoader::loadFile_ (int t, LoadTarget target,
                                                      const juce::File& file,
                                                      const juce::String& uniqueId,
                                                      LoadFailure& why)
{
    juce::String notReadBack;
    const auto loaded =
        instantiate_ (t, target, file, uniqueId, Sound::ofTheSlot, why, &notReadBack);
    if (!loaded)
    {
        juce::Logger::writeToLog ("Quor Rack: VST3 load failed for " +
                                  kavra::rack::host::logSafe (file.getFullPathName()));
        return std::nullopt;
    }
    // The not-read-back note stays as the status; callers clear the status before loading so an
    // earlier note does not linger.
    if (notReadBack.isNotEmpty())
        setPluginStatus_ (notReadBack);
    seams.rebuildGraph();
    model.engine.panic();
    seams.refresh();
    return loaded;
}

void PluginLoader::doLoadPluginCard (const quor::library::PluginCard& card,
                                     juce::ModifierKeys modifiers, const juce::String& browserKind)
{
    const auto name = text (card.product);
    const auto key = pluginKey (card.vendor, card.product);
    // Alt skips the lookup, so the card always goes to the locate chooser.
    const bool locate = modifiers.isAltDown();
    // The card counts as an effect when it says so or when the browser was opened for an effect.
    const bool effect = card.type == "fx" || browserKind == "fx";
    std::optional<juce::File> file;
    if (!locate)
        file = cardPlugin_ (card.path, card.vendor, card.product);

    if (file)
    {
        const int t = rack_().selectedTrack();
        const auto target = chooseLoadTarget_ (effect);
        if (!target)
        {
            setPluginStatus_ (fullChainStatus_ (t));
            return;
        }
        // The target and id are fixed now. slotFor_ still checks the target again when the
        // deferred load runs.
        const auto id = pluginIdFor_ (card.uniqueId, key, *file);
        seams.refresh();
        // The status and refresh are posted before the load, which runs one message later.
        setPluginStatus_ ("Loading " + shownName (name) + utf8 ("\xe2\x80\xa6"));
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<PluginLoader> (this), t, target = *target, f = *file, id,
             name]
            {
                if (auto* self = weak.get())
                    self->guarded_ (name, false,
                                    [self, t, target, f, id, name]
                                    {
                                        LoadFailure why;
                                        // Cleared first: a load that did not read the slot's
                                        // sound back says so.
                                        self->setPluginStatus_ ({});
                                        if (!self->loadFile_ (t, target, f, id, why))
                                        {
                                            self->setPluginStatus_ (
                                                failedLoadText (name, f, why, LoadRoad::card));
                                            return;
                                        }
                                        // Only a successful load returns to the perform page; a
                                        // failure leaves the browser showing its status.
                                        self->seams.setMode (quor::ui::Mode::Perform);
                                    });
            });
        return;
    }

    if (locate)
    {
        // Alt always goes to the chooser, even when the bundle could have been found.
        locatePluginForCard_ (card, key, effect);
        return;
    }
    // With no bundle found and no Alt, the card fails as notFound with no file to name.
    LoadFailure missing;
    missing.cause = LoadCause::notFound;
    setPluginStatus_ (failedLoadText (name, {}, missing, LoadRoad::card));
}

void PluginLoader::locatePluginForCard_ (const quor::library::PluginCard& card,
                                         const juce::String& key, bool effect)
{
    // Cancelling the chooser ends the locate with no status. The card's unique id, when set, skips
    // the plug-in menu.
    chooseVst3_ (locateTitle (card.vendor, card.product),
                 [card, key, effect] (PluginLoader& self, const juce::File& file)
                 {
                     if (file == juce::File())
                         return;
                     self.pickPluginOfBundle_ (
                         file, text (card.uniqueId),
                         [name = text (card.product), key, effect, file] (PluginLoader& picker,
                                                                          const juce::String& id)
                         { picker.loadLocatedCard_ (name, key, effect, file, id); });
                 });
}

void PluginLoader::loadLocatedCard_ (const juce::String& name, const juce::String& key, bool effect,
                                     const juce::File& file, const juce::String& uniqueId)
{
    guarded_ (name, false,
              [this, name, key, effect, file, uniqueId]
              {
                  // The location is remembered before the load, so it is kept even when the load
                  // fails.
                  pathCache.put (key, file, uniqueId);
                  const int t = rack_().selectedTrack();
                  const auto target = chooseLoadTarget_ (effect);
                  if (!target)
                  {
                      setPluginStatus_ (fullChainStatus_ (t));
                      return;
                  }
                  seams.refresh();
                  LoadFailure why;
                  setPluginStatus_ ({});
                  if (!loadFile_ (t, *target, file, uniqueId, why))
                  {
                      setPluginStatus_ (failedLoadText (name, file, why, LoadRoad::locatedCard));
                      return;
                  }
                  seams.setMode (quor::ui::Mode::Perform);
              });
}

//==============================================================================
PluginCodeSources PluginLoader::pluginSources() const
{
    // Built on each call, so it reflects the current path cache and library root.
    return PluginCodeSources::forApplication (pathCache, seams.libraryRoot());
}

juce::String PluginLoader::pluginIdFor_ (const std::string& cardId, const juce::String& key,
                                         const juce::File& file) const
{
    // For example, if the cache maps the key to file A with id X, loading A gives X, while loading
    // file B gives an empty id.
    if (!cardId.empty())
        return text (cardId);
    // A card that the registry did not match: which plug-in of the bundle the musician chose
    // for it, when the file is the one chosen.
    return pathCache.resolve (key) == std::optional<juce::File> (file) ? pathCache.uniqueIdOf (key)
                                                                       : juce::String();
}

std::optional<juce::File> PluginLoader::cardPlugin_ (const std::string& path,
                                                     const std::string& vendor,
                                                     const std::string& product) const
{
    // The card's own path is offered only if it is a ".vst3" bundle, with vendor and product for
    // the lookup.
    return pluginSources().locate ({ cardBundlePath (path), text (vendor), text (product) });
}

bool PluginLoader::isSamePlugin_ (const quor::library::BrowserCard& card, int t,
                                  SlotSelection target) const
{
    // An empty slot is never the same plug-in.
    const auto* slot = rack_().track (t).slotAt (target);
    if (slot == nullptr)
        return false;
    // The card's bundle is the file its plug-in would load from.
    const auto file = cardPlugin_ (card.pluginPath, card.vendor, card.product);
    // The slot's naming is compared with the card's id, bundle path and product.
    return kavra::rack::host::isSamePlugin (
        kavra::rack::host::namingOf (*slot),
        { card.pluginUniqueId, file ? file->getFullPathName().toStdString() : card.pluginPath,
          card.product });
}

// Returns whether the slot is filled right after loadPreset_ returns. For an append the chain must
// have grown, for example from 2 to 3; otherwise the host must hold a plug-in in the target. A
// locate finishes later, so its result is judged before the chooser answers.
bool PluginLoader::doLoadPreset (const quor::library::BrowserCard& card,
                                 const juce::File& stateFile, juce::ModifierKeys modifiers)
{
    const int t = rack_().selectedTrack();
    const auto target = chooseLoadTarget_ (card.kind == "fx");
    if (!target)
    {
        setPresetStatus_ (fullChainStatus_ (t));
        return false;
    }
    // The refresh shows any selection change that chooseLoadTarget_ made.
    seams.refresh();
    const auto chainLength = rack_().track (t).fx.size();
    loadPreset_ (card, stateFile, modifiers, t, *target);
    return target->appendsEffect ? rack_().track (t).fx.size() > chainLength
                                 : model.host.hasPlugin (t, target->slot);
}

void PluginLoader::loadPreset_ (const quor::library::BrowserCard& card, const juce::File& stateFile,
                                juce::ModifierKeys modifiers, int t, LoadTarget target)
{
    const bool locate = modifiers.isAltDown();
    const auto product = text (card.product);

    // When the same plug-in already sits in an existing target, only its state is applied and no
    // new instance is made. Alt always takes the reload path instead.
    if (!locate && !target.appendsEffect && model.host.hasPlugin (t, target.slot) &&
        isSamePlugin_ (card, t, target.slot))
    {
        const auto err = applyPresetState (card, stateFile, t, target.slot);
        setPresetStatus_ (err.isEmpty() ? "Loaded " + shownName (text (card.title)) + " into " +
                                              slotName (t, target.slot)
                                        : err);
        return;
    }
    if (locate)
    {
        locatePluginForPreset_ (card, stateFile, t, target, pluginKey (card.vendor, card.product));
        return;
    }
    if (auto file = cardPlugin_ (card.pluginPath, card.vendor, card.product))
    {
        loadEngineThenApply_ (card, stateFile, t, target, *file);
        return;
    }
    LoadFailure missing;
    missing.cause = LoadCause::notFound;
    setPresetStatus_ (failedLoadText (product, {}, missing, LoadRoad::card));
}

void PluginLoader::locatePluginForPreset_ (const quor::library::BrowserCard& card,
                                           const juce::File& stateFile, int t, LoadTarget target,
                                           const juce::String& key)
{
    // Both cancel points below report "Load cancelled."; failures inside go to the preset status
    // line, because preset is true.
    setPresetStatus_ ("Locating " + shownName (text (card.product)) + utf8 ("\xe2\x80\xa6"));
    chooseVst3_ (
        locateTitle (card.vendor, card.product),
        [card, stateFile, t, target, key] (PluginLoader& self, const juce::File& file)
        {
            if (file == juce::File())
            {
                self.setPresetStatus_ ("Load cancelled.");
                return;
            }
            self.pickPluginOfBundle_ (
                file, text (card.pluginUniqueId),
                [card, stateFile, t, target, key, file] (PluginLoader& picker,
                                                         const juce::String& id)
                {
                    picker.guarded_ (text (card.product), true,
                                     [&picker, card, stateFile, t, target, key, file, id]
                                     {
                                         // The chosen location is cached before the engine loads,
                                         // as for a located plug-in card.
                                         picker.pathCache.put (key, file, id);
                                         picker.loadEngineThenApply_ (card, stateFile, t, target,
                                                                      file, LoadRoad::locatedCard);
                                     });
                },
                [] (PluginLoader& picker) { picker.setPresetStatus_ ("Load cancelled."); });
        });
}

void PluginLoader::loadEngineThenApply (const quor::library::BrowserCard& card,
                                        const juce::File& stateFile, int t,
                                        quor::core::SlotSelection target,
                                        const juce::File& pluginFile)
{
    // Public entry for loading into an existing slot; the load road is the parameter's default.
    loadEngineThenApply_ (card, stateFile, t, LoadTarget{ target }, pluginFile);
}

void PluginLoader::loadEngineThenApply_ (const quor::library::BrowserCard& card,
                                         const juce::File& stateFile, int t, LoadTarget into,
                                         const juce::File& pluginFile, LoadRoad from)
{
    // The id is resolved as for a card load: the card's own id, or the cached choice when this
    // file is the cached one.
    const auto id =
        pluginIdFor_ (card.pluginUniqueId, pluginKey (card.vendor, card.product), pluginFile);
    LoadFailure why;
    // Loaded with a preset's sound, since the preset state then replaces it.
    const auto loaded = instantiate_ (t, into, pluginFile, id, Sound::ofAPreset, why);
    if (!loaded)
    {
        setPresetStatus_ (failedLoadText (text (card.product), pluginFile, why, from));
        return;
    }
    const auto target = *loaded;
    const auto err = applyPresetState (card, stateFile, t, target);
    // A successful apply has already rebuilt and refreshed; a failed one returned before doing so,
    // so it is done here.
    if (err.isNotEmpty())
    {
        // The new instance plays whatever became of its state: the graph must hold it.
        seams.rebuildGraph();
        seams.refresh();
    }
    model.engine.panic();
    // For example, "Loaded Diva → Bright Pad", followed by the mismatch note when the slot's name
    // does not match the product.
    setPresetStatus_ (err.isEmpty()
                          ? "Loaded " + shownName (text (card.product)) + utf8 (" \xe2\x86\x92 ") +
                                shownName (text (card.title)) + mismatchNote (card, t, target)
                          : err);
}

// Checks in order that the card has the state mechanism, that the sidecar file exists and that the
// host accepts the state, and returns a message at the first failure. On success it updates the
// model and graph, and returns an empty string.
juce::String PluginLoader::applyPresetState (const quor::library::BrowserCard& card,
                                             const juce::File& stateFile, int t,
                                             quor::core::SlotSelection target)
{
    if (card.loadMechanism != "quor_state" || card.loadRef.empty())
        return "Unsupported preset state.";
    if (!stateFile.existsAsFile())
        return "Missing sidecar.";
    if (!model.host.loadSlotState (t, target, stateFile))
        return "Apply failed.";
    // State the slot held from before is settled and written back before the preset's name and
    // values are stored on the slot.
    letGoOfHeldState_ (t, target);
    seams.applyEdit (quor::core::NameSlotPreset{ t, target, card.title });
    seams.applyEdit (
        quor::core::StoreSlotValues{ t, target, model.host.currentSlotValues (t, target) });
    model.host.setMacroPage (t, target, quor::hosting::macroPageFromCard (card));
    seams.rebuildGraph();
    seams.refresh();
    return {};
}

void PluginLoader::letGoOfHeldState_ (int t, SlotSelection target)
{
    const auto* existing = rack_().track (t).slotAt (target);
    // Nothing is done for a missing slot or one that holds no state.
    if (existing == nullptr || !existing->stateHeld)
        return;
    auto slot = *existing;
    plugin_state_io::settleHeldState (model.host, t, target, slot, {}, false);
    seams.applyEdit (quor::core::PutSlot{ t, target, std::move (slot) });
}

juce::String PluginLoader::mismatchNote (const quor::library::BrowserCard& card, int t,
                                         quor::core::SlotSelection target) const
{
    const auto* slot = rack_().track (t).slotAt (target);
    const auto loaded = slot != nullptr ? text (slot->name) : juce::String();
    const auto product = text (card.product);
    // For example, slot "Diva" with product "Diva" gives no note, while slot "Synth" with product
    // "Diva" gives one. An empty name on either side also gives none.
    if (loaded.isEmpty() || product.isEmpty() || containsIgnoringCase (loaded, product))
        return {};
    return utf8 ("  \xe2\x80\x94 (preset is for ") + shownName (product) + ", plugin is " +
           shownName (loaded) + ")";
}

// Runs the action and catches any exception it throws. The failure is logged and shown on the
// preset or plug-in status line, as preset chooses; on success the action's own statuses stand.
void PluginLoader::guarded_ (const juce::String& name, bool preset,
                             const std::function<void()>& action)
{
    std::exception_ptr failure;
    try
    {
        action();
        return;
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    juce::Logger::writeToLog ("Quor Rack: loading " + kavra::rack::host::logSafe (name) +
                              " failed: " + kavra::rack::host::exceptionText (failure));
    const auto status = kavra::rack::host::interruptedLoadText (name, failure);
    if (preset)
        setPresetStatus_ (status);
    else
        setPluginStatus_ (status);
}
