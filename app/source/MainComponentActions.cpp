// The controller, slot and loading actions of the main component. They come with their own
// work; until then each one below is a minimal, clearly marked stand-in so that keys and views
// can already be connected to them.

#include "MainComponent.h"

// Not built yet: hardware-controller actions are received (and then ignored) here.
void MainComponent::handleControllerAction (const quor::app::ControllerRouter::Action& action)
{
    juce::ignoreUnused (action);
}

void MainComponent::doCaptureSnapshot (quor::core::SnapshotSlot side)
{
    model.controller.apply (quor::core::CaptureSnapshot{ side });
    morphPump.request (side == quor::core::SnapshotSlot::A ? 0.0f : 1.0f);
    refresh();
}

// Not built yet.
void MainComponent::doBypass() {}

// Not built yet.
void MainComponent::doMoveFx (int delta)
{
    juce::ignoreUnused (delta);
}

// Not built yet.
void MainComponent::doRemoveFx() {}

// Not built yet.
void MainComponent::doRemoveSource() {}

// Not built yet.
void MainComponent::doAssignLiveInput (int channelBase, const juce::String& label,
                                       const juce::String& deviceName)
{
    juce::ignoreUnused (channelBase, label, deviceName);
}

// Not built yet.
void MainComponent::doEditPlugin() {}

// Not built yet: Command+P reaches this.
void MainComponent::doLoadPluginFile() {}

// Not built yet.
bool MainComponent::loadSlotFromFile (int track, quor::core::SlotSelection target,
                                      const juce::File& file)
{
    juce::ignoreUnused (track, target, file);
    return false;
}
