#include "hosting/ControllerRouter.h"

namespace quor::app
{
namespace
{
// The message fields a binding is matched on, and the value the action carries.
struct ClassifiedMessage
{
    std::int32_t messageType = -1;
    std::int32_t channel = 0;
    std::int32_t number = 0;
    std::int32_t value = 0;
    bool isNoteOff = false;
};

bool classify (const juce::MidiMessage& m, ClassifiedMessage& out) noexcept
{
    if (m.isController())
    {
        out = { controller::message_type::kController, m.getChannel(), m.getControllerNumber(),
                m.getControllerValue(), false };
        return true;
    }

    if (m.isNoteOnOrOff())
    {
        // JUCE reports a note-on with velocity 0 as a note-off as well.
        out = { controller::message_type::kNote, m.getChannel(), m.getNoteNumber(),
                (std::int32_t) m.getVelocity(), m.isNoteOff (true) };
        return true;
    }

    return false;
}
} // namespace

template <int Capacity>
bool ControllerRouter::Ring<Capacity>::push (const Action& action) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 == 0)
        return false;

    slots[(size_t) scope.startIndex1] = action;
    return true;
}

template <int Capacity>
bool ControllerRouter::Ring<Capacity>::pop (Action& action) noexcept
{
    const auto scope = fifo.read (1);
    if (scope.blockSize1 == 0)
        return false;

    action = slots[(size_t) scope.startIndex1];
    return true;
}

template <int Capacity>
void ControllerRouter::Ring<Capacity>::discardReady() noexcept
{
    fifo.finishedRead (fifo.getNumReady());
}

std::shared_ptr<ControllerRouter>
    ControllerRouter::create (int deviceIndex, const controller::ControllerProfile* profile)
{
    return std::make_shared<ControllerRouter> (PrivateTag{}, deviceIndex, profile);
}

ControllerRouter::ControllerRouter (PrivateTag, int index,
                                    const controller::ControllerProfile* deviceProfile)
    : profile (deviceProfile)
    , deviceIndex (index)
{
}

ControllerRouter::~ControllerRouter() = default;

void ControllerRouter::setHandler (Handler newHandler)
{
    handler = std::move (newHandler);
}

void ControllerRouter::setFallThrough (quor::host::MidiCollector* collector) noexcept
{
    fallThrough.store (collector);
}

quor::host::MidiCollector* ControllerRouter::getFallThrough() const noexcept
{
    return fallThrough.load();
}

void ControllerRouter::handleIncomingMidiMessage (juce::MidiInput*,
                                                  const juce::MidiMessage& message)
{
    auto* const collector = fallThrough.load();

    ClassifiedMessage m;
    if (profile != nullptr && classify (message, m))
    {
        for (std::size_t i = 0; i < profile->bindings.size(); ++i)
        {
            const auto& b = profile->bindings[i];
            if (b.messageType == m.messageType && b.channel == m.channel && b.number == m.number)
            {
                consume_ (b, (int) i, m.value, m.isNoteOff);
                return;
            }
        }
    }

    if (collector != nullptr)
        collector->addMessageToQueue (message);
}

void ControllerRouter::consume_ (const controller::ControlBinding& binding, int bindingIndex,
                                 int value, bool isNoteOff) noexcept
{
    // A matched message never reaches the collector, whether or not it makes an action:
    // releasing a pad must not play a note-off on the keyboard track.
    if (isNoteOff)
        return;

    const bool continuous = controller::action_type::isContinuous (binding.action);
    if (!continuous && value == 0 && !binding.fireOnZero)
        return;

    enqueue ({ deviceIndex, bindingIndex, binding.action, binding.extra,
               (std::int32_t) binding.valueMode, binding.target, value },
             !continuous);
    scheduleFlush();
}

void ControllerRouter::enqueue (const Action& action, bool discrete) noexcept
{
    if (discrete)
        discreteQueue.push (action);
    else
        continuousQueue.push (action);
}

void ControllerRouter::scheduleFlush()
{
    if (flushPending.exchange (true))
        return; // the pending call will see the new action

    const bool posted = juce::MessageManager::callAsync (
        [weak = weak_from_this()]
        {
            if (const auto router = weak.lock())
                router->flush();
        });

    // Without a message loop nothing would ever clear the flag; let the next action try again.
    if (!posted)
        flushPending.store (false);
}

void ControllerRouter::flush()
{
    // Cleared first, so that actions arriving during the flush post a new call.
    flushPending.store (false);

    // A copy, because the handler may replace itself while it runs.
    const auto deliver = handler;

    if (!deliver)
    {
        discreteQueue.discardReady();
        continuousQueue.discardReady();
        return;
    }

    Action action;
    while (discreteQueue.pop (action))
        deliver (action);
    while (continuousQueue.pop (action))
        deliver (action);
}

} // namespace quor::app
