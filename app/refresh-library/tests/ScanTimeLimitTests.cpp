// The scan's time limit on a plug-in's load, with the real quor-refresh and real plug-ins: one
// whose load never returns, one that takes two seconds, and well-behaved ones. The tool runs
// with a 5 s limit; the default of 30 s would only make the tests slower.

#include "ToolRunner.h"
#include "quor/registry/PluginRegistry.h"
#include "quor/testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#if defined(KAVRA_TEST_PLUGIN_KAVRATESTHANG) && defined(KAVRA_TEST_PLUGIN_KAVRATESTSLUGGISH) &&    \
    defined(KAVRA_TEST_PLUGIN_KAVRATESTSYNTH) && defined(KAVRA_TEST_PLUGIN_KAVRATESTGAIN)
namespace
{
namespace fs = std::filesystem;
using namespace refreshtest;
using Clock = std::chrono::steady_clock;

constexpr int kLimitSeconds = 5;
const std::string kLimitOption = "--load-time-limit=" + std::to_string (kLimitSeconds);

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}

int occurrences (const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;
    return count;
}

class ScanTimeLimit : public testing::Test
{
protected:
    fs::path install (const char* bundle)
    {
        const fs::path source (bundle);
        const auto installed = home.path() / ".vst3" / source.filename();
        fs::create_directories (installed.parent_path());
        fs::copy (source, installed, fs::copy_options::recursive);
        return installed;
    }

    void installAll()
    {
        hang = install (KAVRA_TEST_PLUGIN_KAVRATESTHANG);
        for (const auto* good :
             { KAVRA_TEST_PLUGIN_KAVRATESTSLUGGISH, KAVRA_TEST_PLUGIN_KAVRATESTSYNTH,
               KAVRA_TEST_PLUGIN_KAVRATESTGAIN })
            install (good);
    }

    std::set<std::string> registeredProducts() const
    {
        std::set<std::string> products;
        for (const auto& entry : quor::registry::readRegistry (root / "registry" / "plugins.json"))
            products.insert (entry.product);
        return products;
    }

    std::string blacklist() const
    {
        std::ifstream in (root / "registry" / ".scan-blacklist");
        return { std::istreambuf_iterator<char> (in), {} };
    }

    // Whether the scan's crash marker names the hanging plug-in: its load has begun.
    bool hangIsLoading() const
    {
        juce::StringArray lines;
        juce::File ((root / "registry" / ".scan-pedal").string()).readLines (lines);
        return lines.joinIntoString ("\n").contains ("KavraTestHang");
    }

    ToolRun timedRun (double& seconds)
    {
        const auto start = Clock::now();
        auto run = runTool (home.path(), { root.string(), kLimitOption });
        seconds = secondsSince (start);
        return run;
    }

    // Whether a progress line named the hanging plug-in as the next one to load.
    bool namesTheHangInProgress (const ToolRun& run) const
    {
        const auto lines = run.progressLines();
        return std::any_of (lines.begin(), lines.end(),
                            [this] (const std::string& line)
                            { return contains (line, "Scanning plugins: " + hang.string()); });
    }

    // The outcome every run with the hanging plug-in installed ends with: the good ones
    // registered, the hanging one blacklisted as timed out and named in the summary and result.
    void expectTheHangTimedOut (const ToolRun& run) const
    {
        ASSERT_TRUE (run.exitedNormally) << "signal " << run.signal;
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (
            run.resultLine(),
            "@RESULT Imported 0 presets · 0 cards · 3 plugins · 1 timed-out (KavraTestHang)");
        EXPECT_TRUE (contains (run.out, "  Scan failed       0 (blacklisted)\n"
                                        "  Timed out         1 (blacklisted): " +
                                            hang.string() + "\n"))
            << run.out;
        EXPECT_EQ (
            registeredProducts(),
            (std::set<std::string>{ "KavraTestGain", "KavraTestSluggish", "KavraTestSynth" }));
        EXPECT_EQ (blacklist(), "# plug-ins whose load crashed when loaded alone\ntimed-out " +
                                    hang.string() + "\n");
    }

    quor::testing::TemporaryFolder home;
    fs::path root = home.path() / "Library";
    fs::path hang;
};

TEST_F (ScanTimeLimit, AHangingLoadIsGivenUpAtTheLimitAndSkippedByLaterRuns)
{
    installAll();
    double seconds = 0;
    const auto first = timedRun (seconds);
    std::cout << "first run with a hanging plug-in: " << seconds << " s\n";
    expectTheHangTimedOut (first);
    // The two-second load is under the limit; the hanging one is given up at it.
    EXPECT_GE (seconds, kLimitSeconds);
    EXPECT_LT (seconds, 30.0) << "far beyond the limit";
    EXPECT_TRUE (contains (first.err, "quor-refresh: " + hang.string() +
                                          " did not finish loading within 5.0 s: blacklisted "
                                          "as timed out\n"))
        << first.err;
    // Its load never returned, so a line that names it was written before that load.
    EXPECT_TRUE (namesTheHangInProgress (first));

    for (int later = 1; later <= 2; ++later)
    {
        SCOPED_TRACE ("later run " + std::to_string (later));
        const auto run = timedRun (seconds);
        std::cout << "later run " << later << ": " << seconds << " s\n";
        expectTheHangTimedOut (run);
        EXPECT_FALSE (namesTheHangInProgress (run)) << "the hanging plug-in was loaded again";
        EXPECT_FALSE (contains (run.err, "did not finish loading")) << run.err;
        EXPECT_LT (seconds, 2.0 * kLimitSeconds);
    }
}

// SIGKILL cannot be caught: the tool leaves the marker of the load that hung. Its load worker
// must not outlive it, and the next run checks the plug-in alone, once, within the limit, and
// then completes with every good plug-in.
TEST_F (ScanTimeLimit, AToolKilledDuringAHangLeavesNothingRunningAndTheNextRunCompletes)
{
    installAll();
    const auto tool = startTool (home.path(), { root.string(), kLimitOption });
    ASSERT_GT (tool, 0);
    for (int waited = 0; !hangIsLoading() && waited < 60000; waited += 10)
        ::usleep (10000);
    ASSERT_TRUE (hangIsLoading());
    const auto worker = processMentioning ("--load-worker " + std::to_string (tool) + " ");
    ASSERT_GT (worker, 0);
    ::kill (tool, SIGKILL);
    EXPECT_EQ (finishTool (home.path(), tool).signal, SIGKILL);
    EXPECT_TRUE (endsWithin (worker, 2000)) << "the load worker outlived the killed tool";

    double seconds = 0;
    const auto next = timedRun (seconds);
    std::cout << "run after the kill: " << seconds << " s\n";
    expectTheHangTimedOut (next);
    // Given up once, in the check alone; the scan then skips it.
    EXPECT_FALSE (namesTheHangInProgress (next)) << "the scan loaded the hanging plug-in again";
    EXPECT_EQ (occurrences (next.err, "did not finish loading"), 1) << next.err;
    EXPECT_LT (seconds, 4.0 * kLimitSeconds);
    EXPECT_FALSE (hangIsLoading());

    const auto after = timedRun (seconds);
    expectTheHangTimedOut (after);
    EXPECT_EQ (occurrences (after.err, "did not finish loading"), 0) << after.err;
}

// The check of an unfinished load is a child of its own: killing the tool (SIGKILL) while that
// check hangs ends the check too, and a check whose tool never kills it ends by itself soon
// after the limit.
TEST_F (ScanTimeLimit, TheCheckOfAnUnfinishedLoadNeverOutlivesItsTool)
{
    installAll();
    const auto killedInTheScan = startTool (home.path(), { root.string(), kLimitOption });
    for (int waited = 0; !hangIsLoading() && waited < 60000; waited += 10)
        ::usleep (10000);
    ASSERT_TRUE (hangIsLoading());
    ::kill (killedInTheScan, SIGKILL);
    finishTool (home.path(), killedInTheScan);

    const auto tool = startTool (home.path(), { root.string(), kLimitOption });
    const auto probeText = "--probe-plugin-load " + hang.string();
    pid_t probe = 0;
    for (int waited = 0; probe == 0 && waited < 30000; waited += 5)
    {
        probe = processMentioning (probeText);
        ::usleep (5000);
    }
    ASSERT_GT (probe, 0) << "the run did not check the unfinished load";
    ::kill (tool, SIGKILL);
    finishTool (home.path(), tool);
    EXPECT_TRUE (endsWithin (probe, 2000)) << "the check outlived the killed tool";
    EXPECT_TRUE (hangIsLoading()) << "the marker stays for the next run's check";

    // The check started by hand, by this test as its tool, which never kills it.
    std::vector<std::string> arguments{ "--probe-plugin-load", hang.string(),
                                        std::to_string (::getpid()), "1000" };
    const auto start = Clock::now();
    const auto alone = runTool (home.path(), arguments);
    std::cout << "a check left to itself ended after " << secondsSince (start) << " s\n";
    EXPECT_EQ (alone.signal, SIGALRM);
}

TEST_F (ScanTimeLimit, AnUnusableLimitIsRefusedBeforeAnythingIsWritten)
{
    for (const auto* option :
         { "--load-time-limit=0", "--load-time-limit=-3", "--load-time-limit=five",
           "--load-time-limit=5s", "--load-time-limit=", "--load-time-limit=86401" })
    {
        SCOPED_TRACE (option);
        const auto run = runTool (home.path(), { root.string(), option });
        ASSERT_TRUE (run.exitedNormally);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.err, "quor-refresh: --load-time-limit= wants a whole number of seconds "
                            "from 1 to 86400\n");
        EXPECT_EQ (run.resultLine(), "@RESULT Refresh failed — --load-time-limit= wants a whole "
                                     "number of seconds from 1 to 86400");
        EXPECT_FALSE (fs::exists (root));
    }
}
} // namespace
#endif
