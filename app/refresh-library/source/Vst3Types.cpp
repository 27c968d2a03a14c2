#include "Vst3Types.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace quor::scan
{
namespace
{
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

// The module's library inside the bundle, where JUCE looks for it.
juce::File libraryOf (const juce::File& bundle)
{
    utsname machine{};
    if (::uname (&machine) != 0)
        return {};
    return bundle.getChildFile ("Contents")
        .getChildFile (juce::String (machine.machine) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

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

void findVst3Types (juce::AudioPluginFormat& vst3, const juce::String& file,
                    juce::OwnedArray<juce::PluginDescription>& found)
{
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
}

} // namespace quor::scan
