#pragma once

// The set overlay: four action cards (New, Load, Save, Save as) and, under a "SAVED SETS"
// label, the list of sets saved in the sets folder, each row with a LOAD tag. With no saved
// sets the list is hidden and a short empty-state text takes its place. A tap outside the
// cards and the list cancels.
//
// The owner calls setState() each time it opens the panel, with the sets found by
// savedSetsIn(), so a set saved elsewhere shows up the next time. Message thread only.

#include "ui/CardOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace quor::ui
{
class SetPanel final
    : public CardOverlay
    , public juce::ListBoxModel
{
public:
    struct SavedSet
    {
        std::string name; // the folder's name without its extension, byte for byte
        juce::File file;  // the set folder
    };

    enum Action
    {
        newAction = 0,
        loadAction = 1,
        saveAction = 2,
        saveAsAction = 3,
    };

    struct Option
    {
        juce::String title;
        juce::String subtitle;
        juce::String badge;
        int action = newAction;
        juce::Rectangle<int> bounds;
    };

    static constexpr int rowHeight = 48;
    static constexpr int loadColumnWidth = 64;

    SetPanel();
    ~SetPanel() override;

    std::function<void()> onNew;
    std::function<void()> onLoad;
    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void (juce::File folder)> onOpenSet;

    /** The sets directly inside dir whose names end in ".quorrack" (any case), files or
        folders, sorted by name without regard to case. Empty when dir is no folder. */
    static std::vector<SavedSet> savedSetsIn (const juce::File& dir);

    /** Shows the project's name and the saved sets; lays out and repaints. */
    void setState (const juce::String& projectName, std::vector<SavedSet> sets);

    const std::vector<SavedSet>& getSavedSets() const { return savedSets; }
    const std::vector<Option>& getActions() const { return actions; }
    juce::String titleText() const override;
    juce::String shownTitle (const juce::Font& font, float width) const override;
    // What row `row` shows of its set's name in a row `width` pixels wide: made safe and cut.
    juce::String shownName (int row, int width) const;
    juce::ListBox& list() { return listBox; }
    juce::Rectangle<int> listBounds() const { return listArea; }
    juce::Rectangle<int> savedSetsLabelBounds() const { return labelArea; }
    int separatorY() const { return separator; }

    /** Places the title, the action cards, the label and the list for the current size. */
    void layout();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    void rebuildActions();
    int cardAt (juce::Point<int> position) const override;
    void paintEmptyState (juce::Graphics& g) const;

    juce::String projectName;
    std::vector<SavedSet> savedSets;
    std::vector<Option> actions;
    juce::Rectangle<int> labelArea;
    juce::Rectangle<int> listArea;
    int separator = 0;
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetPanel)
};
} // namespace quor::ui
