#include "hosting/LibraryRefresher.h"

#include "hosting/RefreshChildProcess.h"
#include "kavra/rack/host/LogSafe.h"

namespace
{
const juce::String kToolName = "quor-refresh";
constexpr int kReadWaitMs = 40;

// One line of the tool's output as Kavra takes it: without its trailing white space, and made
// safe from its bytes. The tool writes every text from a file escaped already; a line it did
// not write so (a plug-in's own output during the scan, an older tool) still reaches the
// Setup page and the log as one line of printable text, never as bytes a terminal would act on.
juce::String lineText (std::string_view bytes)
{
    const auto end = bytes.find_last_not_of (" \t\r\n");
    return kavra::rack::host::logSafe (
        std::string (bytes.substr (0, end == std::string_view::npos ? 0 : end + 1)),
        quor::core::kToolLineCharacters);
}

// Splits off every complete line of the pending bytes.
template <typename LineHandler>
void takeCompleteLines (std::string& pending, LineHandler&& handle)
{
    size_t start = 0;
    for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n', start))
    {
        handle (lineText (std::string_view (pending).substr (start, end - start)));
        start = end + 1;
    }
    pending.erase (0, start);
}
} // namespace

LibraryRefresher::LibraryRefresher()
    : juce::Thread ("quor-library-refresh")
{
}

LibraryRefresher::~LibraryRefresher()
{
    stopThread (5000);
}

juce::File LibraryRefresher::findRefreshExe()
{
    return refreshExeIn (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());
}

juce::File LibraryRefresher::refreshExeIn (const juce::File& folder)
{
    const auto tool = folder.getChildFile (kToolName);
    return tool.existsAsFile() ? tool : juce::File();
}

void LibraryRefresher::emitLine (const juce::String& line, juce::String& lastResult)
{
    if (line.startsWith ("@PROGRESS "))
    {
        const auto rest = line.substring (10).trimStart();
        const auto blank = rest.indexOfChar (' ');
        const auto number = blank < 0 ? rest : rest.substring (0, blank);
        const auto text = blank < 0 ? juce::String() : rest.substring (blank + 1);
        const auto fraction = juce::jlimit (0.0, 1.0, number.getIntValue() / 100.0);
        if (onProgress)
            juce::MessageManager::callAsync ([callback = onProgress, fraction, text]
                                             { callback (fraction, text); });
    }
    else if (line.startsWith ("@RESULT "))
    {
        lastResult = line.substring (8).trim();
    }
    else if (line.isNotEmpty())
    {
        juce::Logger::writeToLog (kToolName + ": " + line);
    }
}

void LibraryRefresher::run()
{
    const auto tool = toolOverride != juce::File() ? toolOverride : findRefreshExe();
    if (!tool.existsAsFile())
        return finish_ ("Could not find the library refresh tool next to the app.", false);

    juce::StringArray arguments{ tool.getFullPathName(), libraryDir.getFullPathName() };
    if (assetsOnly)
        arguments.add ("--assets-only");

    RefreshChildProcess child;
    if (!child.start (arguments))
        return finish_ ("Failed to launch the library refresh tool.", false);

    std::string pending;
    juce::String lastResult;
    bool sawResult = false;
    const auto handle = [&] (const juce::String& line)
    {
        emitLine (line, lastResult);
        sawResult = sawResult || line.startsWith ("@RESULT ");
    };

    // Read until the child closes its output (or has ended and nothing more comes, should
    // something it started keep the pipe open), then wait for it to end; both steps give way
    // to a stop request within one wait.
    bool open = true;
    while (!threadShouldExit())
    {
        if (open)
        {
            const auto result = child.read (pending, kReadWaitMs);
            takeCompleteLines (pending, handle);
            if (result == RefreshChildProcess::ReadResult::endOfData)
                open = false;
            else if (result == RefreshChildProcess::ReadResult::nothing && !child.isRunning())
                break;
        }
        else if (!child.isRunning())
            break;
        else
            wait (kReadWaitMs);
    }

    const bool cancelled = threadShouldExit();
    if (cancelled)
        child.stop (kStopGraceMs);

    if (const auto last = lineText (pending); last.trim().isNotEmpty())
        handle (last);

    if (cancelled)
        return finish_ ("Refresh cancelled.", false);

    const bool ok = child.exitedNormally() && child.exitCode() == 0 && sawResult;
    if (sawResult)
        return finish_ (lastResult, ok);
    finish_ (juce::String::fromUTF8 ("Refresh failed — see the terminal for details."), false);
}

void LibraryRefresher::finish_ (const juce::String& message, bool ok)
{
    if (onFinished)
        juce::MessageManager::callAsync ([callback = onFinished, message, ok]
                                         { callback (message, ok); });
}
