#pragma once

#include "quor/core/IParameterSink.h"
#include "quor/core/Rack.h"
#include "quor/core/Snapshots.h"

#include <cstdint>
#include <functional>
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

// The one object through which the interface, the hardware controllers and the sequencer
// workspaces change the rack by command. It keeps the model's remembered parameter values and
// the playing plug-ins (through the sink) in step, and owns snapshots A and B.
// Structural edits (adding, moving, removing slots, loading plug-ins or a set) bypass it.
// Message thread only. Commands naming a track outside 0..15 throw std::out_of_range from the
// rack before anything has changed.
class RackController
{
public:
    using CaptureSource = std::function<std::vector<SnapshotEntry>()>;

    // The sink may be null: the controller then changes the model only.
    RackController (Rack& rack, IParameterSink* sink);

    void apply (const RackCommand& command);

    // What a capture records; when empty, the model's own remembered values are captured.
    void setCaptureSource (CaptureSource source) { captureSource = std::move (source); }

    Rack& rack;
    IParameterSink* sink = nullptr;
    SnapshotPair snapshots;
    CaptureSource captureSource;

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

    void writeParameter_ (int track, const SlotSelection& slot, const std::string& paramId,
                          float value);
    std::vector<SnapshotEntry> captureFromModel_() const;
};

} // namespace quor::core
