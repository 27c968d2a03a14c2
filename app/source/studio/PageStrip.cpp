/*
 * Shows the edited variation's pages as numbered tabs beside six icon buttons and a FOLLOW button,
 * and turns clicks into calls on the public std::function callbacks. The owner pushes a whole
 * State through set(), which refreshes which buttons are enabled and FOLLOW's colour, then
 * repaints. Tab rectangles come from seqlayout::pageTab using the width given to setTabWidth, so
 * painting and the mouseDown hit test always agree. Button bounds come from
 * seqlayout::pageControls, indexed by PageIconButton::Kind.
 */
#include "studio/PageStrip.h"

#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

namespace
{
// Indexed by button kind, so the order must match the Kind enum from Add to ShiftLater.
const char* const iconTooltips[] = { "Add an empty page after the last one",
                                     "Duplicate this page and edit the copy",
                                     "Clear this page's steps",
                                     "Remove this page",
                                     "Shift this page's steps one earlier (wraps around)",
                                     "Shift this page's steps one later (wraps around)" };
} // namespace

PageStrip::PageStrip()
{
    setTooltip ("Pages 1-N make up this variation's pattern. Tap one to edit it - playback keeps "
                "running where it is.");
    // Button k gets kind k, so icons_[Kind] finds the button of that kind everywhere in this
    // class.
    for (int k = 0; k < 6; ++k)
    {
        icons_[(size_t) k] = std::make_unique<PageIconButton> (k);
        icons_[(size_t) k]->setTooltip (iconTooltips[k]);
        addAndMakeVisible (*icons_[(size_t) k]);
    }
    follow_.setTooltip ("Follow playback: the edited page tracks the page being played");
    follow_.setColour (juce::TextButton::textColourOffId, th::textMutedColour);
    addAndMakeVisible (follow_);
    wireButtons();
    // The default state has one page, and set() returns early for a state equal to state_. Without
    // this line, Remove would stay enabled if the first pushed state matched the default.
    icons_[PageIconButton::Remove]->setEnabled (false);
}

void PageStrip::wireButtons()
{
    // Skips unassigned callbacks, so a click with no handler does nothing.
    auto call = [] (const std::function<void()>& f)
    {
        if (f)
            f();
    };
    icons_[PageIconButton::Add]->onClick = [this, call] { call (onAdd); };
    icons_[PageIconButton::Duplicate]->onClick = [this, call] { call (onDuplicate); };
    icons_[PageIconButton::Clear]->onClick = [this, call] { call (onClear); };
    icons_[PageIconButton::Remove]->onClick = [this, call] { call (onRemove); };
    // The shifts pass a direction to onShift, -1 for earlier and +1 for later, instead of going
    // through the void helper.
    icons_[PageIconButton::ShiftEarlier]->onClick = [this]
    {
        if (onShift)
            onShift (-1);
    };
    icons_[PageIconButton::ShiftLater]->onClick = [this]
    {
        if (onShift)
            onShift (1);
    };
    follow_.onClick = [this, call] { call (onFollow); };
}

void PageStrip::set (const State& state)
{
    // The defaulted operator== compares every field, including all the masks. Any change, however
    // small, therefore re-enables the buttons and repaints.
    if (state == state_)
        return;
    state_ = state;
    // Add and Duplicate each grow the page count, so they switch off at maxPages. Remove needs at
    // least two pages.
    icons_[PageIconButton::Add]->setEnabled (state.pageCount < state.maxPages);
    icons_[PageIconButton::Duplicate]->setEnabled (state.pageCount < state.maxPages);
    icons_[PageIconButton::Remove]->setEnabled (state.pageCount > 1);
    follow_.setColour (juce::TextButton::textColourOffId,
                       state.follow ? th::accentColour : th::textMutedColour);
    repaint();
}

void PageStrip::setTabWidth (int width)
{
    tabWidth_ = width;
    repaint();
}

juce::Rectangle<int> PageStrip::tabBounds (int i) const
{
    return seqlayout::pageTab (getHeight(), tabWidth_, i);
}

// Only existing pages are tested. Gaps between tabs and points past the last tab give -1.
int PageStrip::tabAt (juce::Point<int> p) const
{
    for (int i = 0; i < state_.pageCount; ++i)
        if (tabBounds (i).contains (p))
            return i;
    return -1;
}

void PageStrip::resized()
{
    const auto layout = seqlayout::pageControls (getWidth(), getHeight());
    follow_.setBounds (layout.follow);
    // layout.icons is ordered by kind, matching icons_.
    for (size_t kind = 0; kind < icons_.size(); ++kind)
        icons_[kind]->setBounds (layout.icons[kind]);
}

void PageStrip::paint (juce::Graphics& g)
{
    for (int i = 0; i < state_.pageCount; ++i)
        paintTab (g, i);
}

void PageStrip::paintTab (juce::Graphics& g, int i) const
{
    const auto tab = tabBounds (i).toFloat();
    const bool playingTab = state_.playingHere && i == state_.playingPage;
    const bool edited = i == state_.editPage;
    // The bound check keeps the masks index inside the array even if pageCount were larger than
    // it.
    const bool hasSteps = i < quor::kMaxPages && state_.masks[(size_t) i] != 0;
    // Priority order: the playing tab is solid accent; an edited tab or one with steps is raised;
    // an empty tab uses the surface colour.
    g.setColour (playingTab             ? th::accentColour
                 : (edited || hasSteps) ? th::raisedColour
                                        : th::surfaceColour);
    g.fillRoundedRectangle (tab, 10.0f);
    if (edited)
    {
        g.setColour (playingTab ? th::textColour : th::accentColour);
        // Inset by half the stroke width (0.7 for a 1.4 stroke), so the outline stays inside the
        // filled tab.
        g.drawRoundedRectangle (tab.reduced (0.7f), 10.0f, 1.4f);
    }
    else
    {
        g.setColour (th::hairlineColour);
        g.drawRoundedRectangle (tab.reduced (0.5f), 10.0f, 1.0f);
    }
    // Text is dark on the accent fill, dim on an empty tab that isn't edited, and normal
    // otherwise.
    g.setColour (playingTab               ? th::backgroundColour
                 : (!hasSteps && !edited) ? th::textDimColour
                                          : th::textColour);
    g.setFont (th::medium (10.5f));
    // Pages are shown 1-based: index 0 reads "1".
    g.drawText (juce::String (i + 1), tab, juce::Justification::centred, false);
}

void PageStrip::mouseDown (const juce::MouseEvent& e)
{
    const int i = tabAt (e.getPosition());
    // Clicks outside any tab (tabAt gives -1) are ignored.
    if (i >= 0 && onSelectPage)
        onSelectPage (i);
}
} // namespace kavra::studio
