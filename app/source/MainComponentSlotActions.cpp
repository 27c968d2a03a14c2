// The slot actions of the selected track: snapshots, bypass, moving and removing effects,
// removing the source, a live input as the source, and the plug-in's own editor window.
// Every change of the rack goes through the rack controller (slot edits and value commands
// alike); a structural edit is then mirrored in the plug-in host. An action whose
// precondition fails does nothing at all.

#include "MainComponent.h"
#include "PluginEditorWindow.h"
#include "kavra/rack/host/LogSafe.h"

namespace
{
using quor::core::SlotKind;
using quor::core::SlotSelection;
} // namespace

void MainComponent::doCaptureSnapshot (quor::core::SnapshotSlot side)
{
    model.controller.apply (quor::core::CaptureSnapshot{ side });
    morphPump.request (side == quor::core::SnapshotSlot::A ? 0.0f : 1.0f);
    refresh();
}

void MainComponent::doBypass()
{
    const int t = rack_().selectedTrack();
    const auto& track = selectedTrack_();
    if (track.selection.kind != SlotKind::Fx)
        return;
    const auto* slot = track.slotAt (track.selection);
    if (slot == nullptr)
        return;
    model.controller.apply (quor::core::SetBypass{ t, track.selection, !slot->bypassed });
    rebuildGraph_();
    refresh();
}

void MainComponent::doMoveFx (int delta)
{
    const int t = rack_().selectedTrack();
    const auto& track = selectedTrack_();
    if (track.selection.kind != SlotKind::Fx)
        return;
    const int n = static_cast<int> (track.fx.size());
    const int from = track.selection.fxIndex;
    const int to = from + delta;
    // Both ends inside the chain, or neither the model nor the host is touched.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    applyEdit_ (quor::core::MoveFxSlot{ t, from, to });
    model.host.moveFxSlot (t, from, to, n);
    rebuildGraph_();
    refresh();
}

void MainComponent::doRemoveFx()
{
    const int t = rack_().selectedTrack();
    const auto& track = selectedTrack_();
    if (track.selection.kind != SlotKind::Fx)
        return;
    const int n = static_cast<int> (track.fx.size());
    const int i = track.selection.fxIndex;
    if (i < 0 || i >= n)
        return;
    closeEditorWindow_();
    applyEdit_ (quor::core::RemoveFxSlot{ t, i });
    model.host.removeFxSlot (t, i, n);
    rebuildGraph_();
    refresh();
}

void MainComponent::doRemoveSource()
{
    const int t = rack_().selectedTrack();
    if (!selectedTrack_().voice)
        return;
    closeEditorWindow_();
    applyEdit_ (quor::core::RemoveVoice{ t });
    model.host.removeVoiceSlot (t);
    rebuildGraph_();
    refresh();
}

void MainComponent::doAssignLiveInput (int channelBase, const juce::String& label,
                                       const juce::String& deviceName)
{
    const int t = rack_().selectedTrack();
    closeEditorWindow_();
    model.host.removeVoiceSlot (t);

    quor::core::Slot slot;
    slot.kind = SlotKind::Voice;
    slot.name = deviceName.isEmpty() ? std::string ("Audio input") : deviceName.toStdString();
    slot.targetType = quor::core::TargetType::AudioInput;
    slot.presetName = label.toStdString();
    slot.inputDevice = deviceName.toStdString();
    slot.inputChannelBase = channelBase;
    applyEdit_ (quor::core::PutSlot{ t, { SlotKind::Voice, 0 }, std::move (slot) });
    rebuildGraph_();
    refresh();
}

//==============================================================================
void MainComponent::doEditPlugin()
{
    const int t = rack_().selectedTrack();
    const auto& track = selectedTrack_();
    const auto selection = track.selection;
    if (!model.host.hasPlugin (t, selection))
        return;
    auto instance = model.host.slotInstance (t, selection);
    if (instance == nullptr)
        return;
    const auto* slot = track.selectedSlotPtr();
    const auto title =
        slot != nullptr ? kavra::rack::host::logSafe (slot->name) : juce::String ("Plugin");

    if (editorWindow != nullptr)
    {
        if (editorWindow->getInstance() == instance)
        {
            editorWindow->toFront (true);
            return;
        }
        closeEditorWindow_();
    }

    // The close finds the slot again by the instance: effects may have moved or gone since.
    std::weak_ptr<juce::AudioPluginInstance> shown = instance;
    editorWindow = std::make_unique<PluginEditorWindow> (instance, title,
                                                         [this, shown] { editorClosed_ (shown); });
    model.host.editorShown (*instance);
}

void MainComponent::editorClosed_ (const std::weak_ptr<juce::AudioPluginInstance>& shown)
{
    if (const auto where = slotHolding_ (shown.lock().get()))
    {
        const auto [t, selection] = *where;
        applyEdit_ (quor::core::StoreSlotValues{ t, selection,
                                                 model.host.currentSlotValues (t, selection) });
    }

    // The window is running its own close handler: it goes one message later, and only when
    // it is still the window that asked (another may have replaced it meanwhile).
    const auto* closing = editorWindow.get();
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<MainComponent> (this), closing]
        {
            auto* self = safe.getComponent();
            if (self == nullptr || self->editorWindow.get() != closing)
                return;
            self->closeEditorWindow_();
            self->refresh();
        });
}

std::optional<std::pair<int, quor::core::SlotSelection>>
    MainComponent::slotHolding_ (const juce::AudioPluginInstance* instance) const
{
    if (instance == nullptr)
        return std::nullopt;
    const auto& rack = rack_();
    for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
    {
        const auto& track = rack.track (t);
        const SlotSelection voice{ SlotKind::Voice, 0 };
        if (track.voice && model.host.slotInstance (t, voice).get() == instance)
            return std::make_pair (t, voice);
        for (int f = 0; f < static_cast<int> (track.fx.size()); ++f)
            if (model.host.slotInstance (t, { SlotKind::Fx, f }).get() == instance)
                return std::make_pair (t, SlotSelection{ SlotKind::Fx, f });
    }
    return std::nullopt;
}

void MainComponent::closeEditorWindow_()
{
    // A held slot's plug-in judges the work done in its editor before the editor goes.
    if (editorWindow != nullptr)
        model.host.editorHidden (*editorWindow->getInstance());
    editorWindow.reset();
}

void MainComponent::applyEdit_ (const quor::core::SlotEdit& edit)
{
    model.controller.apply (edit);
}

void MainComponent::rebuildGraph_()
{
    model.engine.rebuildGraph (model.host, rack_());
}
