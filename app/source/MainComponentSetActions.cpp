// Saving the current set to a set folder, loading one, and starting a new empty set.

#include "MainComponent.h"

// Not built yet.
void MainComponent::saveSetTo (const juce::File& folder)
{
    juce::ignoreUnused (folder);
}

// Not built yet: Command+S reaches this.
void MainComponent::doSave() {}

// Not built yet.
void MainComponent::doSaveAs() {}

// Not built yet: Command+O reaches this.
void MainComponent::doLoad() {}

// Not built yet.
void MainComponent::loadSetFrom (const juce::File& folder)
{
    juce::ignoreUnused (folder);
}

// Not built yet.
void MainComponent::doNewSet() {}
