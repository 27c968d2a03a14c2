#include "PluginLoader.h"

#include "ChooserAnswers.h"
#include "MacroRows.h"
#include "quor/asset/AssetSlug.h"

namespace
{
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
    return text (quor::asset::assetSlug (vendor, product));
}

// A card's own plug-in path counts only when it names a ".vst3" bundle.
juce::String cardBundlePath (const std::string& path)
{
    const auto bundle = text (path);
    return bundle.endsWithIgnoreCase (".vst3") ? bundle : juce::String();
}

juce::String locateTitle (const std::string& vendor, const std::string& product)
{
    return "Locate plugin for " + text (vendor) + " " + text (product);
}

bool containsIgnoringCase (const juce::String& a, const juce::String& b)
{
    return a.containsIgnoreCase (b) || b.containsIgnoreCase (a);
}

// The effect slot a load appends, until the plug-in in it names it.
quor::core::Slot emptyEffect()
{
    quor::core::Slot slot;
    slot.kind = SlotKind::Fx;
    slot.name = "FX";
    slot.targetType = quor::core::TargetType::VstFx;
    return slot;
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
    const auto locations = PluginCodeSources::vst3Folders();
    for (int i = 0; i < locations.getNumPaths(); ++i)
        if (locations[i].isDirectory())
            return locations[i];
    return locations.getNumPaths() > 0 ? locations[0] : juce::File();
}

juce::String PluginLoader::targetLabel (quor::core::SlotSelection target)
{
    return target.kind == SlotKind::Voice ? juce::String ("Voice")
                                          : "FX " + juce::String (target.fxIndex + 1);
}

//==============================================================================
void PluginLoader::setPluginStatus_ (const juce::String& status)
{
    pluginStatus = status;
    seams.showPluginStatus (status);
}

void PluginLoader::setPresetStatus_ (const juce::String& status)
{
    presetStatus = status;
    seams.showPresetStatus (status);
}

juce::String PluginLoader::fullChainStatus_() const
{
    return "Track " + juce::String (rack_().selectedTrack() + 1) + " already holds " +
           juce::String (quor::core::Track::kMaxEffects) +
           " effects, the most a track can hold. Remove one to add another.";
}

std::optional<SlotSelection> PluginLoader::chooseLoadTarget_ (bool effect)
{
    const int t = rack_().selectedTrack();
    const auto& track = rack_().track (t);
    if (!effect)
        seams.applyCommand (quor::core::SelectVoiceSlot{});
    else if (track.selection.kind != SlotKind::Fx)
    {
        if (track.chainIsFull())
            return std::nullopt;
        seams.applyEdit (quor::core::AppendFxSlot{ t, emptyEffect() });
    }
    return track.selection;
}

void PluginLoader::writeLoadedSlot_ (int t, SlotSelection target, const std::string& name,
                                     const std::vector<quor::core::ParameterDescriptor>& params,
                                     const juce::File& file)
{
    const auto* existing = rack_().track (t).slotAt (target);
    quor::core::Slot slot = existing != nullptr ? *existing : quor::core::Slot{};
    slot.name = name;
    slot.presetName.clear();
    const bool effect = target.kind == SlotKind::Fx;
    slot.targetType =
        effect ? quor::core::TargetType::VstFx : quor::core::TargetType::VstInstrument;
    slot.identityFormat = "vst3";
    slot.identityPath = file.getFullPathName().toStdString();
    slot.parameters.clear();
    for (const auto& d : params)
        slot.parameters[d.id] = d.defaultValue;

    seams.applyEdit (quor::core::PutSlot{ t, target, std::move (slot) });
}

bool PluginLoader::targetExists_ (int t, SlotSelection target) const
{
    return target.kind == SlotKind::Voice || rack_().track (t).slotAt (target) != nullptr;
}

bool PluginLoader::instantiate_ (int t, SlotSelection target, const juce::File& file)
{
    // An effect that is not in the chain gets no instance: the host would keep one the model
    // knows nothing of.
    if (!targetExists_ (t, target))
        return false;
    seams.closeEditorWindow();
    std::string name;
    std::vector<quor::core::ParameterDescriptor> params;
    if (!model.host.loadSlotVst3 (t, target, file, name, params))
        return false;
    writeLoadedSlot_ (t, target, name, params, file);
    return true;
}

//==============================================================================
void PluginLoader::chooseVst3_ (
    const juce::String& title,
    std::function<void (PluginLoader& self, const juce::File& file)> onChosen)
{
    // A bundle is a folder, so folders are selectable; a native dialog opens files only and
    // answers with the ".so" inside the bundle, which stands for the bundle.
    chooser = std::make_unique<juce::FileChooser> (title, defaultVst3Dir(), "*.vst3;*.so", true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode |
                              juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectDirectories,
                          [weak = juce::WeakReference<PluginLoader> (this),
                           onChosen = std::move (onChosen)] (const juce::FileChooser& c)
                          {
                              const auto file = chooser_answers::vst3Bundle (c.getResult());
                              if (auto* self = weak.get())
                                  onChosen (*self, file);
                          });
}

void PluginLoader::doLoadPluginFile()
{
    chooseVst3_ ("Load a VST3 into the selected slot (VOICE or FX)",
                 [] (PluginLoader& self, const juce::File& file)
                 {
                     if (file == juce::File())
                         return;
                     guarded_ ("plug-in load",
                               [&self, file]
                               {
                                   const int t = self.rack_().selectedTrack();
                                   const auto target = self.rack_().track (t).selection;
                                   if (self.loadSlotFromFile (t, target, file))
                                       self.rememberChosenFile_ (t, target, file);
                               });
                 });
}

void PluginLoader::rememberChosenFile_ (int track, SlotSelection target, const juce::File& file)
{
    if (const auto instance = model.host.slotInstance (track, target))
    {
        const auto description = instance->getPluginDescription();
        pathCache.put (
            pluginKey (description.manufacturerName.toStdString(), description.name.toStdString()),
            file);
    }
}

bool PluginLoader::loadSlotFromFile (int track, quor::core::SlotSelection target,
                                     const juce::File& file)
{
    if (!instantiate_ (track, target, file))
    {
        juce::Logger::writeToLog ("Quor Rack: VST3 load failed for " + file.getFullPathName());
        return false;
    }
    seams.rebuildGraph();
    model.engine.panic();
    seams.refresh();
    return true;
}

void PluginLoader::doLoadPluginCard (const quor::library::PluginCard& card,
                                     juce::ModifierKeys modifiers)
{
    const auto name = text (card.product);
    const auto key = pluginKey (card.vendor, card.product);
    const bool locate = modifiers.isAltDown();
    std::optional<juce::File> file;
    if (!locate)
        file = cardPlugin_ (card.path, card.vendor, card.product);

    if (file)
    {
        const auto target = chooseLoadTarget_ (card.type == "fx");
        if (!target)
        {
            setPluginStatus_ (fullChainStatus_());
            return;
        }
        const int t = rack_().selectedTrack();
        seams.refresh();
        setPluginStatus_ ("Loading " + name + utf8 ("\xe2\x80\xa6"));
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<PluginLoader> (this), t, target = *target, f = *file, name]
            {
                if (auto* self = weak.get())
                    guarded_ ("plug-in load",
                              [self, t, target, f, name]
                              {
                                  if (self->loadSlotFromFile (t, target, f))
                                      self->seams.setMode (quor::ui::Mode::Perform);
                                  else
                                      self->setPluginStatus_ ("Couldn't load " + name + ".");
                              });
            });
        return;
    }

    if (locate)
    {
        locatePluginForCard_ (card, key);
        return;
    }
    setPluginStatus_ (name + utf8 (" isn't available yet. Refresh Library, or hold \xe2\x8c\xa5 "
                                   "while tapping to locate it."));
}

void PluginLoader::locatePluginForCard_ (const quor::library::PluginCard& card,
                                         const juce::String& key)
{
    chooseVst3_ (locateTitle (card.vendor, card.product),
                 [card, key] (PluginLoader& self, const juce::File& file)
                 {
                     if (file == juce::File())
                         return;
                     guarded_ ("plug-in load",
                               [&self, card, key, file]
                               {
                                   self.pathCache.put (key, file);
                                   const auto target = self.chooseLoadTarget_ (card.type == "fx");
                                   if (!target)
                                   {
                                       self.setPluginStatus_ (self.fullChainStatus_());
                                       return;
                                   }
                                   const int t = self.rack_().selectedTrack();
                                   self.seams.refresh();
                                   if (self.loadSlotFromFile (t, *target, file))
                                       self.seams.setMode (quor::ui::Mode::Perform);
                               });
                 });
}

//==============================================================================
PluginCodeSources PluginLoader::pluginSources() const
{
    return PluginCodeSources::forApplication (pathCache, seams.libraryRoot());
}

std::optional<juce::File> PluginLoader::cardPlugin_ (const std::string& path,
                                                     const std::string& vendor,
                                                     const std::string& product) const
{
    return pluginSources().locate ({ cardBundlePath (path), text (vendor), text (product) });
}

bool PluginLoader::isSamePlugin_ (const quor::library::BrowserCard& card, int t,
                                  SlotSelection target) const
{
    const auto* slot = rack_().track (t).slotAt (target);
    if (slot == nullptr || slot->name.empty() || card.product.empty())
        return false;
    // Identity first: the bundle the slot was loaded from against the file the card's plug-in
    // would load from.
    if (!slot->identityPath.empty())
        if (auto file = cardPlugin_ (card.pluginPath, card.vendor, card.product))
            return *file == juce::File (text (slot->identityPath));
    return containsIgnoringCase (text (slot->name), text (card.product));
}

void PluginLoader::doLoadPreset (const quor::library::BrowserCard& card,
                                 const juce::File& stateFile, juce::ModifierKeys modifiers)
{
    const auto chosen = chooseLoadTarget_ (card.kind == "fx");
    if (!chosen)
    {
        setPresetStatus_ (fullChainStatus_());
        return;
    }
    const auto target = *chosen;
    const int t = rack_().selectedTrack();
    seams.refresh();
    const bool locate = modifiers.isAltDown();
    const auto product = text (card.product);

    if (!locate && model.host.hasPlugin (t, target) && isSamePlugin_ (card, t, target))
    {
        const auto err = applyPresetState (card, stateFile, t, target);
        setPresetStatus_ (
            err.isEmpty() ? "Loaded " + text (card.title) + " into " + targetLabel (target) : err);
        return;
    }
    if (locate)
    {
        locatePluginForPreset_ (card, stateFile, t, target, pluginKey (card.vendor, card.product));
        return;
    }
    if (auto file = cardPlugin_ (card.pluginPath, card.vendor, card.product))
    {
        loadEngineThenApply (card, stateFile, t, target, *file);
        return;
    }
    setPresetStatus_ (
        "Couldn't resolve " + product +
        utf8 (" \xe2\x80\x94 Refresh Library  (\xe2\x8c\xa5-click LOAD to locate it)"));
}

void PluginLoader::locatePluginForPreset_ (const quor::library::BrowserCard& card,
                                           const juce::File& stateFile, int t, SlotSelection target,
                                           const juce::String& key)
{
    setPresetStatus_ ("Locating " + text (card.product) + utf8 ("\xe2\x80\xa6"));
    chooseVst3_ (locateTitle (card.vendor, card.product),
                 [card, stateFile, t, target, key] (PluginLoader& self, const juce::File& file)
                 {
                     if (file == juce::File())
                     {
                         self.setPresetStatus_ ("Load cancelled.");
                         return;
                     }
                     guarded_ ("preset load",
                               [&self, card, stateFile, t, target, key, file]
                               {
                                   self.pathCache.put (key, file);
                                   self.loadEngineThenApply (card, stateFile, t, target, file);
                               });
                 });
}

void PluginLoader::loadEngineThenApply (const quor::library::BrowserCard& card,
                                        const juce::File& stateFile, int t,
                                        quor::core::SlotSelection target,
                                        const juce::File& pluginFile)
{
    if (!instantiate_ (t, target, pluginFile))
    {
        setPresetStatus_ ("Load failed: " + pluginFile.getFileName());
        return;
    }
    const auto err = applyPresetState (card, stateFile, t, target);
    if (err.isNotEmpty())
    {
        // The new instance plays whatever became of its state: the graph must hold it.
        seams.rebuildGraph();
        seams.refresh();
    }
    model.engine.panic();
    setPresetStatus_ (err.isEmpty() ? "Loaded " + text (card.product) + utf8 (" \xe2\x86\x92 ") +
                                          text (card.title) + mismatchNote (card, t, target)
                                    : err);
}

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
    seams.applyEdit (quor::core::NameSlotPreset{ t, target, card.title });
    seams.applyEdit (
        quor::core::StoreSlotValues{ t, target, model.host.currentSlotValues (t, target) });
    model.host.setMacroPage (t, target, quor::hosting::macroPageFromCard (card));
    seams.rebuildGraph();
    seams.refresh();
    return {};
}

juce::String PluginLoader::mismatchNote (const quor::library::BrowserCard& card, int t,
                                         quor::core::SlotSelection target) const
{
    const auto* slot = rack_().track (t).slotAt (target);
    const auto slotName = slot != nullptr ? text (slot->name) : juce::String();
    const auto product = text (card.product);
    if (slotName.isEmpty() || product.isEmpty() || containsIgnoringCase (slotName, product))
        return {};
    return utf8 ("  \xe2\x80\x94 (preset is for ") + product + ", plugin is " + slotName + ")";
}

void PluginLoader::guarded_ (const char* what, const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Quor Rack: " + juce::String (what) +
                                  " failed: " + juce::String::fromUTF8 (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Quor Rack: " + juce::String (what) + " failed");
    }
}
