#pragma once

// JUCE's own file chooser dialog (the one a machine without a desktop's chooser shows), found
// and answered in-process through its components. A test that is about what follows a choice
// answers here, as the dialog's Open button would: the chooser's real road (the asynchronous
// launch, its callback, what the answer stands for) runs, with no X input and no keyboard focus
// for a loaded machine to delay or lose. Only the tests of the dialog itself type into it.
//
// Message thread only.

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace actionstest
{
// The first component under root (root excluded) of that type for which matches holds.
template <typename Wanted>
Wanted* findChild (juce::Component& root, const std::function<bool (Wanted&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*> (child); wanted != nullptr && matches (*wanted))
            return wanted;
        if (auto* found = findChild<Wanted> (*child, matches))
            return found;
    }
    return nullptr;
}

// The file chooser dialog waiting for an answer now (of that title, when one is given), or
// nullptr.
inline juce::FileChooserDialogBox* openChooserDialog (const juce::String& title = {})
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (
                juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->isCurrentlyModal() &&
            (title.isEmpty() || box->getName() == title))
            return box;
    return nullptr;
}

// Waits for the file chooser dialog (of that title, when one is given) and answers it with
// `file`, as its Open button would.
inline testing::AssertionResult answerChooser (const juce::File& file,
                                               const juce::String& title = {})
{
    juce::FileChooserDialogBox* box = nullptr;
    const auto what =
        title.isEmpty() ? juce::String ("a file chooser") : "the file chooser \"" + title + "\"";
    if (auto shown = quor::testing::waitWhilePumping (
            (what + " to show").toStdString(),
            [&] { return (box = openChooserDialog (title)) != nullptr; });
        !shown)
        return shown;
    auto* browser = findChild<juce::FileBrowserComponent> (*box, [] (juce::FileBrowserComponent&)
                                                           { return true; });
    if (browser == nullptr)
        return testing::AssertionFailure() << "the file chooser holds no file browser";
    browser->setFileName (file.getFullPathName());
    box->exitModalState (1);
    return testing::AssertionSuccess();
}

} // namespace actionstest
