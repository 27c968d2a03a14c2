#pragma once

#include "quor/core/IParameterSink.h"
#include "quor/core/Rack.h"
#include "quor/core/Snapshots.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quor::core
{

// The twelve rack commands. Commands 1..4 act on the selected track; the others name theirs.
struct SelectTrack
{
    std::int32_t track = 0;
};
struct SelectVoiceSlot
{
};
struct CycleFxSlot
{
};
struct SelectFxSlot
{
    std::int32_t index = 0;
};
struct SelectPage
{
    std::int32_t page = 0;
};
struct SetParameter
{
    std::int32_t track = 0;
    SlotSelection slot{};
    std::string paramId;
    float value = 0.0f;
};
struct SetBypass
{
    std::int32_t track = 0;
    SlotSelection slot{};
    bool bypassed = false;
};
struct ToggleMuteTrack
{
    std::int32_t track = 0;
};
struct ToggleSoloTrack
{
    std::int32_t track = 0;
};
struct RequestMetadata
{
};
struct CaptureSnapshot
{
    SnapshotSlot slot = SnapshotSlot::A;
};
struct SetMorph
{
    float value = 0.0f;
};

using RackCommand = std::variant<SelectTrack, SelectVoiceSlot, CycleFxSlot, SelectFxSlot,
                                 SelectPage, SetParameter, SetBypass, ToggleMuteTrack,
                                 ToggleSoloTrack, RequestMetadata, CaptureSnapshot, SetMorph>;

// The slot edits: what a track's slots hold and in which order. Each names its track and
// changes the model only; the caller mirrors the change in the plug-in host (instances,
// graph). An edit whose index lies outside the chain changes nothing. Snapshot entries follow
// the plug-ins that moves and removals carry between places (SnapshotPair::followFxMove...),
// and a place that another plug-in takes loses the entries of the one it held
// (SnapshotPair::forgetSlot).

// Voice: `content` becomes the voice, which is selected (page 0). Fx: `content` replaces the
// effect at slot.fxIndex; the selection stays. The slot's snapshot entries stay only when
// `content` names the plug-in the slot held (RackController::setSamePluginCheck): the same
// plug-in loaded again, or the slot's other fields changed.
struct PutSlot
{
    std::int32_t track = 0;
    SlotSelection slot{};
    Slot content;
};
// `content` goes to the end of the chain and is selected (page 0); nothing happens when the
// chain is full (Track::kMaxEffects). A new place held no plug-in: snapshot entries that name
// it (a set can hold such) go.
struct AppendFxSlot
{
    std::int32_t track = 0;
    Slot content;
};
// The effect at `from` ends up at `to` and is selected (page 0).
struct MoveFxSlot
{
    std::int32_t track = 0;
    std::int32_t from = 0;
    std::int32_t to = 0;
};
// The effect goes; its successor, else the chain's last effect, else the voice is selected
// (page 0).
struct RemoveFxSlot
{
    std::int32_t track = 0;
    std::int32_t index = 0;
};
// The voice goes and the voice position is selected (page 0); nothing without a voice.
struct RemoveVoice
{
    std::int32_t track = 0;
};
// Values the playing plug-in already holds (its editor or a preset changed them) become the
// slot's remembered values; the sink is not told again.
struct StoreSlotValues
{
    std::int32_t track = 0;
    SlotSelection slot{};
    std::map<std::string, float> values;
};
struct NameSlotPreset
{
    std::int32_t track = 0;
    SlotSelection slot{};
    std::string presetName;
};

using SlotEdit = std::variant<PutSlot, AppendFxSlot, MoveFxSlot, RemoveFxSlot, RemoveVoice,
                              StoreSlotValues, NameSlotPreset>;

// The one object through which the interface, the hardware controllers and the sequencer
// workspaces change the rack by command or slot edit. It keeps the model's remembered parameter
// values and the playing plug-ins (through the sink) in step, and owns snapshots A and B.
// A parameter value (SetParameter, a morph step) for a slot the sink does not play changes
// nothing: such a slot keeps the values the set holds for it (IParameterSink::playsSlot).
// Only loading a whole set replaces the rack without it.
// Message thread only. Commands and edits naming a track outside 0..15 throw std::out_of_range
// from the rack before anything has changed.
class RackController
{
public:
    using CaptureSource = std::function<SnapshotCapture()>;
    // Whether `put` names the same plug-in as `held`, the slot it replaces.
    using SamePluginCheck = std::function<bool (const Slot& held, const Slot& put)>;

    // The sink may be null: the controller then changes the model only.
    RackController (Rack& rack, IParameterSink* sink);

    void apply (const RackCommand& command);
    void apply (const SlotEdit& edit);

    // What a capture records; when empty, the model's own remembered values are captured (a
    // slot that names a plug-in the sink does not play counts as unread). Either way the side
    // keeps its entries for the slots the capture could not read (mergeCapture).
    void setCaptureSource (CaptureSource source) { captureSource = std::move (source); }

    // How a PutSlot tells the plug-in loaded again from another one: the application installs
    // the one same-plug-in answer (kavra::rack::host::isSamePlugin). Without a check nothing is
    // known to be the same plug-in, so every put drops the slot's snapshot entries.
    void setSamePluginCheck (SamePluginCheck check) { samePlugin = std::move (check); }

    Rack& rack;
    IParameterSink* sink = nullptr;
    SnapshotPair snapshots;
    CaptureSource captureSource;
    SamePluginCheck samePlugin;

private:
    void apply_ (const SelectTrack&);
    void apply_ (const SelectVoiceSlot&);
    void apply_ (const CycleFxSlot&);
    void apply_ (const SelectFxSlot&);
    void apply_ (const SelectPage&);
    void apply_ (const SetParameter&);
    void apply_ (const SetBypass&);
    void apply_ (const ToggleMuteTrack&);
    void apply_ (const ToggleSoloTrack&);
    void apply_ (const RequestMetadata&) {}
    void apply_ (const CaptureSnapshot&);
    void apply_ (const SetMorph&);

    void edit_ (const PutSlot&);
    void edit_ (const AppendFxSlot&);
    void edit_ (const MoveFxSlot&);
    void edit_ (const RemoveFxSlot&);
    void edit_ (const RemoveVoice&);
    void edit_ (const StoreSlotValues&);
    void edit_ (const NameSlotPreset&);

    // Drops the place's snapshot entries unless `put` is the plug-in `held` (null: the place
    // held none).
    void forgetUnlessSamePlugin_ (int track, SlotSelection selection, const Slot* held,
                                  const Slot& put);
    void writeParameter_ (int track, const SlotSelection& slot, const std::string& paramId,
                          float value);
    SnapshotCapture captureFromModel_() const;
    void captureSlotFromModel_ (SnapshotCapture& capture, int track, SlotSelection selection,
                                const Slot& slot) const;
};

} // namespace quor::core
