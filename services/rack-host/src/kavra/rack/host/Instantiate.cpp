#include "kavra/rack/host/Instantiate.h"

#include "kavra/rack/host/LogSafe.h"
#include "quor/host/GraphConfig.h"

#include <charconv>
#include <dlfcn.h>
#include <map>
#include <sys/utsname.h>
#include <tuple>
#include <utility>

namespace kavra::rack::host
{
namespace
{

void keepOnlyMainOutput (juce::AudioPluginInstance& instance)
{
    for (auto i = instance.getBusCount (false) - 1; i >= 1; --i)
        if (auto* bus = instance.getBus (false, i))
            bus->enable (false);
}

// JUCE 7.0.5's VST3 host tells the plug-in about a disabled bus all the same: the channel count
// of its last layout, with null channel pointers, which a plug-in reading its side-chain reads
// through. So every extra input bus (a side-chain) stays enabled while the chain is wide enough
// for it, and the chain feeds it silence; one that does not fit is disabled as the last resort.
void enableExtraInputs (juce::AudioPluginInstance& instance)
{
    int channels = instance.getBusCount (true) > 0 ? instance.getChannelCountOfBus (true, 0) : 0;
    for (int i = 1; i < instance.getBusCount (true); ++i)
    {
        auto* bus = instance.getBus (true, i);
        if (bus == nullptr)
            continue;
        const auto width = bus->getLastEnabledLayout().size();
        const auto fits = channels + width <= quor::host::GraphConfig::kMaxChainChannels;
        if (!fits || !bus->enable (true))
        {
            bus->enable (false);
            continue;
        }
        channels += bus->getNumberOfChannels();
    }
}

void forceStereoOutput (juce::AudioPluginInstance& instance)
{
    if (instance.getBusCount (false) < 1)
        return;
    auto* main = instance.getBus (false, 0);
    if (main != nullptr && main->getCurrentLayout() != juce::AudioChannelSet::stereo())
        main->setCurrentLayout (juce::AudioChannelSet::stereo());
}

// The main input and output channels an arranged instance needs.
std::pair<int, int> channelNeeds (juce::AudioPluginInstance& instance)
{
    const auto ins = instance.getBusCount (true) > 0 ? instance.getChannelCountOfBus (true, 0) : 0;
    return { ins, instance.getTotalNumOutputChannels() };
}

juce::String refusal (const juce::String& name, int ins, int outs)
{
    return "refused " + name + " " + juce::String::fromUTF8 ("\xe2\x80\x94") + " needs " +
           juce::String (ins) + " in / " + juce::String (outs) +
           " out after forcing stereo; the chain is 2-channel";
}

// The file the system loads a bundle's code from, where JUCE looks for it:
// Contents/<machine>-linux/<bundle name>.so.
juce::File codeFileOf (const juce::File& bundle)
{
    struct utsname machine
    {
    };
    if (::uname (&machine) != 0)
        return {};
    return bundle.getChildFile ("Contents")
        .getChildFile (juce::String (machine.machine) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

struct CodeStamp
{
    juce::int64 modified = 0;
    juce::int64 size = 0;
    bool operator== (const CodeStamp&) const = default;
};

CodeStamp stampOf (const juce::File& code)
{
    return { code.getLastModificationTime().toMilliseconds(), code.getSize() };
}

// Each code file's stamp when this process first loaded it, by path.
std::map<juce::String, CodeStamp>& firstLoaded()
{
    static std::map<juce::String, CodeStamp> stamps;
    return stamps;
}

juce::OwnedArray<juce::PluginDescription> typesIn (const juce::File& file)
{
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, file.getFullPathName());
    if (const auto code = codeFileOf (file); !types.isEmpty() && code.existsAsFile())
        firstLoaded().try_emplace (code.getFullPathName(), stampOf (code));
    return types;
}

// Why a file that lists no plug-in failed: its code file is there but the system refuses it
// (the system's words in `reason`), or it is no VST3 at all. A code file that loads was loaded
// by the scan already, so opening it again runs nothing new.
LoadCause whyNoTypes (const juce::File& file, juce::String& reason)
{
    const auto code = codeFileOf (file);
    if (!code.existsAsFile())
        return LoadCause::notAVst3;
    if (auto* handle = ::dlopen (code.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL))
    {
        ::dlclose (handle);
        return LoadCause::notAVst3;
    }
    // The system's words start with the file's path, which the caller names already.
    const char* error = ::dlerror();
    const auto path = code.getFullPathName() + ": ";
    reason = juce::String::fromUTF8 (error != nullptr ? error : "");
    if (reason.startsWith (path))
        reason = reason.substring (path.length());
    return LoadCause::brokenCode;
}

// The bundle's type with the id, its first type when the id is empty, else nothing. The whole
// text is read: a text that is not an id in its every byte names no type.
const juce::PluginDescription* chooseType (const juce::OwnedArray<juce::PluginDescription>& types,
                                           std::string_view uniqueId)
{
    if (uniqueId.empty())
        return types.getFirst();
    const auto wanted = parseUniqueId (uniqueId);
    if (!wanted)
        return nullptr;
    for (const auto* type : types)
        if (static_cast<std::uint32_t> (type->uniqueId) == *wanted)
            return type;
    return nullptr;
}

} // namespace

juce::String arrangeStereoBuses (juce::AudioPluginInstance& instance, const juce::String& name)
{
    keepOnlyMainOutput (instance);
    enableExtraInputs (instance);
    forceStereoOutput (instance);

    const auto [ins, outs] = channelNeeds (instance);
    if (ins > 2 || outs > 2)
        return refusal (name, ins, outs);
    return {};
}

juce::String uniqueIdText (const juce::PluginDescription& description)
{
    return juce::String::toHexString (static_cast<juce::uint32> (description.uniqueId));
}

std::vector<Vst3Type> vst3TypesIn (const juce::File& file)
{
    std::vector<Vst3Type> found;
    for (const auto* type : typesIn (file))
        found.push_back ({ type->name, uniqueIdText (*type) });
    return found;
}

bool changedSinceLoaded (const juce::File& file)
{
    const auto code = codeFileOf (file);
    const auto first = firstLoaded().find (code.getFullPathName());
    return first != firstLoaded().end() && !(stampOf (code) == first->second);
}

std::optional<std::uint32_t> parseUniqueId (std::string_view text)
{
    constexpr std::size_t kMostDigits = 8;
    if (text.empty() || text.size() > kMostDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

InstantiateResult instantiateStereoVst3 (juce::AudioPluginFormatManager& formats,
                                         const juce::File& file, double sampleRate, int blockSize,
                                         std::string_view uniqueId)
{
    InstantiateResult result;
    auto& failure = result.failure;
    failure.changedOnDisk = changedSinceLoaded (file);
    if (!file.exists())
    {
        failure.cause = LoadCause::notFound;
        result.error = "no file at " + logSafe (file.getFullPathName());
        return result;
    }
    const auto types = typesIn (file);
    if (types.isEmpty())
    {
        failure.cause = whyNoTypes (file, failure.reason);
        result.error =
            "no VST3 types in " + logSafe (file.getFullPathName()) +
            (failure.reason.isNotEmpty() ? ": " + logSafe (failure.reason) : juce::String());
        return result;
    }

    const auto* chosen = chooseType (types, uniqueId);
    if (chosen == nullptr)
    {
        failure.cause = LoadCause::noSuchPlugin;
        failure.uniqueId = juce::String::fromUTF8 (uniqueId.data(), (int) uniqueId.size());
        result.error = "no plug-in with the id " + logSafe (std::string (uniqueId)) + " in " +
                       logSafe (file.getFullPathName());
        return result;
    }

    const auto& type = *chosen;
    failure.plugin = type.name;
    juce::String error;
    auto instance = formats.createPluginInstance (type, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        failure.cause = LoadCause::failedToStart;
        failure.reason = error;
        result.error = "VST3 load failed: " + logSafe (error);
        return result;
    }

    result.error = arrangeStereoBuses (*instance, logSafe (type.name));
    if (result.error.isNotEmpty())
    {
        failure.cause = LoadCause::refusedLayout;
        std::tie (failure.inputs, failure.outputs) = channelNeeds (*instance);
        return result;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    result.name = type.name;
    result.uniqueId = uniqueIdText (type);
    result.instance = std::move (instance);
    result.failure = {};
    return result;
}

} // namespace kavra::rack::host
