/*
 * Lays out and paints the MIDI inputs card, and rebuilds its role combos whenever the owner pushes
 * a new input list. setInputs removes the old combos from the card but parks them in
 * retiredCombos, and handleAsyncUpdate frees them on a later message. This matters because the
 * owner may call setInputs from inside a combo's own onChange. paint and resized both start from
 * rowsArea, so each combo lines up with the row painted for its input. The empty-list line and the
 * rescan button always get at least one row's worth of space.
 */
#include "ui/MidiInputsCard.h"

#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{
namespace
{
constexpr int inset = 16;    // left and right
constexpr int topInset = 13; // above the heading, and below the button
constexpr int headingHeight = 15;
constexpr int headingGap = 8; // between the heading and the first row
constexpr int buttonGap = 10;
constexpr int buttonWidth = 168;
constexpr int buttonHeight = 28;
constexpr int nameHeight = 20;
constexpr int hintHeight = 15;

juce::String roleHint (bool sequencer)
{
    // The hint under each name depends only on the role flag.
    return sequencer ? "MIDI ch 1-16 drive rack tracks 1-16."
                     : "Plays the selected track, or the MIDI-locked track.";
}
} // namespace

MidiInputsCard::MidiInputsCard()
{
    rescan.setColour (juce::TextButton::textColourOffId, theme::textMutedColour);
    rescan.onClick = [this]
    {
        if (onRescan)
            onRescan();
    };
    addAndMakeVisible (rescan);
}

MidiInputsCard::~MidiInputsCard()
{
    // Stops a pending free from arriving after the card is gone; the retired combos are then freed
    // along with the card.
    cancelPendingUpdate();
}

void MidiInputsCard::setInputs (std::vector<Input> newInputs)
{
    inputs = std::move (newInputs);
    // Each old combo leaves the component tree now, but stays alive because its onChange may still
    // be on the stack.
    for (auto& combo : combos)
    {
        removeChildComponent (combo.get());
        retiredCombos.push_back (std::move (combo));
    }
    combos.clear();
    // The async free is only requested when something was actually retired.
    if (!retiredCombos.empty())
        triggerAsyncUpdate();

    for (const auto& input : inputs)
    {
        combos.push_back (makeRoleCombo (input));
        addAndMakeVisible (*combos.back());
    }
    // Places the new combos at once rather than waiting for the next size change.
    resized();
    repaint();
}

std::unique_ptr<juce::ComboBox> MidiInputsCard::makeRoleCombo (const Input& input)
{
    auto combo = std::make_unique<juce::ComboBox>();
    // Item ids are the role plus one, because a combo item id of zero means that nothing is
    // selected.
    combo->addItem ("Keyboard", keyboardRole + 1);
    combo->addItem ("Sequencer / 16-track", sequencerRole + 1);
    combo->setSelectedId (input.sequencer ? sequencerRole + 1 : keyboardRole + 1,
                          juce::dontSendNotification);
    // The raw box pointer is valid for the whole life of the lambda, since the lambda is owned by
    // that same combo.
    combo->onChange = [this, box = combo.get(), identifier = input.identifier.toStdString()]
    {
        const int id = box->getSelectedId();
        // An id of zero means no item is selected, so nothing is reported.
        if (!onRoleChanged || id <= 0)
            return;
        // The callback may replace this combo and this lambda: pass copies, touch nothing after.
        const auto callback = onRoleChanged;
        const auto device = identifier;
        // Item id 2 ("Sequencer / 16-track") becomes role 1, which is sequencerRole.
        callback (device, id - 1);
    };
    return combo;
}

void MidiInputsCard::handleAsyncUpdate()
{
    retiredCombos.clear();
}

juce::ComboBox* MidiInputsCard::roleCombo (int index) const
{
    if (index < 0 || index >= (int) combos.size())
        return nullptr;
    return combos[(size_t) index].get();
}

int MidiInputsCard::preferredHeight() const
{
    // The 87 is the fixed space around the rows: 13 + 15 + 8 above them and 10 + 28 + 13 below.
    // For example, 3 inputs give 3 × 42 + 87 = 213; an empty list still counts one row, for the
    // empty-state line, and gives 129.
    return std::max (1, (int) inputs.size()) * rowHeight + 87;
}

juce::Rectangle<int> MidiInputsCard::rowsArea() const
{
    // Both paint and resized call this, so the painted rows and the combos share one origin.
    auto area = getLocalBounds().reduced (inset, topInset);
    area.removeFromTop (headingHeight);
    area.removeFromTop (headingGap);
    return area;
}

void MidiInputsCard::resized()
{
    auto area = rowsArea();
    // One row is always skipped, even with no inputs, so the button stays below the empty-state
    // line.
    const int rows = std::max (1, (int) inputs.size());
    for (int i = 0; i < rows; ++i)
    {
        auto row = area.removeFromTop (rowHeight);
        if (i < (int) combos.size())
            combos[(size_t) i]->setBounds (row.getRight() - comboWidth,
                                           row.getY() + (nameHeight - comboHeight) / 2, comboWidth,
                                           comboHeight);
    }
    area.removeFromTop (buttonGap);
    rescan.setBounds (area.removeFromTop (buttonHeight).removeFromLeft (buttonWidth));
}

void MidiInputsCard::paint (juce::Graphics& g)
{
    const auto frame = getLocalBounds().toFloat();
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (frame, 12.0f);
    g.setColour (theme::hairlineColour);
    // Inset by half a pixel so that the 1-pixel outline lands on whole pixels.
    g.drawRoundedRectangle (frame.reduced (0.5f), 12.0f, 1.0f);

    g.setColour (theme::textMutedColour);
    g.setFont (theme::plain (11.5f));
    g.drawText ("MIDI INPUTS", inset, topInset, std::max (getWidth() - 2 * inset, 0), headingHeight,
                juce::Justification::centredLeft);

    auto area = rowsArea();
    // With no inputs, a single hint line fills the first row and no rows are painted.
    if (inputs.empty())
    {
        g.setColour (theme::textDimColour);
        g.setFont (theme::plain (12.5f));
        g.drawText (juce::String::fromUTF8 (
                        "No MIDI inputs — connect a keyboard or sequencer, then Refresh."),
                    area.removeFromTop (rowHeight), juce::Justification::centredLeft);
        return;
    }
    for (const auto& input : inputs)
        paintRow (g, input, area.removeFromTop (rowHeight));
}

void MidiInputsCard::paintRow (juce::Graphics& g, const Input& input,
                               juce::Rectangle<int> row) const
{
    const int inner = row.getWidth();
    // The name keeps clear of the right-hand 200 pixels, where the 190-wide combo sits. For
    // example, a 400-wide row gives 200; a 200-wide row gives 60; a 40-wide row gives 40.
    const int nameWidth = std::min (inner, inner < 261 ? 60 : inner - 200);
    auto nameArea = row.removeFromTop (nameHeight);
    g.setColour (theme::textColour);
    g.setFont (theme::medium (13.5f));
    g.drawText (input.name, nameArea.withWidth (nameWidth), juce::Justification::centredLeft);

    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (11.0f));
    // The hint sits on the line below the name and spans the full row, under the combo as well.
    g.drawText (roleHint (input.sequencer), row.removeFromTop (hintHeight),
                juce::Justification::centredLeft);
}
} // namespace quor::ui
