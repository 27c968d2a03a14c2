#pragma once

// The perform page wired to a rack with real plug-ins the way the application's main component
// wires it: every gesture changes the model or the plug-in host and ends in refresh(), which
// hands the whole state to PerformView::setState; live values come back from the plug-ins at
// the owner's poll rate through ParameterPage::setValues.

#include "HostedRack.h"

#include "ui/PerformRules.h"
#include "ui/PerformView.h"

namespace performowner
{

using hostedrack::fx;
using hostedrack::kVoice;

struct PerformOwner
{
    hostedrack::HostedRack rig;
    quor::ui::PerformView view;
    int midiLockTrack = -1;
    juce::String setName = "Live set"; // as the set's folder names it
    juce::StringArray heard;           // callbacks that change nothing in this owner

    PerformOwner()
    {
        view.setSize (1280, 800);
        view.onSelectTrack = [this] (int t)
        {
            rig.rack.setSelectedTrack (t);
            refresh();
        };
        view.onSelectVoice = [this] { select ({ quor::core::SlotKind::Voice, 0 }); };
        view.onSelectFx = [this] (int i) { select (fx (i)); };
        view.onVoiceParameter = [this] (const std::string& id, float value)
        { rig.host.setParameterValue (track(), kVoice, id, value); };
        view.onFxParameter = [this] (const std::string& id, float value)
        {
            const int f = quor::ui::effectRowIndex (rig.rack.track (track()));
            if (f >= 0)
                rig.host.setParameterValue (track(), fx (f), id, value);
        };
        view.onAddSource = [this] { heard.add ("add source"); };
        view.onAddFx = [this] { heard.add ("add fx"); };
        view.onToggleBypass = [this]
        {
            auto& t = rig.rack.track (track());
            t.fx[(size_t) t.selection.fxIndex].bypassed ^= true;
            refresh();
        };
        view.onToggleMute = [this] { heard.add ("mute"); };
        view.onToggleSolo = [this] { heard.add ("solo"); };
        view.onToggleMidiLock = [this]
        {
            midiLockTrack = midiLockTrack == track() ? -1 : track();
            refresh();
        };
    }

    int track() const { return rig.rack.selectedTrack(); }

    void select (quor::core::SlotSelection selection)
    {
        rig.rack.track (track()).selection = selection;
        refresh();
    }

    void refresh()
    {
        const int s = track();
        const auto& t = rig.rack.track (s);
        const auto* slot = t.selectedSlotPtr();
        const int f = quor::ui::effectRowIndex (t);
        const auto fxName = f >= 0 && f < (int) t.fx.size() ? t.fx[(size_t) f].name : std::string();
        view.setState (rig.rack, { .selectedTrack = s,
                                   .midiLockTrack = midiLockTrack,
                                   .setName = setName,
                                   .header = slot != nullptr ? juce::String (slot->name)
                                                             : juce::String ("Track"),
                                   .fxSelected = t.selection.kind != quor::core::SlotKind::Voice,
                                   .slotHasPlugin = rig.host.hasPlugin (s, t.selection),
                                   .hasSource = t.voice.has_value(),
                                   .voiceRow = t.voice ? knobRow (s, kVoice) : PerformViewRow{},
                                   .hasFxRow = f >= 0,
                                   .fxRow = f >= 0 ? knobRow (s, fx (f)) : PerformViewRow{},
                                   .fxName = fxName,
                                   .voiceNote = knobNote (s, kVoice),
                                   .fxNote = f >= 0 ? knobNote (s, fx (f)) : juce::String(),
                                   .sourcesNotFound = sourcesNotFound() });
        pushLiveValues();
    }

    // As the main component: a slot that no loaded plug-in plays shows a note, not knobs.
    std::vector<quor::core::ParameterDescriptor> knobRow (int s, quor::core::SlotSelection slot)
    {
        if (!rig.host.hasPlugin (s, slot))
            return {};
        return rig.host.macroRow (s, slot);
    }

    std::uint32_t sourcesNotFound() const
    {
        std::uint32_t tracks = 0;
        for (int t = 0; t < quor::core::Rack::kTrackCount; ++t)
            if (const auto& v = rig.rack.track (t).voice;
                v && quor::ui::pluginNotFound (*v, rig.host.hasPlugin (t, kVoice)))
                tracks |= 1u << t;
        return tracks;
    }

    juce::String knobNote (int s, quor::core::SlotSelection slot) const
    {
        if (rig.host.hasPlugin (s, slot))
            return {};
        return quor::ui::noKnobsNote (rig.rack.track (s).slotAt (slot));
    }

    // The owner's 15 Hz poll: the plug-ins' current values onto the knobs.
    void pushLiveValues()
    {
        const int s = track();
        const auto& t = rig.rack.track (s);
        view.getVoicePage().setValues (rig.host.currentRowValues (s, kVoice));
        const int f = quor::ui::effectRowIndex (t);
        if (f >= 0)
            view.getFxPage().setValues (rig.host.currentRowValues (s, fx (f)));
    }

    using PerformViewRow = std::vector<quor::core::ParameterDescriptor>;
};

} // namespace performowner
