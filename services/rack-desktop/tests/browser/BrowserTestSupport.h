#pragma once

#include "../TestSupport.h"
#include "quor/library/BrowseIndex.h"
#include "quor/library/LibraryPaths.h"
#include "quor/library/PluginIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Fixture libraries for the browser tests: real index files written by the library's own
// writers into a folder, real PNG artwork beside them, and real taps on the list's rows.
namespace browsertest
{
using testsupport::writeRaw;

inline const std::string dot = "\xc2\xb7";
inline const std::string sep = " " + dot + " ";

inline quor::library::LibraryPaths pathsOf (const juce::File& root)
{
    return quor::library::LibraryPaths::under (root.getFullPathName().toStdString());
}

/** A sparse file of `bytes` zero bytes at file (folders created): no disk space, but its whole
    size in memory for a reader that reads it. */
inline void writeSparse (const juce::File& file, std::uint64_t bytes)
{
    ASSERT_TRUE (writeRaw (file, {}));
    std::filesystem::resize_file (file.getFullPathName().toStdString(), bytes);
}

/** The log line of a browser whose index is refused for its size. */
inline juce::String tooLargeLogLine (const juce::File& index, const char* limit)
{
    return "Library index could not be read: " + index.getFullPathName() + " is larger than " +
           limit;
}

/** A solid w by h PNG of one colour at file (folders created). */
inline void writePng (const juce::File& file, juce::Colour colour, int w = 64, int h = 64)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (colour);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** A library folder holding the given preset and plug-in cards in its two index files. */
inline void writeLibrary (const juce::File& root,
                          const std::vector<quor::library::BrowserCard>& presets,
                          const std::vector<quor::library::PluginCard>& plugins)
{
    quor::library::initLibrary (root.getFullPathName().toStdString());
    ASSERT_TRUE (quor::library::writeIndex (presets, pathsOf (root)));
    ASSERT_TRUE (quor::library::writePluginIndex (plugins, pathsOf (root)));
}

inline quor::library::BrowserCard presetCard (std::string title, std::string kind,
                                              std::string vendor, std::string product)
{
    quor::library::BrowserCard card;
    card.presetId = title;
    card.title = std::move (title);
    card.kind = std::move (kind);
    card.vendor = std::move (vendor);
    card.product = std::move (product);
    card.loadMechanism = "quor_state";
    card.loadRef = "plugin-states/preset-" + card.presetId + ".state";
    return card;
}

inline quor::library::PluginCard pluginCard (std::string vendor, std::string product,
                                             std::string type, int presetCount = 0)
{
    quor::library::PluginCard card;
    card.pluginId = vendor + "__" + product;
    card.vendor = std::move (vendor);
    card.product = std::move (product);
    card.type = std::move (type);
    card.presetCount = presetCount;
    card.source = "nks";
    return card;
}

/** A mouse press and release at x, y of a component, as a real click delivers them. */
inline void click (juce::Component& target, int x, int y,
                   juce::ModifierKeys mods = juce::ModifierKeys())
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at{ static_cast<float> (x), static_cast<float> (y) };
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, at, now, 1, false);
    target.mouseDown (event);
    target.mouseUp (event);
}

/** A tap at x, y (row coordinates) on a row of the list that is on screen. */
inline void tapRow (juce::ListBox& list, int row, int x, int y = 10,
                    juce::ModifierKeys mods = juce::ModifierKeys())
{
    juce::Component* rowComponent = nullptr;
    if (auto* content = list.getViewport()->getViewedComponent())
        for (auto* child : content->getChildren())
            if (list.getRowNumberOfComponent (child) == row)
                rowComponent = child;
    ASSERT_NE (rowComponent, nullptr) << "row " << row << " is not on screen";
    click (*rowComponent, x, y, mods);
}

/** Clicks a button as the user would and runs what the click posted. */
inline void pressButton (juce::Button& button)
{
    button.triggerClick();
    testsupport::pumpPendingMessages();
}

template <typename Type>
Type& childWithId (juce::Component& parent, const juce::String& id)
{
    auto* child = dynamic_cast<Type*> (parent.findChildWithID (id));
    if (child == nullptr)
        throw std::runtime_error ("no child " + id.toStdString());
    return *child;
}

/** Selects the item of a combo box whose text is `text`, notifying as a user's choice does. */
inline void chooseItem (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
        {
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return;
        }
    FAIL() << "no item " << text;
}

// The first item whose shown text starts so: a long value is shown cut to the box.
inline void chooseItemStartingWith (juce::ComboBox& box, const juce::String& start)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).startsWith (start))
        {
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return;
        }
    FAIL() << "no item starting " << start;
}

inline std::vector<std::string> itemTexts (const juce::ComboBox& box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.push_back (box.getItemText (i).toStdString());
    return texts;
}

} // namespace browsertest
