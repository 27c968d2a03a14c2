#include "Vst3Types.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "quor/core/LogText.h"

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sys/utsname.h>
#include <unistd.h>

namespace quor::scan
{
namespace
{
namespace fs = std::filesystem;
using Steinberg::IPluginFactory;
using Steinberg::IPluginFactory3;
using Steinberg::PClassInfo;
using Steinberg::PClassInfoW;
using Steinberg::PFactoryInfo;

template <size_t N>
juce::String fromUtf8 (const Steinberg::char8 (&text)[N])
{
    return juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, N))).trim();
}

template <size_t N>
juce::String fromUtf16 (const Steinberg::char16 (&text)[N])
{
    size_t length = 0;
    while (length < N && text[length] != 0)
        ++length;
    using Utf16 = juce::CharPointer_UTF16;
    return juce::String (Utf16 (reinterpret_cast<const Utf16::CharType*> (text)), length).trim();
}

// The folder inside a bundle that holds the module's library for this machine
// ("x86_64-linux"), or empty when the machine cannot be named.
std::string codeFolderName()
{
    utsname machine{};
    if (::uname (&machine) != 0)
        return {};
    return std::string (machine.machine) + "-linux";
}

// The module's library inside the bundle, where JUCE looks for it.
juce::File libraryOf (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents")
        .getChildFile (codeFolderName())
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

// JUCE finds a bundle's library by cutting the bundle's name as text, and cutting a name that
// holds bytes that are not UTF-8 changes those bytes: the library it then looks for is not
// there. Such a bundle is loaded through a stand-in with a plain name, made of links to the
// bundle's own files, in a temporary folder that is removed again once the load is over (a
// module that is loaded stays loaded). Any other bundle is loaded as it is.
class PlainNamedBundle
{
public:
    explicit PlainNamedBundle (const juce::String& bundle)
        : path_ (bundle)
    {
        const fs::path real (bundle.toStdString());
        const auto code = codeFolderName();
        if (quor::core::isUtf8 (real.string()) || code.empty())
            return;
        static int made = 0;
        folder_ =
            fs::temp_directory_path() /
            ("quor-refresh-bundle-" + std::to_string (::getpid()) + "-" + std::to_string (++made));
        if (const auto alias = folder_ / "Plugin.vst3"; link (real, alias, code))
            path_ = juce::String::fromUTF8 (alias.c_str());
    }

    ~PlainNamedBundle()
    {
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all (folder_, ignored); // the links, never what they point to
    }

    PlainNamedBundle (const PlainNamedBundle&) = delete;
    PlainNamedBundle& operator= (const PlainNamedBundle&) = delete;

    // The bundle to hand to JUCE: the stand-in, or the bundle itself.
    const juce::String& path() const { return path_; }

private:
    // Links every entry of `from` into the folder `to` (made here), but the one named `except`.
    static bool linkEntries (const fs::path& from, const fs::path& to, const fs::path& except)
    {
        std::error_code error;
        fs::create_directories (to, error);
        fs::directory_iterator it (from, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment (error))
        {
            if (it->path().filename() != except)
                fs::create_symlink (it->path(), to / it->path().filename(), error);
            if (error)
                return false;
        }
        return !error;
    }

    // The stand-in: the bundle's entries, its Contents' entries and its code folder's entries
    // linked one by one, with its library linked once more under the stand-in's name.
    static bool link (const fs::path& real, const fs::path& alias, const std::string& code)
    {
        const auto contents = fs::path ("Contents");
        const auto codeFolder = contents / code;
        std::error_code error;
        if (!linkEntries (real, alias, contents) ||
            !linkEntries (real / contents, alias / contents, code) ||
            !linkEntries (real / codeFolder, alias / codeFolder, {}))
            return false;
        fs::create_symlink (real / codeFolder / (real.stem().string() + ".so"),
                            alias / codeFolder / (alias.stem().string() + ".so"), error);
        return !error;
    }

    juce::String path_;
    fs::path folder_;
};

// JUCE's hashes of a class id, so that a plug-in is known by the same unique id whichever of
// the two found it.
template <typename Range>
int hashOf (const Range& range)
{
    juce::uint32 value = 0;
    for (const auto& item : range)
        value = (value * 31) + (juce::uint32) item;
    return (int) value;
}

int uniqueIdOf (const Steinberg::TUID& cid)
{
    const Steinberg::FUID id (cid);
    return hashOf (
        std::array<juce::uint32, 4>{ id.getLong1(), id.getLong2(), id.getLong3(), id.getLong4() });
}

juce::PluginDescription describe (const juce::File& bundle, const juce::String& company,
                                  const PClassInfoW& info)
{
    juce::PluginDescription d;
    d.fileOrIdentifier = bundle.getFullPathName();
    d.lastFileModTime = bundle.getLastModificationTime();
    d.lastInfoUpdateTime = juce::Time::getCurrentTime();
    d.name = fromUtf16 (info.name);
    d.descriptiveName = d.name;
    d.pluginFormatName = "VST3";
    d.manufacturerName = company.isNotEmpty() ? company : fromUtf16 (info.vendor);
    d.version = fromUtf16 (info.version);
    d.category = fromUtf8 (info.subCategories);
    d.isInstrument = d.category.containsIgnoreCase ("Instrument");
    d.deprecatedUid = hashOf (info.cid);
    d.uniqueId = uniqueIdOf (info.cid);
    return d;
}

// The factory's audio classes that it describes only in UTF-16.
void addUtf16OnlyClasses (IPluginFactory& factory, const juce::File& bundle,
                          juce::OwnedArray<juce::PluginDescription>& found)
{
    void* queried = nullptr;
    if (factory.queryInterface (Steinberg::IPluginFactory3_iid, &queried) != Steinberg::kResultOk ||
        queried == nullptr)
        return;
    auto* unicode = static_cast<IPluginFactory3*> (queried);
    PFactoryInfo factoryInfo{};
    const auto company = factory.getFactoryInfo (&factoryInfo) == Steinberg::kResultOk
                             ? fromUtf8 (factoryInfo.vendor)
                             : juce::String();
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo plain{};
        PClassInfoW info{};
        if (factory.getClassInfo (i, &plain) == Steinberg::kResultOk ||
            unicode->getClassInfoUnicode (i, &info) != Steinberg::kResultOk ||
            std::strncmp (info.category, kVstAudioEffectClass, sizeof (info.category)) != 0)
            continue;
        auto description = describe (bundle, company, info);
        if (description.uniqueId != 0 && description.name.isNotEmpty())
            found.add (new juce::PluginDescription (description));
    }
    unicode->release();
}

} // namespace

void findVst3Types (juce::AudioPluginFormat& vst3, const juce::String& bundleFile,
                    juce::OwnedArray<juce::PluginDescription>& found)
{
    const PlainNamedBundle plain (bundleFile);
    const auto& file = plain.path();
    const auto firstFound = found.size();
    vst3.findAllTypesForFile (found, file);

    // JUCE's load above opened the module and keeps it open; a module it could not open is
    // left alone.
    const juce::File bundle (file);
    void* library =
        ::dlopen (libraryOf (bundle).getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using GetFactory = IPluginFactory* (*) ();
    if (auto* getFactory = reinterpret_cast<GetFactory> (::dlsym (library, "GetPluginFactory")))
        if (auto* factory = getFactory())
        {
            addUtf16OnlyClasses (*factory, bundle, found);
            factory->release();
        }
    ::dlclose (library);

    for (int i = firstFound; i < found.size(); ++i)
        found[i]->fileOrIdentifier = bundleFile; // the bundle itself, not its stand-in
}

} // namespace quor::scan
