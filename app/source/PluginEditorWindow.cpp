/*
 * Shows a loaded plug-in's editor in its own window, or a generic parameter editor when the
 * plug-in makes none. The window is sized by fitToScreen to the primary display's user area.
 * Destruction removes the editor before the shared instance is released.
 */
#include "PluginEditorWindow.h"

#include "quor/ui/Theme.h"

namespace
{
juce::AudioProcessorEditor* editorFor (juce::AudioPluginInstance& instance)
{
    // createEditorIfNeeded may hand back an editor the instance already has instead of making a
    // new one.
    if (auto* editor = instance.createEditorIfNeeded())
        return editor;
    return new juce::GenericAudioProcessorEditor (instance);
}
} // namespace

// Clamps each side to the user area separately. For example, wanting 1600 x 900 on a 1440 x 870
// area gives 1440 x 870, resizable. An empty area leaves the wanted size and the editor's own
// resizability unchanged.
PluginEditorWindow::Fit PluginEditorWindow::fitToScreen (juce::Point<int> wanted,
                                                         juce::Rectangle<int> userArea,
                                                         bool editorResizable)
{
    if (userArea.isEmpty())
        return { wanted.x, wanted.y, editorResizable };
    const int width = juce::jmin (wanted.x, userArea.getWidth());
    const int height = juce::jmin (wanted.y, userArea.getHeight());
    const bool reduced = width < wanted.x || height < wanted.y;
    return { width, height, reduced || editorResizable };
}

PluginEditorWindow::PluginEditorWindow (std::shared_ptr<juce::AudioPluginInstance> pluginInstance,
                                        const juce::String& title,
                                        std::function<void()> closeCallback)
    : juce::DocumentWindow (title, quor::ui::theme::deepColour, juce::DocumentWindow::allButtons,
                            true)
    , instance (std::move (pluginInstance))
    , onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);
    auto* editor = editorFor (*instance);
    const bool editorResizable = editor->isResizable();
    setContentOwned (editor, true);

    juce::Rectangle<int> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    // The wanted size is read after setContentOwned has sized the window to the editor, title bar
    // included.
    const auto fit = fitToScreen ({ getWidth(), getHeight() }, userArea, editorResizable);
    setResizable (fit.resizable, false);
    centreWithSize (fit.width, fit.height);
    setVisible (true);
}

PluginEditorWindow::~PluginEditorWindow()
{
    // The editor refers to the instance: it goes first.
    clearContentComponent();
    // The close callback is dropped before the instance goes, so nothing reached through it runs
    // during teardown.
    onClose = nullptr;
    instance.reset();
}

void PluginEditorWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
