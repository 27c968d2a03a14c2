#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// A desktop window showing one loaded plug-in's own editor (or JUCE's generic editor when the
// plug-in has none). It shares the instance, so the plug-in lives at least as long as the
// window; the editor is deleted before the instance reference goes.
//
// The window never deletes itself: its close button only runs onClose, and the owner destroys
// the window later (never from inside that callback). It opens at the editor's size, shrunk to
// the main screen's user area when larger (and then resizable), centred.
//
// Message thread only.
class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    PluginEditorWindow (std::shared_ptr<juce::AudioPluginInstance> instance,
                        const juce::String& title, std::function<void()> onClose);
    ~PluginEditorWindow() override;

    void closeButtonPressed() override;

    const std::shared_ptr<juce::AudioPluginInstance>& getInstance() const noexcept
    {
        return instance;
    }

    // The size a window of `wanted` size takes on a screen whose user area is `userArea`
    // (empty when there is no main screen), and whether it must then be resizable.
    struct Fit
    {
        int width = 0;
        int height = 0;
        bool resizable = false;
    };
    static Fit fitToScreen (juce::Point<int> wanted, juce::Rectangle<int> userArea,
                            bool editorResizable);

private:
    std::shared_ptr<juce::AudioPluginInstance> instance;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
