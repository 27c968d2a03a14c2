/*
 * Lays out and draws the Setup page as three stacked cards: the library card with its refresh
 * buttons, progress bar and status text, the audio card with its two device combos and pairs line,
 * and the MIDI card. The owner pushes state through the setters and receives user actions through
 * the std::function members, which wireCallbacks forwards from the child controls. resized cuts
 * the card rectangles from the top down and then places the controls inside them, while paint
 * draws the card texts at offsets built from the same constants. setRunning and setNotBuilt only
 * store flags, so applyRunState has to follow them.
 */
#include "ui/SetupView.h"

#include "kavra/rack/host/LogSafe.h"
#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{
namespace
{
constexpr int sideMargin = 26;
constexpr int topMargin = 22;
constexpr int titleHeight = 32;
constexpr int titleGap = 10;
constexpr int libraryCardHeight = 150;
constexpr int audioCardHeight = 138;
constexpr int cardGap = 12;
constexpr int cardInset = 16;    // card contents from the card's left edge
constexpr int cardTopInset = 13; // the first line below the card's top
constexpr int labelHeight = 15;

// Has to equal the rows paintLibraryCard draws: label 15 + gap 3 + path 19 + status 16 = 53. The
// button row starts below them.
constexpr int libraryLinesHeight = 53; // heading, path and status line
constexpr int buttonRowGap = 6;
constexpr int buttonRowHeight = 28;
constexpr int buttonGap = 8;
constexpr int fullRefreshWidth = 150;
constexpr int assetsOnlyWidth = 120;
constexpr int cancelWidth = 90;
constexpr int progressGap = 6;
constexpr int progressWidth = 380;
constexpr int progressHeight = 18;
// 40 = buttonRowGap 6 + buttonRowHeight 28 + progressGap 6, so the finished refresh's text lands
// exactly where the hidden progress bar sits.
constexpr int progressTextOffset = 40; // below the status line, under the buttons

// 13 + 18 = 31, which puts the input combo 3 px below its 15 px label.
constexpr int comboTop = cardTopInset + 18;
constexpr int comboWidth = 340;
constexpr int comboHeight = 26;
// Worked through for the input combo at card top + 31: it ends at 57, the pairs line runs 61 to
// 76, the OUTPUT label 78 to 93 and the output combo 96 to 122, which leaves 16 px of the 138 px
// card.
constexpr int outputComboGap = 39;

juce::String deviceHint (bool any, const char* choose, const char* none)
{
    return any ? juce::String (choose) : juce::String (none);
}

// Item IDs start at 1 because a ComboBox treats ID 0 as no selection. When current matches no
// item, the box stays empty and shows its hint text.
void fillCombo (juce::ComboBox& box, const juce::StringArray& items, const juce::String& current)
{
    box.clear (juce::dontSendNotification);
    int selected = 0;
    for (int i = 0; i < items.size(); ++i)
    {
        box.addItem (items[i], i + 1);
        if (items[i] == current)
            selected = i + 1; // the last match wins
    }
    if (selected > 0)
        box.setSelectedId (selected, juce::dontSendNotification);
}

void paintCardFrame (juce::Graphics& g, juce::Rectangle<int> card)
{
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (card.toFloat(), 12.0f);
    g.setColour (theme::hairlineColour);
    // Shrinking by half a pixel keeps the 1 px outline inside the filled shape.
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 12.0f, 1.0f);
}
} // namespace

// The hint texts set here last only until setAudioState replaces them.
SetupView::SetupView()
{
    inputBox.setTextWhenNothingSelected ("Tap to choose an input");
    outputBox.setTextWhenNothingSelected ("Tap to choose an output");
    addAndMakeVisible (inputBox);
    addAndMakeVisible (outputBox);
    addAndMakeVisible (fullRefresh);
    addAndMakeVisible (assetsOnly);
    addAndMakeVisible (cancel);
    addAndMakeVisible (midi);
    bar.setColour (juce::ProgressBar::backgroundColourId, theme::raisedColour);
    bar.setColour (juce::ProgressBar::foregroundColourId, theme::accentColour);
    // The bar is added hidden, and applyRunState decides when it shows.
    addChildComponent (bar);
    wireCallbacks();
    applyRunState();
}

SetupView::~SetupView() = default;

// Each lambda forwards only when the owner has set the matching callback.
void SetupView::wireCallbacks()
{
    inputBox.onChange = [this]
    {
        // A change that leaves nothing selected is not forwarded. Refills do not reach this lambda
        // because fillCombo uses dontSendNotification.
        if (inputBox.getSelectedId() > 0 && onInputDevice)
            onInputDevice (inputBox.getText());
    };
    outputBox.onChange = [this]
    {
        if (outputBox.getSelectedId() > 0 && onOutputDevice)
            onOutputDevice (outputBox.getText());
    };
    // false asks for a full refresh and true for assets only, matching the onRefresh parameter.
    fullRefresh.onClick = [this]
    {
        if (onRefresh)
            onRefresh (false);
    };
    assetsOnly.onClick = [this]
    {
        if (onRefresh)
            onRefresh (true);
    };
    cancel.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    midi.onRescan = [this]
    {
        if (onRescanMidi)
            onRescanMidi();
    };
    midi.onRoleChanged = [this] (const std::string& identifier, int role)
    {
        if (onMidiRole)
            onMidiRole (identifier, role);
    };
}

void SetupView::setAudioState (const AudioState& state)
{
    const auto& inputs = state.inputs;
    const auto& outputs = state.outputs;
    fillCombo (inputBox, inputs, state.currentInput);
    fillCombo (outputBox, outputs, state.currentOutput);

    inputBox.setTextWhenNothingSelected (
        deviceHint (!inputs.isEmpty(), "Tap to choose an input", "No audio inputs found"));
    // An empty list disables the box, so it shows the "none found" hint and cannot be opened.
    inputBox.setEnabled (!inputs.isEmpty());
    outputBox.setTextWhenNothingSelected (
        deviceHint (!outputs.isEmpty(), "Tap to choose an output", "No audio outputs found"));
    outputBox.setEnabled (!outputs.isEmpty());

    // A missing input is checked first, so the pairs text is ignored when there are no inputs.
    if (inputs.isEmpty())
        pairsText = "Plug in an audio interface, then reopen Setup.";
    else if (state.pairs.isNotEmpty())
        pairsText = "Pairs: " + state.pairs;
    else
        pairsText = juce::String::fromUTF8 ("This device has no stereo pairs — mono input only.");
    // The pairs line is drawn by paint and not by a child, so it needs this repaint.
    repaint();
}

void SetupView::setMidiInputs (std::vector<MidiInputsCard::Input> inputs)
{
    midi.setInputs (std::move (inputs));
    // The MIDI card's preferredHeight can change with its inputs, and resized reads that height.
    resized();
}

void SetupView::setLibraryPathText (const juce::String& text)
{
    // Only the text returned by logSafe is stored and drawn.
    libraryPathText = kavra::rack::host::logSafe (text);
    repaint();
}

void SetupView::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint();
}

// No repaint here. The caller follows with applyRunState, which also reads this flag for the first
// button's text.
void SetupView::setNotBuilt (bool shouldShowNotBuilt)
{
    notBuilt = shouldShowNotBuilt;
}

void SetupView::setRunning (bool isRunning)
{
    running = isRunning;
}

void SetupView::setProgress (double fraction)
{
    // The bar was built on a reference to progress, so storing the value and repainting the bar is
    // enough.
    progress = fraction;
    bar.repaint();
}

void SetupView::setProgressBarText (const juce::String& text)
{
    bar.setTextToDisplay (kavra::rack::host::logSafe (text));
}

void SetupView::applyRunState()
{
    bar.setVisible (running);
    cancel.setVisible (running);
    fullRefresh.setEnabled (!running);
    assetsOnly.setEnabled (!running);
    // Both flags are read here, so set each of them before calling.
    fullRefresh.setButtonText (notBuilt ? "Run First Refresh" : "Full Refresh");
    resized();
    repaint();
}

void SetupView::setRefreshDone (const juce::String& text, bool ok)
{
    running = false;
    progress = 0.0;
    // "\r\n" is replaced first so that a Windows line break becomes one double space. Doing "\n"
    // first would turn "a\r\nb" into "a  \r"-style text and then into "a    b".
    const auto oneLine =
        text.replace ("\r\n", "  ").replace ("\n", "  ").replace ("\r", "  ").trim();
    progressText = kavra::rack::host::logSafe (oneLine, quor::core::kToolLineCharacters);
    statusText = ok ? "Ready" : "Failed";
    // Because running is now false, this hides the bar and Cancel, re-enables both buttons, relays
    // out and repaints.
    applyRunState();
}

// Not-built wins over any status text, and the plain hint shows only when both are absent.
juce::String SetupView::statusLine() const
{
    if (notBuilt)
        return juce::String::fromUTF8 ("Library not built yet — run your first Refresh to scan "
                                       "plugins, presets, NKS + art.");
    if (statusText.isNotEmpty())
        return "Status: " + statusText;
    return "Run a Refresh after installing plugins or content.";
}

void SetupView::resized()
{
    // JUCE's removeFromTop never takes more than remains, so a short window gives later cards zero
    // height instead of negative height.
    auto area = getLocalBounds().reduced (sideMargin, topMargin);
    titleArea = area.removeFromTop (titleHeight);
    area.removeFromTop (titleGap);
    libraryCard = area.removeFromTop (libraryCardHeight);
    area.removeFromTop (cardGap);
    audioCard = area.removeFromTop (audioCardHeight);
    area.removeFromTop (cardGap);
    midi.setBounds (area.removeFromTop (midi.preferredHeight()));
    // Both helpers read libraryCard and audioCard, so they must run after the cards are cut.
    layOutLibraryCard();
    layOutAudioCard();
}

void SetupView::layOutLibraryCard()
{
    const int innerWidth = std::max (libraryCard.getWidth() - 2 * cardInset, 0);
    // For the 150 px card: min(150 - 26, 53) = 53, so rowY = top + 13 + 6 + 53 = top + 72, the row
    // is 28 high and the bar sits at top + 106 to 124.
    const int rowY =
        libraryCard.getY() + cardTopInset + buttonRowGap +
        std::min (std::max (libraryCard.getHeight() - 2 * cardTopInset, 0), libraryLinesHeight);
    const int rowHeight = std::clamp (libraryCard.getBottom() - rowY, 0, buttonRowHeight);
    juce::Rectangle<int> row (libraryCard.getX() + cardInset, rowY, innerWidth, rowHeight);
    // Cancel is laid out even while it is hidden, so showing it needs no new layout. On a narrow
    // card, removeFromLeft leaves later buttons with zero width.
    fullRefresh.setBounds (row.removeFromLeft (fullRefreshWidth));
    row.removeFromLeft (buttonGap);
    assetsOnly.setBounds (row.removeFromLeft (assetsOnlyWidth));
    row.removeFromLeft (buttonGap);
    cancel.setBounds (row.removeFromLeft (cancelWidth));
    bar.setBounds (libraryCard.getX() + cardInset, rowY + rowHeight + progressGap,
                   std::min (progressWidth, innerWidth), progressHeight);
}

void SetupView::layOutAudioCard()
{
    const int width = std::min (comboWidth, std::max (audioCard.getWidth() - 2 * cardInset, 0));
    inputBox.setBounds (audioCard.getX() + cardInset, audioCard.getY() + comboTop, width,
                        comboHeight);
    // The output combo is the input combo's rectangle moved down by 26 + 39 = 65.
    outputBox.setBounds (inputBox.getBounds().translated (0, comboHeight + outputComboGap));
}

void SetupView::paint (juce::Graphics& g)
{
    // Card frames are painted before their texts, and the child controls draw over all of this.
    g.fillAll (theme::backgroundColour);
    paintTitle (g);
    paintCardFrame (g, libraryCard);
    paintCardFrame (g, audioCard);
    paintLibraryCard (g);
    paintAudioCard (g);
}

void SetupView::paintTitle (juce::Graphics& g) const
{
    g.setColour (theme::textColour);
    g.setFont (theme::medium (20.0f));
    g.drawText ("Setup", titleArea, juce::Justification::topLeft);
    // getInstance returns null when no JUCE application object exists, and the version is then
    // left out.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        g.setColour (theme::textDimColour);
        g.setFont (theme::plain (13.0f));
        g.drawText ("Kavra Rack v" + app->getApplicationVersion(), titleArea,
                    juce::Justification::topRight);
    }
}

void SetupView::paintLibraryCard (juce::Graphics& g) const
{
    const int x = libraryCard.getX() + cardInset;
    const int width = std::max (libraryCard.getWidth() - 2 * cardInset, 0);
    // These steps must stay in sync with libraryLinesHeight. The status line ends at top + 66.
    int y = libraryCard.getY() + cardTopInset;

    g.setColour (theme::textMutedColour);
    g.setFont (theme::plain (11.5f));
    g.drawText ("LIBRARY", x, y, width, labelHeight, juce::Justification::centredLeft);
    y += labelHeight + 3;

    g.setColour (theme::textColour);
    g.setFont (theme::medium (13.5f));
    g.drawText (libraryPathText, x, y, width, 19, juce::Justification::centredLeft);
    y += 19;

    g.setColour (notBuilt ? theme::accentColour : theme::textDimColour);
    g.setFont (theme::plain (11.5f));
    g.drawText (statusLine(), x, y, width, 16, juce::Justification::centredLeft);
    y += 16;

    // top + 66 + 40 = top + 106 is the progress bar's top, so the result text is drawn only while
    // the bar is hidden.
    if (!running && progressText.isNotEmpty())
    {
        g.setColour (theme::textDimColour);
        g.setFont (theme::plain (11.0f));
        g.drawText (progressText, x, y + progressTextOffset, width, 16,
                    juce::Justification::centredLeft);
    }
}

void SetupView::paintAudioCard (juce::Graphics& g) const
{
    const int x = audioCard.getX() + cardInset;
    const int width = std::max (audioCard.getWidth() - 2 * cardInset, 0);

    g.setColour (theme::textMutedColour);
    g.setFont (theme::plain (11.5f));
    g.drawText ("AUDIO INPUT", x, audioCard.getY() + cardTopInset, width, labelHeight,
                juce::Justification::centredLeft);
    g.drawText ("OUTPUT", x, outputBox.getY() - 18, width, labelHeight,
                juce::Justification::centredLeft);

    g.setColour (theme::textDimColour);
    g.drawText (pairsText, x, inputBox.getBottom() + 4, width, labelHeight,
                juce::Justification::centredLeft);
}
} // namespace quor::ui
