#pragma once

#include "ui/ChainView.h"
#include "ui/MorphBar.h"
#include "ui/ParameterPage.h"
#include "ui/ShownLabel.h"
#include "ui/StatusBar.h"
#include "ui/TrackCard.h"
#include "ui/seams/TrackAuxSource.h"

#include "quor/core/Rack.h"
#include "quor/ui/PacedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quor::ui
{

/*  The perform page: the status bar, the sixteen track cards, the morph bar, and the panel of
    the selected track: its header (letter badge, title, mute, solo, MIDI lock, editor), its
    chain strip and two rows of up to eight knobs, the source's and one effect's.

    The view holds no model. Its owner calls setState after every change and pushes live and
    morphed values straight into getVoicePage() and getFxPage() with ParameterPage::setValues;
    every gesture leaves through one of the callbacks below, each called only when set. A
    callback may lead the owner to call setState again from inside it (which rebuilds the chain
    and the knob rows): the view copies a callback before calling it and touches nothing after.

    An auxiliary per-track source (the sequencer) may be installed with setTrackAux: a context
    button in the header then swaps the knob rows for the source's panel, and every card shows
    the source's badge, polled at 4 Hz. The source, its panel and the global strip belong to
    their owners and must outlive the view.

    Message thread only.
*/
class PerformView final : public juce::Component
{
public:
    using ValueMap = ParameterPage::ValueMap;
    using Descriptors = std::vector<core::ParameterDescriptor>;

    static constexpr int kMaxRowControls = 8;
    static constexpr int kBadgePollHz = 4;

    PerformView();
    ~PerformView() override;

    std::function<void (int track)> onSelectTrack;
    std::function<void()> onSelectVoice;
    std::function<void()> onAddSource;
    std::function<void (int index)> onSelectFx;
    std::function<void()> onAddFx;
    std::function<void()> onToggleBypass;
    std::function<void()> onToggleMute;
    std::function<void()> onToggleSolo;
    std::function<void()> onToggleMidiLock;
    std::function<void()> onMoveFxEarlier;
    std::function<void()> onMoveFxLater;
    std::function<void()> onRemoveFx;
    std::function<void()> onRemoveSource;
    std::function<void()> onOpenEditor;
    std::function<void (const std::string& paramId, float value)> onVoiceParameter;
    std::function<void (const std::string& paramId, float value)> onFxParameter;
    std::function<void (core::SnapshotSlot)> onCapture;
    std::function<void (core::SnapshotSlot)> onRecall;
    std::function<void (float)> onMorph;

    // What the page shows besides the rack itself, filled by name. Rows are moved in; at most
    // eight controls of each are shown. Names from a set (setName, fxName, and the rack's slot
    // names) come as the set holds them and are shown made safe (kavra/rack/host/LogSafe.h);
    // the texts the owner composes (header, the notes) come made safe.
    struct State
    {
        int selectedTrack = 0;
        int midiLockTrack = -1; // -1 when no track is locked
        juce::String setName{};
        juce::String header{};
        bool fxSelected = false;    // the selection is an effect, not the source
        bool slotHasPlugin = false; // the selected slot holds a loaded plug-in
        bool hasSource = false;     // the track has a voice slot
        Descriptors voiceRow{};     // the source's macro row
        ValueMap voiceValues{};     // its starting values
        bool hasFxRow = false;      // an effect row is shown (fxRow, fxValues and fxName hold)
        Descriptors fxRow{};        // the shown effect's macro row
        ValueMap fxValues{};        // its starting values
        juce::String fxName{};
        // Shown in place of a row's knobs when no loaded plug-in plays its slot (noKnobsNote):
        // the row then offers no knob. Empty: the row shows its knobs.
        juce::String voiceNote{};
        juce::String fxNote{};
        // Bit i: track i's source names a plug-in that did not load (its card says so).
        std::uint32_t sourcesNotFound = 0;
    };

    // The whole page from the model and `state`, after every change.
    void setState (const core::Rack& rack, State state);

    void setTrackAux (kavra::rack::ui::TrackAuxSource* source);
    void setGlobalStrip (juce::Component* strip);
    void setStatusSources (std::function<double()> cpu, std::function<bool()> midi,
                           std::function<double()> tempo);
    void leaveAuxContext();

    ParameterPage& getVoicePage() { return voicePage; }
    ParameterPage& getFxPage() { return fxPage; }
    ChainView& getChain() { return chain; }
    TrackCard& getCard (int track) { return *cards[(size_t) track]; }
    MorphBar& getMorphBar() { return morphBar; }
    StatusBar& getStatusBar() { return statusBar; }
    const juce::Label& getHeaderLabel() const { return headerLabel; }
    const juce::Label& getVoiceLabel() const { return voiceLabel; }
    const juce::Label& getFxLabel() const { return fxLabel; }
    const juce::Label& getNoSourceLabel() const { return noSourceLabel; }
    const juce::Label& getNoEffectLabel() const { return noEffectLabel; }
    juce::TextButton& getOpenEditorButton() { return openEditorButton; }
    juce::TextButton& getMuteButton() { return muteButton; }
    juce::TextButton& getSoloButton() { return soloButton; }
    juce::TextButton& getMidiLockButton() { return midiLockButton; }
    juce::TextButton* getAuxButton() { return auxButton.get(); }
    const juce::String& getLetter() const { return letter; }
    bool isAuxContextInForce() const { return auxContextOn && trackAux != nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void pollBadges();
    void buildHeader();
    void buildRows();
    void wireChain();
    void updateCards (const core::Rack& rack, const State& state);
    bool updateBadge (TrackCard& card);
    void updateHeaderButtons (const core::Track& track, int selectedTrack, int midiLockTrack);
    void updateRowLabels (const State& state);
    void updateRows (State& state, bool liveInput);
    void applyAuxVisibility();
    void layOutPanel (juce::Rectangle<int> inner);

    juce::Label headerLabel;
    juce::Label voiceLabel;
    ShownLabel fxLabel; // "FX", then the effect's name made safe and cut
    juce::Label noSourceLabel;
    juce::Label noEffectLabel;
    juce::TextButton openEditorButton{ "Open editor" };
    juce::TextButton muteButton{ "M" };
    juce::TextButton soloButton{ "S" };
    juce::TextButton midiLockButton{ "LOCK MIDI" };
    StatusBar statusBar;
    MorphBar morphBar;
    std::array<std::unique_ptr<TrackCard>, core::Rack::kTrackCount> cards;
    ChainView chain;
    ParameterPage voicePage;
    ParameterPage fxPage;
    juce::String letter;
    kavra::rack::ui::TrackAuxSource* trackAux = nullptr;
    juce::Component* globalStrip = nullptr;
    std::unique_ptr<juce::TextButton> auxButton;
    bool auxContextOn = false;
    bool voiceRowVisible = false;
    bool fxRowVisible = false;
    int lastAuxTrack = -1;
    juce::Rectangle<int> panelBounds;
    juce::Rectangle<int> letterBounds;
    PacedTimer badgePoll{ [this] { pollBadges(); } }; // on the window's display refresh

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformView)
};

} // namespace quor::ui
