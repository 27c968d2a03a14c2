// The wording of failed loads and saves: each cause with the advice its road calls for, sizes in
// the unit the limits are told in, and names from disk made safe and cut to fit a window.

#include "kavra/rack/host/FailureText.h"

#include <gtest/gtest.h>

namespace
{
using kavra::rack::host::failedLoadText;
using kavra::rack::host::LoadCause;
using kavra::rack::host::LoadFailure;
using kavra::rack::host::LoadRoad;

LoadFailure failure (LoadCause cause, bool changedOnDisk = false)
{
    LoadFailure why;
    why.cause = cause;
    why.uniqueId = "abc";
    why.changedOnDisk = changedOnDisk;
    return why;
}

// The advice follows the road and the cause: a card whose file is gone or no longer matches
// asks for a refresh; a file chosen for a card that lacks its plug-in asks for another file; a
// file that changed since it was loaded asks for a restart on every road, and nothing else does.
TEST (FailureText, TheAdviceFitsTheCause)
{
    const juce::File bundle ("/plugins/Synth.vst3");
    const struct
    {
        const char* name;
        juce::File file;
        LoadFailure why;
        LoadRoad road;
        const char* text;
    } cases[] = {
        { "a card's plug-in that is nowhere",
          {},
          failure (LoadCause::notFound),
          LoadRoad::card,
          "Couldn't load Synth: its plug-in was not found. Refresh Library, or hold Alt as you "
          "load it to locate the plug-in." },
        { "a card whose bundle lacks its id", bundle, failure (LoadCause::noSuchPlugin),
          LoadRoad::card,
          "Couldn't load Synth: Synth.vst3 holds no plug-in with the id abc. The library no "
          "longer matches the installed plug-in: Refresh Library." },
        { "a located file that lacks the card's id", bundle, failure (LoadCause::noSuchPlugin),
          LoadRoad::locatedCard,
          "Couldn't load Synth: Synth.vst3 holds no plug-in with the id abc. Choose the file "
          "that holds Synth." },
        { "a bundle replaced since it was loaded", bundle, failure (LoadCause::noSuchPlugin, true),
          LoadRoad::card,
          "Couldn't load Synth: Synth.vst3 holds no plug-in with the id abc. Synth.vst3 changed "
          "on disk since Kavra loaded it, and the old code stays in use: restart Kavra to load "
          "the new one." },
        { "a file picked for itself", bundle, failure (LoadCause::notAVst3), LoadRoad::file,
          "Couldn't load Synth: Synth.vst3 is not a VST3 plug-in." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (failedLoadText ("Synth", c.file, c.why, c.road), c.text);
    }
}

// A bundle whose code the system refuses is named as the musician knows it: by the file's name
// when the load has no other ("it", whose code is "its"), else by its name and its file's.
TEST (FailureText, BrokenCodeIsItsCode)
{
    auto why = failure (LoadCause::brokenCode);
    why.reason = "file too short";
    const juce::File garbage ("/plugins/Garbage.vst3");
    const struct
    {
        const char* name;
        juce::String what;
        juce::File file;
        const char* text;
    } cases[] = {
        { "known by its file", "", garbage,
          "Couldn't load Garbage.vst3: its code could not be loaded (file too short)." },
        { "known by a name", "Garbage", garbage,
          "Couldn't load Garbage: Garbage.vst3's code could not be loaded (file too short)." },
        { "no file",
          "Garbage",
          {},
          "Couldn't load Garbage: its plug-in's code could not be loaded (file too short)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (failedLoadText (c.what, c.file, why, LoadRoad::file), c.text);
    }
}

TEST (FailureText, SizesAreToldInMegabytesAndNamesAreCut)
{
    using kavra::rack::host::megabytes;
    EXPECT_EQ (megabytes (std::uint64_t{ 256 } * 1024 * 1024), "256 MB");
    EXPECT_EQ (megabytes (363506552), "346.7 MB");
    EXPECT_EQ (megabytes (4 * 1024 * 1024 + 1), "4.1 MB") << "never reads as the limit";

    const auto shown = kavra::rack::host::shownName (juce::String::repeatedString ("a", 300));
    EXPECT_EQ (shown.length(), (int) kavra::rack::host::kShownCharacters);
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    EXPECT_EQ (kavra::rack::host::shownName ("Odd\x1b[2J\x07\nName"), "Odd\\x1b[2J\\x07\\nName");
}

// A name cut to fit a window is cut before an escape, never through it: "\x1…" would show a
// character the name does not hold. The cut text, ellipsis included, is never longer than the
// limit, and a name that fits is not cut.
TEST (FailureText, ANameIsCutBeforeAnEscapeNeverThroughIt)
{
    const auto limit = (int) kavra::rack::host::kShownCharacters;
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const auto a = [] (int n) { return juce::String::repeatedString ("a", n); };
    const struct
    {
        const char* name;
        juce::String text;
        juce::String shown;
    } cases[] = {
        { "fits exactly", a (limit), a (limit) },
        { "escape ends exactly at the limit", a (limit - 4) + "\x1b", a (limit - 4) + "\\x1b" },
        { "plain cut", a (limit + 1), a (limit - 1) + ellipsis },
        { "an escape across the cut", a (limit - 3) + "\x1b" + "tail", a (limit - 3) + ellipsis },
        { "an escape right before the cut", a (limit - 5) + "\x1b" + "tail",
          a (limit - 5) + "\\x1b" + ellipsis },
        { "a line break across the cut", a (limit - 2) + "\n" + "tail", a (limit - 2) + ellipsis },
        { "a line break that fits before the cut", a (limit - 3) + "\n" + "tail",
          a (limit - 3) + "\\n" + ellipsis },
        { "a C1 control across the cut",
          a (limit - 2) + juce::String::fromUTF8 ("\xc2\x85") + "tail", a (limit - 2) + ellipsis },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shown = kavra::rack::host::shownName (c.text);
        EXPECT_EQ (shown, c.shown);
        EXPECT_LE (shown.length(), limit);
        EXPECT_FALSE (shown.contains ("\\x1" + ellipsis) || shown.endsWith ("\\" + ellipsis));
    }
}

// A reload that stopped at a plug-in that threw names the slot and what it threw, counts the
// slots after it that were not loaded, and says that their files stay and Save asks where.
TEST (FailureText, AStoppedReloadSaysWhereAndWhatFollows)
{
    const struct
    {
        std::size_t notLoaded;
        const char* text;
    } cases[] = {
        { 0, "Track 3, effect 2: its plug-in failed as it was loaded (refused), and loading "
             "stopped there. Its state file stays in the set as it is, and Save asks where to "
             "save the set." },
        { 1, "Track 3, effect 2: its plug-in failed as it was loaded (refused), and loading "
             "stopped there: the slot after it was not loaded. Its state file and that slot's stay "
             "in the set as they are, and Save asks where to save the set." },
        { 4, "Track 3, effect 2: its plug-in failed as it was loaded (refused), and loading "
             "stopped there: the 4 slots after it were not loaded. Its state file and theirs stay "
             "in the set as they are, and Save asks where to save the set." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notLoaded);
        plugin_state_io::ReloadReport report;
        report.stopped = plugin_state_io::StoppedReload{ 2,
                                                         { quor::core::SlotKind::Fx, 1 },
                                                         "refused",
                                                         c.notLoaded };
        EXPECT_EQ (kavra::rack::host::setLoadNotes ({}, report), c.text);
    }
}

} // namespace
