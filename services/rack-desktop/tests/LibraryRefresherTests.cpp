#include "TestSupport.h"
#include "hosting/LibraryRefresher.h"
#include "quor/import/testing/NksFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

namespace
{
using namespace testsupport;

struct Outcome
{
    std::vector<std::pair<double, juce::String>> progress;
    juce::String message;
    bool ok = false;
    bool finished = false;
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Processes whose command line names the folder: a tool left running would show up here.
int processesMentioning (const juce::String& text)
{
    int count = 0;
    for (const auto& dir : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        juce::MemoryBlock block;
        if (dir.getChildFile ("cmdline").loadFileAsData (block) && block.getSize() > 0)
            if (juce::String::fromUTF8 (static_cast<const char*> (block.getData()),
                                        static_cast<int> (block.getSize()))
                    .replaceCharacter (0, ' ')
                    .contains (text))
                ++count;
    }
    return count;
}

class RefresherTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        refresher = std::make_unique<LibraryRefresher>();
        refresher->libraryDir = home.getChildFile ("Library");
#ifdef KAVRA_QUOR_REFRESH_TOOL
        // The real tool unless a test runs a stand-in: a test binary does not sit in the
        // application's folder, where the application finds it.
        refresher->toolOverride = juce::File (KAVRA_QUOR_REFRESH_TOOL);
#endif
        refresher->onProgress = [o = outcome] (double fraction, const juce::String& text)
        { o->progress.emplace_back (fraction, text); };
        refresher->onFinished = [o = outcome] (const juce::String& message, bool ok)
        {
            o->message = message;
            o->ok = ok;
            o->finished = true;
        };
    }

    void TearDown() override
    {
        refresher.reset();
        pumpPendingMessages();
        TempHome::TearDown();
    }

    // A stand-in tool: a shell script.
    juce::File standIn (const juce::String& body)
    {
        const auto file = home.getChildFile ("tool.sh");
        EXPECT_TRUE (writeRaw (file, "#!/bin/sh\n" + body + "\n"));
        EXPECT_TRUE (file.setExecutePermission (true));
        return file;
    }

    // Starts the refresher on a stand-in that first writes its process id, then runs `body`,
    // which prints a progress line and keeps running. Waits for that line and gives the id of
    // the tool, still running; 0, with the failure recorded, when any of that did not happen.
    int startRunningTool (const juce::String& body)
    {
        const auto pidFile = home.getChildFile ("pid");
        pidFile.deleteFile();
        refresher->toolOverride =
            standIn ("echo $$ > '" + pidFile.getFullPathName() + "'\n" + body);
        refresher->startThread();
        if (!pumpMessagesUntil ([this] { return !outcome->progress.empty(); }))
        {
            ADD_FAILURE() << "no progress line from the tool";
            return 0;
        }
        const auto pid = pidFile.loadFileAsString().trim().getIntValue();
        if (pid <= 0 || ::kill (pid, 0) != 0)
        {
            ADD_FAILURE() << "the tool is not running (process id " << pid << ")";
            return 0;
        }
        return pid;
    }

    // Whether the process has ended and been reaped.
    static bool hasEnded (int pid)
    {
        return ::kill (pid, 0) == -1 && errno == ESRCH;
    }

    void runToTheEnd()
    {
        refresher->startThread();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; }, 120000));
        ASSERT_TRUE (refresher->stopThread (1000));
    }

    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    std::unique_ptr<LibraryRefresher> refresher;
};

struct StandInCase
{
    const char* name;
    const char* script;
    const char* message; // UTF-8
    bool ok;
};

const StandInCase kStandInCases[] = {
    { "result and exit 0", "printf '@RESULT Imported 3 presets \\302\\267 2 cards\\n'",
      "Imported 3 presets · 2 cards", true },
    { "the second result wins", "printf '@RESULT first\\n@RESULT second\\n'", "second", true },
    { "a result line after blanks is ignored", "printf '@RESULT real\\n  @RESULT indented\\n'",
      "real", true },
    { "a last line without a line feed", "printf 'summary\\n@RESULT  last  '", "last", true },
    { "a carriage return is trimmed", "printf '@RESULT crlf\\r\\n'", "crlf", true },
    { "a character split between two writes",
      "printf '@RESULT a \\342\\200'; sleep 0.2; printf '\\224 b\\n'", "a — b", true },
    { "exit 0 without a result line", "echo working",
      "Refresh failed — see the terminal for details.", false },
    { "a result and a non-zero exit", "printf '@RESULT Could not create the library\\n'; exit 1",
      "Could not create the library", false },
    { "killed by a signal", "printf '@PROGRESS 10 Scanning\\n'; kill -KILL $$",
      "Refresh failed — see the terminal for details.", false },
    { "a background process keeps the output open",
      "printf '@RESULT finished\\n'; (exec sleep 2 ) & exit 0", "finished", true },
    { "a result, then killed by a signal", "printf '@RESULT almost\\n'; kill -TERM $$", "almost",
      false },
};

TEST_F (RefresherTest, ReportsTheOutcomeOfEveryKindOfEnding)
{
    for (const auto& c : kStandInCases)
    {
        SCOPED_TRACE (c.name);
        *outcome = {};
        refresher->toolOverride = standIn (c.script);
        runToTheEnd();
        EXPECT_EQ (outcome->message, utf8 (c.message));
        EXPECT_EQ (outcome->ok, c.ok);
    }
}

TEST_F (RefresherTest, TurnsProgressLinesIntoFractionsAndTexts)
{
    refresher->toolOverride = standIn (
        "printf '@PROGRESS 52 Importing art\\n@PROGRESS 150 Over\\n@PROGRESS -5 Under\\n'\n"
        "printf '@PROGRESS 7\\n@PROGRESS   30 Scanning plugins: Synth \\302\\267 One\\n'\n"
        "printf ' @PROGRESS 40 ignored\\n@PROGRESS x Not a number\\n@RESULT done\\n'");
    runToTheEnd();

    const std::vector<std::pair<double, juce::String>> expected{
        { 0.52, "Importing art" },
        { 1.0, "Over" },
        { 0.0, "Under" },
        { 0.07, "" },
        { 0.30, utf8 ("Scanning plugins: Synth · One") },
        { 0.0, "Not a number" }
    };
    ASSERT_EQ (outcome->progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (outcome->progress[i].first, expected[i].first) << i;
        EXPECT_EQ (outcome->progress[i].second, expected[i].second) << i;
    }
    EXPECT_TRUE (outcome->ok);
}

TEST_F (RefresherTest, AMissingOrUnstartableToolIsReported)
{
    refresher->toolOverride = home.getChildFile ("no-such-tool");
    runToTheEnd();
    EXPECT_EQ (outcome->message, "Could not find the library refresh tool next to the app.");
    EXPECT_FALSE (outcome->ok);

    *outcome = {};
    const auto notExecutable = home.getChildFile ("plain.txt");
    ASSERT_TRUE (writeRaw (notExecutable, "not a program"));
    refresher->toolOverride = notExecutable;
    runToTheEnd();
    EXPECT_EQ (outcome->message, "Failed to launch the library refresh tool.");
    EXPECT_FALSE (outcome->ok);
}

TEST_F (RefresherTest, ProgressArrivesWhileTheToolRunsAndCancelEndsItPromptly)
{
    const auto pid = startRunningTool ("printf '@PROGRESS 10 Working\\n'\nexec sleep 60");
    ASSERT_GT (pid, 0) << "the tool runs until it is cancelled";
    EXPECT_FALSE (outcome->finished);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (refresher->stopThread (5000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);

    EXPECT_TRUE (hasEnded (pid)) << "the tool is killed and reaped";
    ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; }));
    EXPECT_EQ (outcome->message, "Refresh cancelled.");
    EXPECT_FALSE (outcome->ok);
}

// Cancel returns at once, even for a tool that ignores the request to stop: the refresher's
// thread waits out the grace and kills it, then reports the cancel. No tool process is left.
TEST_F (RefresherTest, CancelReturnsAtOnceAndTheToolEndsInTheBackground)
{
    const auto pid = startRunningTool ("trap '' TERM\nprintf '@PROGRESS 1 Working\\n'\n"
                                       "while :; do sleep 0.05; done");
    ASSERT_GT (pid, 0) << "the tool runs until it is cancelled";

    const auto started = juce::Time::getMillisecondCounterHiRes();
    refresher->cancel();
    const auto cancelMs = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_LT (cancelMs, 100.0);
    EXPECT_FALSE (hasEnded (pid)) << "the tool has its grace to stop";

    ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; },
                                    LibraryRefresher::kStopGraceMs + 5000));
    const auto finishedMs = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_GE (finishedMs, LibraryRefresher::kStopGraceMs - 50.0);
    EXPECT_EQ (outcome->message, "Refresh cancelled.");
    EXPECT_FALSE (outcome->ok);
    EXPECT_TRUE (hasEnded (pid)) << "the tool was killed after its grace and reaped";
    ASSERT_TRUE (refresher->stopThread (1000));
}

// What the tool says besides progress and its result reaches the log, so that "see the
// terminal for details" finds the details there.
TEST_F (RefresherTest, TheToolsOtherLinesReachTheLog)
{
    const LogCapture log;
    refresher->toolOverride =
        standIn ("printf '@PROGRESS 5 Scanning\\n'\necho 'Presets: 3'\n"
                 "echo 'error: the registry does not parse' >&2\nprintf '\\n'\nexit 2");
    runToTheEnd();

    EXPECT_EQ (outcome->message, utf8 ("Refresh failed — see the terminal for details."));
    EXPECT_EQ (log.lines(),
               juce::StringArray ({ "quor-refresh: Presets: 3",
                                    "quor-refresh: error: the registry does not parse" }));
}

// A tool that prints file names raw (an older quor-refresh, or a plug-in's own output during
// the scan): what reaches the Setup page and the log shows the names' control characters,
// direction overrides and bytes that are not UTF-8 as escapes, one line each.
TEST_F (RefresherTest, RawBytesFromTheToolReachThePageAndTheLogEscaped)
{
    const LogCapture log;
    refresher->toolOverride = standIn (
        "printf '@PROGRESS 60 Scanning plugins: Bell\\033[31m\\007 \\342\\200\\256evil\\377\\n'\n"
        "printf 'scan failed for Bell\\033]0;owned\\007 \\342\\201\\247x\\n' >&2\n"
        "printf '@RESULT 1 scan-failed (Bell\\033[2J\\302\\233\\342\\200\\252\\376)\\r\\n'");
    runToTheEnd();

    ASSERT_EQ (outcome->progress.size(), 1u);
    EXPECT_EQ (outcome->progress[0].second,
               "Scanning plugins: Bell\\x1b[31m\\x07 \\u202eevil\\xff");
    EXPECT_EQ (outcome->message, "1 scan-failed (Bell\\x1b[2J\\u009b\\u202a\\xfe)");
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (log.lines(),
               juce::StringArray ({ "quor-refresh: scan failed for Bell\\x1b]0;owned\\x07 "
                                    "\\u2067x" }));
}

TEST_F (RefresherTest, DestroyingTheRefresherEndsARunningTool)
{
    // The tool runs until it is ended (sleep takes no second argument, so none is given).
    const auto pid = startRunningTool ("printf '@PROGRESS 1 Working\\n'\nexec sleep 60");
    ASSERT_GT (pid, 0) << "the tool runs until the refresher is destroyed";
    refresher.reset();
    EXPECT_TRUE (hasEnded (pid)) << "the tool has ended and was reaped";
    EXPECT_EQ (processesMentioning (home.getFullPathName()), 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; }));
    EXPECT_EQ (outcome->message, "Refresh cancelled.");
}

// Cancel first asks the tool to stop, so that it can tidy up; one that does not stop within
// the grace is killed. Either way no tool process is left.
TEST_F (RefresherTest, CancelAsksTheToolToStopAndKillsOnlyOneThatDoesNot)
{
    const auto stoppedFile = home.getChildFile ("stopped");
    const struct
    {
        const char* name;
        juce::String script;
        const char* stoppedText;
    } cases[] = {
        { "a tool that stops when asked",
          "trap 'kill $!; echo asked > \"" + stoppedFile.getFullPathName() +
              "\"; exit 0' TERM\nprintf '@PROGRESS 1 Working\\n'\nsleep 60 &\nwait",
          "asked" },
        { "a tool that ignores the request",
          "trap '' TERM\nprintf '@PROGRESS 1 Working\\n'\nexec sleep 60", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        *outcome = {};
        stoppedFile.deleteFile();
        const auto pid = startRunningTool (c.script);
        ASSERT_GT (pid, 0) << "the tool runs until it is cancelled";

        ASSERT_TRUE (refresher->stopThread (5000));
        EXPECT_EQ (stoppedFile.loadFileAsString().trim(), c.stoppedText);
        EXPECT_TRUE (hasEnded (pid)) << "the tool has ended and was reaped";
        ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; }));
        EXPECT_EQ (outcome->message, "Refresh cancelled.");
        EXPECT_FALSE (outcome->ok);
    }
}

#if defined(KAVRA_QUOR_REFRESH_TOOL) && defined(KAVRA_APP_FOLDER)
// The build puts the tool where the application looks for it: in the application's folder,
// with curated-art beside it. Anywhere else it is not found.
TEST_F (RefresherTest, TheToolIsFoundInTheApplicationsFolder)
{
    const juce::File appFolder (KAVRA_APP_FOLDER);
    EXPECT_EQ (LibraryRefresher::refreshExeIn (appFolder), juce::File (KAVRA_QUOR_REFRESH_TOOL));
    EXPECT_TRUE (appFolder.getChildFile ("curated-art").isDirectory());
    EXPECT_EQ (LibraryRefresher::refreshExeIn (home), juce::File());
}
#endif

TEST_F (RefresherTest, RunsTheRealToolAndReportsItsProgressAndResult)
{
    using namespace quor::import::testing;
    const auto nks =
        std::filesystem::path (home.getChildFile ("Documents/Native Instruments/Refresher")
                                   .getFullPathName()
                                   .toStdString());
    for (const auto* name : { "Warm Pad", "Cold Lead", "Bright Keys" })
    {
        NksPresetSpec spec;
        spec.name = name;
        const auto bytes = presetFile (spec);
        std::filesystem::create_directories (nks);
        juce::File (juce::String ((nks / (std::string (name) + ".nksf")).string()))
            .replaceWithData (bytes.data(), bytes.size());
    }
    juce::File (juce::String ((nks / "broken.nksf").string())).replaceWithText ("RIFF....NIKS");

    runToTheEnd();

    EXPECT_TRUE (outcome->ok) << outcome->message;
    EXPECT_EQ (outcome->message, utf8 ("Imported 3 presets · 3 cards · 1 plugins · 1 skipped"));
    ASSERT_GE (outcome->progress.size(), 5u);
    EXPECT_EQ (outcome->progress.front(),
               std::make_pair (0.0, juce::String ("Scanning for presets")));
    EXPECT_EQ (outcome->progress.back(), std::make_pair (1.0, juce::String ("Done")));
    EXPECT_TRUE (refresher->libraryDir.getChildFile ("index/browser-index.json").existsAsFile());
    EXPECT_EQ (processesMentioning (refresher->libraryDir.getFullPathName()), 0);

    *outcome = {};
    refresher->assetsOnly = true;
    runToTheEnd();
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->progress.front().second, "Refreshing assets");
}

#if defined(KAVRA_TEST_PLUGIN_KAVRATESTSLOW) && defined(KAVRA_TEST_PLUGIN_KAVRATESTSYNTH)
// Cancelling while the real tool loads a good plug-in does not make a later run count it as a
// crashed plug-in: the next run lists both plug-ins and reports no scan failure.
TEST_F (RefresherTest, CancelDuringTheScanOfAGoodPlugInBlacklistsNothing)
{
    const auto vst3 = home.getChildFile (".vst3");
    for (const auto* bundle : { KAVRA_TEST_PLUGIN_KAVRATESTSLOW, KAVRA_TEST_PLUGIN_KAVRATESTSYNTH })
        ASSERT_TRUE (juce::File (bundle).copyDirectoryTo (
            vst3.getChildFile (juce::File (bundle).getFileName())));

    const auto marker = refresher->libraryDir.getChildFile ("registry/.scan-pedal");
    const auto slowIsLoading = [&marker]
    {
        juce::StringArray lines;
        marker.readLines (lines);
        return lines.joinIntoString ("\n").contains ("KavraTestSlow");
    };
    refresher->startThread();
    ASSERT_TRUE (pumpMessagesUntil (slowIsLoading, 60000));
    ASSERT_TRUE (refresher->stopThread (5000));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return outcome->finished; }));
    EXPECT_EQ (outcome->message, "Refresh cancelled.");
    EXPECT_FALSE (marker.exists()) << "the stopped tool removed its marker";
    EXPECT_EQ (processesMentioning (refresher->libraryDir.getFullPathName()), 0);

    *outcome = {};
    runToTheEnd();
    EXPECT_TRUE (outcome->ok) << outcome->message;
    EXPECT_EQ (outcome->message, utf8 ("Imported 0 presets · 0 cards · 2 plugins"));
}
#endif

#ifdef KAVRA_TEST_PLUGIN_KAVRATESTSYNTH
// The real tool on bundles named to forge its protocol: the refresh succeeds with the tool's own
// result, every bundle is registered, and the page's progress and the log name them escaped.
TEST_F (RefresherTest, BundlesNamedToForgeTheProtocolCannotChangeTheResult)
{
    const LogCapture log;
    const auto vst3 =
        std::filesystem::path (home.getChildFile (".vst3").getFullPathName().toStdString());
    const auto code = std::filesystem::path ("Contents") / "x86_64-linux";
    const std::pair<std::string, juce::String> names[] = {
        { "Bell\x1b[31m\x07", "Bell\\x1b[31m\\x07" },
        { "Forged\n@RESULT Library ready: 999 presets",
          "Forged\\n@RESULT Library ready: 999 presets" },
        { "Turned \xe2\x80\xae"
          "3pm",
          "Turned \\u202e3pm" },
        { "Latin \xe9\xff", "Latin \\xe9\\xff" },
    };
    for (const auto& [file, shown] : names)
    {
        const auto bundle = vst3 / (file + ".vst3");
        std::filesystem::create_directories (vst3);
        std::filesystem::copy (KAVRA_TEST_PLUGIN_KAVRATESTSYNTH, bundle,
                               std::filesystem::copy_options::recursive);
        std::filesystem::rename (bundle / code / "KavraTestSynth.so",
                                 bundle / code / (file + ".so"));
    }

    // A bundle without a plug-in fails the scan, and is named in the result and the log.
    const auto broken = "Broken\x1b\x07\n@RESULT Library ready: 999 presets\xe2\x80\xae\xff";
    const juce::String brokenShown ("Broken\\x1b\\x07\\n@RESULT Library ready: 999 presets"
                                    "\\u202e\\xff");
    std::filesystem::create_directories (vst3 / (std::string (broken) + ".vst3") / "Contents");

    runToTheEnd();
    EXPECT_TRUE (outcome->ok) << outcome->message;
    EXPECT_EQ (outcome->message,
               utf8 ("Imported 0 presets · 0 cards · 1 plugins · 1 scan-failed (") + brokenShown +
                   ")");
    EXPECT_TRUE (log.text().contains ("scan failed for " + juce::String (vst3.string()) + "/" +
                                      brokenShown + ".vst3"))
        << log.text();
    for (const auto& [file, shown] : names)
    {
        const auto named = std::find_if (outcome->progress.begin(), outcome->progress.end(),
                                         [&shown = shown] (const auto& report) {
                                             return report.second.endsWith ("/" + shown + ".vst3");
                                         });
        EXPECT_NE (named, outcome->progress.end()) << shown;
    }
    for (const auto& line : log.lines())
        for (const auto c : line)
            EXPECT_FALSE (c < 0x20 || c == 0x7f || (c >= 0x202a && c <= 0x202e) ||
                          (c >= 0x2066 && c <= 0x2069))
                << line;
}
#endif

#if defined(KAVRA_TEST_PLUGIN_KAVRATESTHANG) && defined(KAVRA_TEST_PLUGIN_KAVRATESTSYNTH) &&       \
    defined(KAVRA_QUOR_REFRESH_TOOL)
// A plug-in whose load never returns: the refresh still ends, successfully, and its result
// names the plug-in that timed out. The real tool runs with a 5 s limit on each load.
TEST_F (RefresherTest, ARefreshWithAHangingPlugInEndsAndNamesIt)
{
    const auto vst3 = home.getChildFile (".vst3");
    for (const auto* bundle : { KAVRA_TEST_PLUGIN_KAVRATESTHANG, KAVRA_TEST_PLUGIN_KAVRATESTSYNTH })
        ASSERT_TRUE (juce::File (bundle).copyDirectoryTo (
            vst3.getChildFile (juce::File (bundle).getFileName())));
    const auto pidFile = home.getChildFile ("pid");
    refresher->toolOverride =
        standIn ("echo $$ > '" + pidFile.getFullPathName() +
                 "'\nexec '" KAVRA_QUOR_REFRESH_TOOL "' \"$@\" --load-time-limit=5");

    runToTheEnd();
    EXPECT_TRUE (outcome->ok) << outcome->message;
    EXPECT_EQ (outcome->message,
               utf8 ("Imported 0 presets · 0 cards · 1 plugins · 1 timed-out (KavraTestHang)"));
    const auto named = std::find_if (outcome->progress.begin(), outcome->progress.end(),
                                     [] (const auto& report)
                                     { return report.second.contains ("KavraTestHang.vst3"); });
    EXPECT_NE (named, outcome->progress.end()) << "no progress report named the plug-in";
    EXPECT_EQ (processesMentioning ("--load-worker " + pidFile.loadFileAsString().trim() + " "), 0)
        << "the tool's load worker outlived it";
}
#endif

#ifdef KAVRA_TEST_PLUGIN_KAVRATESTCRASH
TEST_F (RefresherTest, ARealToolThatCrashesMidRunIsReportedAsFailed)
{
    const auto vst3 = home.getChildFile (".vst3");
    ASSERT_TRUE (juce::File (KAVRA_TEST_PLUGIN_KAVRATESTCRASH)
                     .copyDirectoryTo (vst3.getChildFile ("KavraTestCrash.vst3")));
    runToTheEnd();
    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->message, utf8 ("Refresh failed — see the terminal for details."));
    EXPECT_FALSE (outcome->progress.empty());
    EXPECT_EQ (processesMentioning (refresher->libraryDir.getFullPathName()), 0);

    // The next run skips the plug-in that crashed and completes.
    *outcome = {};
    runToTheEnd();
    EXPECT_TRUE (outcome->ok) << outcome->message;
    EXPECT_TRUE (outcome->message.contains ("1 scan-failed")) << outcome->message;
}
#endif
} // namespace
