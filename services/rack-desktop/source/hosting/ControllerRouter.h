#pragma once

#include "quor/controller/ControllerProfile.h"
#include "quor/host/MidiCollector.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

namespace quor::app
{

/*  Turns one MIDI input's messages into controller actions for the interface.

    Every MIDI input in the keyboard role gets its own router, registered as the input's
    callback. A message that matches a binding of the device's factory profile is consumed and
    may become an action; every other message falls through to the keyboard collector, which
    plays the keyboard target track.

    Actions cannot be handled on the MIDI thread, so the router writes them into two lock-free
    single-producer single-consumer rings over fixed arrays and asks the message thread, with
    at most one asynchronous call outstanding, to hand them to the handler. Nothing is
    allocated per message; only posting that call allocates JUCE's message object. Discrete actions
   (track selection, navigation, mute, solo, lock, panic) are delivered before the parameter
   movements that arrived in the same interval; nothing is coalesced. A full ring drops new actions
   without notice and never blocks the MIDI thread.

    Threads:
    - MIDI input thread: handleIncomingMidiMessage() and enqueue() (the single producer).
    - Message thread: flush() (the single consumer), setHandler(); the handler runs there.
    - Any thread: setFallThrough(), scheduleFlush().

    Lifetime: always owned by shared pointers (create()); a pending asynchronous flush holds a
    weak reference and is skipped when the router is gone. Detach it from its MIDI input before
    the last reference is released.

    Typical use by the audio engine, on the message thread:
        auto router = ControllerRouter::create (deviceIndex, matchFactoryProfile (info.name));
        router->setFallThrough (&keyboardCollector); // reset to the device's sample rate
        router->setHandler (onControllerAction);
        deviceManager.addMidiInputDeviceCallback (info.identifier, router.get());
        ...
        // After this returns, the MIDI thread no longer calls the router.
        deviceManager.removeMidiInputDeviceCallback (info.identifier, router.get());
        router.reset();
*/
class ControllerRouter final
    : public juce::MidiInputCallback
    , public std::enable_shared_from_this<ControllerRouter>
{
public:
    // One hardware-controller event, copied by value through the rings into the handler.
    struct Action
    {
        std::int32_t deviceIndex = -1;  // the router's device index
        std::int32_t bindingIndex = -1; // position of the matched binding in the profile
        std::int32_t actionType = 0;    // the binding's action
        std::int32_t extra = 2;         // the binding's extra
        std::int32_t valueMode = 0;     // the binding's value mode
        std::int32_t target = 0;        // the binding's target
        std::int32_t value = 0;         // controller value or note velocity, 0..127

        bool operator== (const Action&) const = default;
    };
    static_assert (std::is_trivially_copyable_v<Action>);

    using Handler = std::function<void (const Action&)>;

    // JUCE's AbstractFifo keeps one position free: the rings hold at most 127 and 511 actions.
    static constexpr int kDiscreteCapacity = 128;
    static constexpr int kContinuousCapacity = 512;

    // profile may be null (the device is no known controller: everything falls through); it
    // must outlive the router (the factory profiles live for the whole program).
    static std::shared_ptr<ControllerRouter> create (int deviceIndex,
                                                     const controller::ControllerProfile* profile);

    ~ControllerRouter() override;

    // Message thread. Replaces the interface's action handler; an empty handler discards what
    // the next flush finds.
    void setHandler (Handler newHandler);

    // Any thread. Where unmatched messages go (the engine's keyboard collector, reset to the
    // device's sample rate); null drops them. The collector must outlive its use here.
    void setFallThrough (quor::host::MidiCollector* collector) noexcept;
    quor::host::MidiCollector* getFallThrough() const noexcept;

    int getDeviceIndex() const noexcept { return deviceIndex; }
    const controller::ControllerProfile* getProfile() const noexcept { return profile; }

    // MIDI input thread (juce::MidiInputCallback).
    void handleIncomingMidiMessage (juce::MidiInput* source,
                                    const juce::MidiMessage& message) override;

    // MIDI input thread (the single producer). Writes the action into the discrete or the
    // continuous ring; drops it when that ring is full.
    void enqueue (const Action& action, bool discrete) noexcept;

    // Any thread. Posts an asynchronous flush to the message thread unless one is pending.
    void scheduleFlush();

    // Message thread only. Hands every queued action to the handler: the discrete ring first,
    // then the continuous ring, each in arrival order.
    void flush();

    // True from the moment a flush is posted until it starts running.
    bool isFlushPending() const noexcept { return flushPending.load(); }

private:
    struct PrivateTag
    {
        explicit PrivateTag() = default;
    };

public:
    ControllerRouter (PrivateTag, int deviceIndex, const controller::ControllerProfile* profile);

private:
    template <int Capacity>
    struct Ring
    {
        juce::AbstractFifo fifo{ Capacity };
        std::array<Action, Capacity> slots{};

        bool push (const Action& action) noexcept;
        bool pop (Action& action) noexcept;
        void discardReady() noexcept;
    };

    const controller::ControlBinding* findBinding_ (const juce::MidiMessage& message,
                                                    int& bindingIndex) const noexcept;
    void consume_ (const controller::ControlBinding& binding, int bindingIndex, int value,
                   bool isNoteOff) noexcept;

    Handler handler;
    const controller::ControllerProfile* const profile;
    const int deviceIndex;
    std::atomic<quor::host::MidiCollector*> fallThrough{ nullptr };
    Ring<kDiscreteCapacity> discreteQueue;
    Ring<kContinuousCapacity> continuousQueue;
    std::atomic<bool> flushPending{ false };

    JUCE_DECLARE_NON_COPYABLE (ControllerRouter)
};

} // namespace quor::app
