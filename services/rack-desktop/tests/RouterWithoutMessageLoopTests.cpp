#include "hosting/ControllerProfiles.h"
#include "hosting/ControllerRouter.h"

#include <gtest/gtest.h>

// Runs without a JUCE message manager (plain gtest main), as during start-up or shutdown:
// the asynchronous flush cannot be posted, and the router must not stay stuck waiting for it.

using quor::app::ControllerRouter;

TEST (RouterWithoutMessageLoop, AFailedPostLeavesTheRouterReadyToPostAgain)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);

    auto router = ControllerRouter::create (1, &quor::app::miniLab3Profile());
    std::vector<ControllerRouter::Action> delivered;
    router->setHandler ([&] (const ControllerRouter::Action& a) { delivered.push_back (a); });

    router->handleIncomingMidiMessage (nullptr,
                                       juce::MidiMessage::noteOn (10, 36, (juce::uint8) 90));
    EXPECT_FALSE (router->isFlushPending()) << "no call was posted, so none may be waited for";

    router->handleIncomingMidiMessage (nullptr,
                                       juce::MidiMessage::noteOn (10, 37, (juce::uint8) 91));
    router->flush();
    ASSERT_EQ (delivered.size(), 2u) << "the queued actions are kept for a later flush";
    EXPECT_EQ (delivered[0].bindingIndex, 0);
    EXPECT_EQ (delivered[1].bindingIndex, 1);
}
