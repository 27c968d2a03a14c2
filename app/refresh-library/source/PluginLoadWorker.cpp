#include "PluginLoadWorker.h"

#include "ToolChild.h"
#include "ToolOutput.h"
#include "Vst3Types.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quor::scan
{
namespace
{
constexpr int kWorkerChannel = 3;
constexpr int kWorkerExitGraceMs = 2000;
// How long a new worker may take to get ready (start JUCE and its formats): no plug-in code
// runs in that time, so it does not count against any plug-in's limit.
constexpr int kWorkerStartLimitMs = 60000;

bool sendAll (int fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t> (n);
    }
    return true;
}

// Appends what arrives to `into`; false at the end of the stream or on an error.
bool receiveSome (int fd, std::string& into)
{
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into.append (buffer, static_cast<size_t> (n));
        return true;
    }
}

// One answer is complete at its empty line: a lone line feed, or two in a row.
bool isCompleteAnswer (const std::string& reply)
{
    return reply == "\n" || (reply.size() >= 2 && reply.compare (reply.size() - 2, 2, "\n\n") == 0);
}

std::string answerFor (const juce::OwnedArray<juce::PluginDescription>& found)
{
    const auto oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    std::string answer;
    for (const auto* description : found)
        answer += description->createXml()->toString (oneLine).toStdString() + "\n";
    return answer + "\n";
}

// A request names the plug-in file by its bytes in hexadecimal: a file name may hold a line feed,
// which would end the request early, or bytes that are not UTF-8, which a decoding would change.
std::string requestFor (const juce::String& file)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string request;
    for (const auto byte : file.toStdString())
    {
        const auto value = static_cast<unsigned char> (byte);
        request += kDigits[value >> 4];
        request += kDigits[value & 0xf];
    }
    return request + "\n";
}

int hexValue (char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// The file a request names, as the bytes it was given (empty for a malformed request). Made the
// way JUCE makes the paths it finds in a folder, which keeps their bytes as they are.
juce::String fileOfRequest (std::string_view request)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < request.size(); i += 2)
    {
        const auto high = hexValue (request[i]);
        const auto low = hexValue (request[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        bytes += static_cast<char> (high * 16 + low);
    }
    return request.size() % 2 == 0 ? juce::String (juce::CharPointer_UTF8 (bytes.c_str()))
                                   : juce::String();
}

// The worker's answer describes the plug-ins in `file`. Each is known by the file as the tool
// named it: the answer's copy went through XML text, which keeps no bytes that are not UTF-8.
void readAnswer (const std::string& reply, const juce::String& file,
                 juce::OwnedArray<juce::PluginDescription>& result)
{
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (reply.data(), static_cast<int> (reply.size())));
    for (const auto& line : lines)
    {
        juce::PluginDescription description;
        if (const auto xml = juce::parseXML (line);
            xml != nullptr && description.loadFromXml (*xml))
        {
            description.fileOrIdentifier = file;
            result.add (new juce::PluginDescription (description));
        }
    }
}

} // namespace

juce::AudioPluginFormat* findVst3 (juce::AudioPluginFormatManager& formats)
{
    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName().containsIgnoreCase ("VST3"))
            return formats.getFormat (i);
    return nullptr;
}

int runLoadWorker (pid_t tool, int limitMs)
{
    tieToTool (tool);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = findVst3 (formats);

    if (!sendAll (kWorkerChannel, "\n")) // ready
        return 0;
    std::string pending;
    for (;;)
    {
        auto end = pending.find ('\n');
        for (; end == std::string::npos; end = pending.find ('\n'))
            if (!receiveSome (kWorkerChannel, pending))
                return 0; // the tool is done with this worker
        const auto file = fileOfRequest (std::string_view (pending).substr (0, end));
        pending.erase (0, end + 1);

        juce::OwnedArray<juce::PluginDescription> found;
        if (format != nullptr && file.isNotEmpty())
        {
            const ScopedLoadDeadline deadline (limitMs);
            findVst3Types (*format, file, found);
        }
        if (!sendAll (kWorkerChannel, answerFor (found)))
            return 0;
    }
}

WorkerPluginLoader::WorkerPluginLoader (int limitMs,
                                        std::function<void (const juce::String&)> onTimedOut)
    : limitMs_ (limitMs)
    , onTimedOut_ (std::move (onTimedOut))
{
}

WorkerPluginLoader::~WorkerPluginLoader()
{
    endWorker_ (false);
}

bool WorkerPluginLoader::findPluginTypesFor (juce::AudioPluginFormat& format,
                                             juce::OwnedArray<juce::PluginDescription>& result,
                                             const juce::String& fileOrIdentifier)
{
    if (worker_ < 0 && !startWorker_())
    {
        warn ("could not start a process to load plug-ins in; loading " +
              fileOrIdentifier.toStdString() + " in the tool itself, without a time limit");
        findVst3Types (format, fileOrIdentifier, result);
        return true;
    }

    std::string reply;
    switch (request_ (requestFor (fileOrIdentifier), limitMs_, reply))
    {
        case Answer::complete:
            readAnswer (reply, fileOrIdentifier, result);
            return true;
        case Answer::timedOut:
            endWorker_ (true);
            onTimedOut_ (fileOrIdentifier);
            return false;
        case Answer::workerEnded:
            break;
    }
    return afterTheWorkerEnded_ (fileOrIdentifier);
}

bool WorkerPluginLoader::afterTheWorkerEnded_ (const juce::String& file)
{
    endWorker_ (false);
    if (WIFSIGNALED (endStatus_) && isCrashSignal (WTERMSIG (endStatus_)))
    {
        warn (file.toStdString() + " crashed while loading");
        endLikeTheWorker_ (WTERMSIG (endStatus_));
    }
    if (WIFSIGNALED (endStatus_) && WTERMSIG (endStatus_) == SIGALRM) // its own limit
    {
        onTimedOut_ (file);
        return false;
    }
    return true; // it ended some other way: the load found nothing
}

bool WorkerPluginLoader::startWorker_()
{
    int ends[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    worker_ = startToolChild (
        { kLoadWorkerArgument, std::to_string (::getpid()), std::to_string (limitMs_) }, ends[1]);
    ::close (ends[1]);
    if (worker_ < 0)
    {
        ::close (ends[0]);
        return false;
    }
    channel_ = ends[0];
    std::string ready;
    if (request_ ({}, kWorkerStartLimitMs, ready) == Answer::complete)
        return true;
    endWorker_ (true);
    return false;
}

WorkerPluginLoader::Answer WorkerPluginLoader::request_ (const std::string& request, int limitMs,
                                                         std::string& reply)
{
    if (!request.empty() && !sendAll (channel_, request))
        return Answer::workerEnded;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (limitMs);
    while (!isCompleteAnswer (reply))
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            return Answer::timedOut;
        pollfd ready{ channel_, POLLIN, 0 };
        const int polled = ::poll (&ready, 1, static_cast<int> (left));
        if (polled < 0 && errno != EINTR)
            return Answer::workerEnded;
        if (polled > 0 && !receiveSome (channel_, reply))
            return Answer::workerEnded;
    }
    return Answer::complete;
}

void WorkerPluginLoader::endWorker_ (bool kill)
{
    if (worker_ < 0)
        return;
    if (kill)
        ::kill (worker_, SIGKILL);
    ::close (channel_); // a worker waiting for a request ends by itself
    endStatus_ = waitForChild (worker_, kWorkerExitGraceMs).value_or (0);
    worker_ = -1;
    channel_ = -1;
}

void WorkerPluginLoader::endLikeTheWorker_ (int signal)
{
    // The crash happened in the worker: a core file of the tool would show nothing of it.
    const rlimit noCore{ 0, 0 };
    ::setrlimit (RLIMIT_CORE, &noCore);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    ::sigprocmask (SIG_UNBLOCK, &only, nullptr);
    std::signal (signal, SIG_DFL);
    ::raise (signal);
    std::_Exit (128 + signal);
}

} // namespace quor::scan
