/*
 * Builds a library's browser index from its preset files, and writes and reads it as a JSON
 * document. buildIndex reads the artwork manifest and loads every preset file in parallel. Then,
 * on one thread, it turns each loaded preset into a card and tallies cards per vendor and product
 * slug into plug-in cards. It merges the plug-in registry into those, sorts them and copies
 * registry file details back onto the preset cards. The artwork maps serve both preset cards and
 * registry-only plug-in cards, and attaching plug-in files must follow the merge because only the
 * merge fills in paths.
 */
#include "quor/library/BrowseIndex.h"

#include "quor/asset/AssetManifest.h"
#include "quor/asset/AssetSlug.h"
#include "quor/core/WholeFile.h"
#include "quor/library/IndexCards.h"
#include "quor/library/IndexDocument.h"
#include "quor/library/LargeFileText.h"
#include "quor/library/ParallelFor.h"
#include "quor/library/PresetListing.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/LibraryDocument.h"
#include "quor/preset/PrettyJsonWriter.h"
#include "quor/preset/SafeNames.h"
#include "quor/registry/PluginRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace quor::library
{
namespace fs = std::filesystem;
using quor::asset::assetSlug;
using namespace quor::preset::fields;

namespace
{
const std::string kMiddleDot = " \xc2\xb7 ";

using TextMap = std::map<std::string, std::string>;

// A key ending in "v" + digits loses the digits, so one version's artwork serves another.
std::string foldVersion (const std::string& key)
{
    auto end = key.size();
    while (end > 0 && key[end - 1] >= '0' && key[end - 1] <= '9')
        --end;
    // The key is unchanged when it has no trailing digits, is all digits, or its digits follow
    // anything but v. So synth-v12 folds to synth-v, while synth-mk2 stays as it is.
    if (end == key.size() || end == 0 || key[end - 1] != 'v')
        return key;
    return key.substr (0, end);
}

struct ArtworkMaps
{
    TextMap bySlug;
    TextMap byFolded;

    // Tries the exact slug first, then the folded one; an empty string means no artwork.
    std::string find (const std::string& key) const
    {
        if (const auto it = bySlug.find (key); it != bySlug.end())
            return it->second;
        if (const auto it = byFolded.find (foldVersion (key)); it != byFolded.end())
            return it->second;
        return {};
    }
};

// Entries whose reference would leave the library are ignored.
ArtworkMaps readArtworkMaps (const LibraryPaths& paths)
{
    ArtworkMaps maps;
    for (const auto& entry : quor::asset::readManifest (paths.assets / "manifest.json").assets)
    {
        if (!quor::preset::isSafeRelativePath (entry.ref))
            continue;
        const auto key = assetSlug (entry.vendor, entry.product);
        const auto value = "assets/" + entry.ref;
        // emplace keeps the first entry for a key, so with duplicate slugs the earliest manifest
        // entry wins. Two versions that fold together also resolve to the first one listed.
        maps.bySlug.emplace (key, value);
        maps.byFolded.emplace (foldVersion (key), value);
    }
    return maps;
}

std::optional<quor::preset::PresetDefinition> tryLoadPreset (const fs::path& file)
{
    try
    {
        // A missing file or any parse error gives nullopt, so a bad file is skipped rather than
        // stopping the build.
        auto document = quor::preset::readJsonFileIfAny (file);
        if (!document)
            return std::nullopt;
        return quor::preset::detail::fromJson (std::move (*document));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// The standard string-to-int rules: leading white space, optional sign, the longest run of
// digits; trailing text ignored. Nothing when there is no number or it needs more than 32
// bits.
std::optional<std::int32_t> parseParamIndex (const std::string& id)
{
    // errno is cleared first because strtol sets it only on overflow. For example, " 12abc" gives
    // 12, while "abc" and "4294967296" give nothing.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol (id.c_str(), &end, 10);
    if (end == id.c_str() || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t> (value);
}

std::vector<BrowserMacro> macrosOf (const LibraryPaths& paths,
                                    const quor::preset::PresetDefinition& preset)
{
    std::vector<BrowserMacro> macros;
    // Only a plain name is turned into a template path; anything else yields no macros.
    if (!quor::preset::isPlainName (preset.templateRef))
        return macros;

    const auto file = paths.templates / (preset.templateRef + ".json");
    std::error_code ignored;
    if (!fs::exists (file, ignored))
        return macros;

    try
    {
        auto document = quor::preset::readJsonFileIfAny (file);
        if (!document)
            return macros;
        const auto tmpl = quor::tmpl::detail::fromJson (std::move (*document));
        // Effect presets take their macros from the template's fx pages and every other kind from
        // the voice pages. Only the first page counts.
        const auto& pages = preset.kind == quor::preset::PresetKind::Fx
                                ? tmpl.controlMapping.fxPages
                                : tmpl.controlMapping.voicePages;
        if (pages.empty())
            return macros;

        for (const auto& encoder : pages.front().encoders)
        {
            const auto& id = encoder.descriptor.id;
            if (id.empty())
                continue;
            // Ids that are not numbers are skipped: encoder ids 3, Cutoff, 7 give two macros, with
            // indexes 3 and 7.
            if (const auto index = parseParamIndex (id))
                macros.push_back ({ *index, encoder.descriptor.displayName });
            // Checked after every encoder, so the list stops at kMaxMacrosPerCard entries.
            if (macros.size() == kMaxMacrosPerCard)
                break;
        }
    }
    catch (const std::exception&)
    {
        // A template that fails to parse gives no macros at all, not a partial list.
        macros.clear();
    }
    return macros;
}

struct LoadedPreset
{
    quor::preset::PresetDefinition preset;
    std::vector<BrowserMacro> macros;
};

// Never throws: any failure while loading the preset means no card.
std::optional<LoadedPreset> loadPreset (const LibraryPaths& paths, const fs::path& file)
{
    try
    {
        auto preset = tryLoadPreset (file);
        if (!preset)
            return std::nullopt;
        // An empty templateRef skips the template read entirely.
        auto macros =
            preset->templateRef.empty() ? std::vector<BrowserMacro>{} : macrosOf (paths, *preset);
        return LoadedPreset{ std::move (*preset), std::move (macros) };
    }
    catch (...)
    {
        // Reached for any exception type, not only those derived from std::exception.
        return std::nullopt;
    }
}

std::string joined (const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : kMiddleDot) + words[i];
    return text;
}

std::string subtitleOf (const std::string& vendor, const std::string& product)
{
    // An empty part drops the separator, so the separator appears only when both parts are
    // non-empty.
    if (product.empty())
        return vendor;
    if (vendor.empty())
        return product;
    return vendor + kMiddleDot + product;
}

BrowserCard cardOf (const quor::preset::PresetDefinition& p)
{
    BrowserCard card;
    card.presetId = p.presetId;
    // Each field prefers the browser or identity value and falls back to the name or metadata when
    // that is empty.
    card.title = p.browser.displayName.empty() ? p.name : p.browser.displayName;
    card.vendor = p.identity.vendor.empty() ? p.metadata.vendor : p.identity.vendor;
    card.product = p.identity.product.empty() ? p.metadata.product : p.identity.product;
    card.subtitle = subtitleOf (card.vendor, card.product);
    card.category = p.metadata.category;
    card.character = joined (p.metadata.character);
    card.favorite = p.browser.favorite;
    // Every kind other than Fx is written as instrument.
    card.kind = p.kind == quor::preset::PresetKind::Fx ? "fx" : "instrument";
    card.bank = p.metadata.bank;
    card.pack = p.metadata.pack;
    card.author = p.metadata.author;
    card.loadMechanism = p.load.mechanism;
    card.loadRef = safeLoadRef (p.load.mechanism, p.load.ref);
    card.sourceDependent = p.load.sourceDependent;
    return card;
}

struct Aggregate
{
    std::string vendor;
    std::string product;
    std::string imageRef;
    std::int32_t presetCount = 0;
    std::int32_t instrumentCount = 0;
    std::int32_t fxCount = 0;
    std::vector<std::string> categories;
};

void addCategory (std::vector<std::string>& categories, const std::string& category)
{
    if (!category.empty() &&
        std::find (categories.begin(), categories.end(), category) == categories.end())
        categories.push_back (category);
}

void aggregate (std::map<std::string, Aggregate>& aggregates, const std::string& key,
                const BrowserCard& card, const quor::preset::PresetDefinition& preset)
{
    // The first card for a key sets the plug-in's vendor, product and image; later cards only add
    // counts and categories.
    auto [it, isNew] = aggregates.try_emplace (key);
    auto& agg = it->second;
    if (isNew)
    {
        agg.vendor = card.vendor;
        agg.product = card.product;
        agg.imageRef = card.imageRef;
    }
    ++agg.presetCount;
    ++(preset.kind == quor::preset::PresetKind::Fx ? agg.fxCount : agg.instrumentCount);

    // The category pairs win when present; otherwise the single category counts. Empty and
    // repeated names are skipped, and first-seen order is kept.
    if (preset.metadata.categories.empty())
        addCategory (agg.categories, preset.metadata.category);
    else
        for (const auto& pair : preset.metadata.categories)
            addCategory (agg.categories, pair.category);
}

std::vector<PluginCard> pluginCardsOf (const std::map<std::string, Aggregate>& aggregates)
{
    std::vector<PluginCard> plugins;
    plugins.reserve (aggregates.size());
    // Cards come out in the map's key order; buildIndex re-sorts them after the registry merge.
    for (const auto& [key, agg] : aggregates)
    {
        PluginCard card;
        card.pluginId = key;
        card.vendor = agg.vendor;
        card.product = agg.product;
        // Effects must strictly outnumber instruments: 2 fx and 2 instrument presets give
        // instrument.
        card.type = agg.fxCount > agg.instrumentCount ? "fx" : "instrument";
        card.imageRef = agg.imageRef;
        card.presetCount = agg.presetCount;
        card.categories = agg.categories;
        card.source = "nks";
        plugins.push_back (std::move (card));
    }
    return plugins;
}

std::string normalisedKey (const std::string& vendor, const std::string& product)
{
    // The vendor is normalised before slugging, so registry and preset sides are compared in the
    // same form. Aggregate keys use the plain slug instead.
    return assetSlug (quor::registry::normalizeVendor (vendor), product);
}

void mergeRegistry (const LibraryPaths& paths, const ArtworkMaps& artwork,
                    std::vector<PluginCard>& plugins)
{
    const auto entries = quor::registry::readRegistry (paths.registry / "plugins.json");
    // With no registry entries, the plug-in cards stay as built, all with source nks.
    if (entries.empty())
        return;

    std::map<std::string, std::size_t> positions;
    // If two cards normalise to the same key, registry entries update the one with the later
    // index.
    for (std::size_t i = 0; i < plugins.size(); ++i)
        positions[normalisedKey (plugins[i].vendor, plugins[i].product)] = i;

    std::set<std::string> registryOnly;
    for (const auto& entry : entries)
    {
        const auto key = normalisedKey (entry.vendor, entry.product);
        if (const auto it = positions.find (key); it != positions.end())
        {
            // A match marks the card as both and copies the file details. When several entries
            // match one card, each overwrites the last and the final one stays.
            auto& card = plugins[it->second];
            card.source = "both";
            card.path = entry.path;
            card.format = entry.format;
            card.uniqueId = entry.uniqueId;
            continue;
        }
        // Among unmatched entries, only the first per key makes a card.
        if (!registryOnly.insert (key).second)
            continue;

        PluginCard card;
        // The id is the normalised key, which is also the key used to find the card's artwork.
        card.pluginId = key;
        card.vendor = quor::registry::normalizeVendor (entry.vendor);
        card.product = entry.product;
        // An entry without a kind is typed unknown.
        card.type = entry.kind.empty() ? "unknown" : entry.kind;
        if (!entry.category.empty())
            card.categories.push_back (entry.category);
        card.imageRef = artwork.find (key);
        card.source = "vst3_scan";
        card.path = entry.path;
        card.format = entry.format;
        card.uniqueId = entry.uniqueId;
        plugins.push_back (std::move (card));
    }
}

void attachPluginFiles (const std::vector<PluginCard>& plugins, std::vector<BrowserCard>& cards)
{
    std::map<std::string, const PluginCard*> byId;
    // Keyed by pluginId. Cards are looked up by the plain slug of their vendor and product, which
    // equals the pluginId of an aggregated card.
    for (const auto& plugin : plugins)
        byId[plugin.pluginId] = &plugin;

    for (auto& card : cards)
    {
        const auto it = byId.find (assetSlug (card.vendor, card.product));
        if (it == byId.end())
            continue;
        // For plug-ins without a registry match, these fields are as pluginCardsOf left them,
        // which never sets them.
        card.pluginPath = it->second->path;
        card.pluginFormat = it->second->format;
        card.pluginUniqueId = it->second->uniqueId;
    }
}

fs::path browserIndexFile (const LibraryPaths& paths)
{
    return paths.index / "browser-index.json";
}

// Written straight to text: the index is the library's largest file.
void writeCard (quor::preset::PrettyJsonWriter& w, const BrowserCard& c)
{
    // Keys are written in alphabetical order.
    w.beginObject();
    w.key ("author");
    w.value (c.author);
    w.key ("bank");
    w.value (c.bank);
    w.key ("category");
    w.value (c.category);
    w.key ("character");
    w.value (c.character);
    w.key ("favorite");
    w.value (c.favorite);
    w.key ("imageRef");
    w.value (c.imageRef);
    w.key ("kind");
    w.value (c.kind);
    w.key ("loadMechanism");
    w.value (c.loadMechanism);
    w.key ("loadRef");
    w.value (c.loadRef);
    w.key ("macros");
    w.beginArray();
    for (const auto& macro : c.macros)
    {
        w.beginObject();
        w.key ("label");
        w.value (macro.label);
        w.key ("paramIndex");
        w.value (macro.paramIndex);
        w.endObject();
    }
    w.endArray();
    w.key ("pack");
    w.value (c.pack);
    w.key ("pluginFormat");
    w.value (c.pluginFormat);
    w.key ("pluginPath");
    w.value (c.pluginPath);
    w.key ("pluginUniqueId");
    w.value (c.pluginUniqueId);
    w.key ("presetId");
    w.value (c.presetId);
    w.key ("product");
    w.value (c.product);
    w.key ("sourceDependent");
    w.value (c.sourceDependent);
    w.key ("subtitle");
    w.value (c.subtitle);
    w.key ("title");
    w.value (c.title);
    w.key ("vendor");
    w.value (c.vendor);
    w.endObject();
}

} // namespace

BuiltIndex buildIndex (const LibraryPaths& paths)
{
    const auto artwork = readArtworkMaps (paths);
    const auto files = listPresetFiles (paths.presets);

    // Reading and parsing the files is nearly all of the work and each file stands alone, so
    // it is spread over threads; everything after it runs in file order on this thread.
    std::vector<std::optional<LoadedPreset>> loaded (files.size());
    // Each slot is written by its own index only, so the lambda needs no lock. A failed load
    // leaves nullopt, which the loop below skips.
    parallelFor (files.size(), [&] (std::size_t i) { loaded[i] = loadPreset (paths, files[i]); });

    BuiltIndex built;
    built.cards.reserve (files.size());
    std::map<std::string, Aggregate> aggregates;
    for (auto& entry : loaded)
    {
        if (!entry)
            continue;

        auto card = cardOf (entry->preset);
        const auto key = assetSlug (card.vendor, card.product);
        // The image is found by the plain slug, with the version-folded fallback of ArtworkMaps.
        card.imageRef = artwork.find (key);
        card.macros = std::move (entry->macros);

        aggregate (aggregates, key, card, entry->preset);
        built.cards.push_back (std::move (card));
    }

    built.plugins = pluginCardsOf (aggregates);
    mergeRegistry (paths, artwork, built.plugins);
    // A stable sort, so plug-ins with equal vendor and product keep their earlier order, with
    // aggregated cards before registry-only ones.
    std::stable_sort (built.plugins.begin(), built.plugins.end(),
                      [] (const auto& a, const auto& b)
                      { return std::tie (a.vendor, a.product) < std::tie (b.vendor, b.product); });
    // Must follow the merge, because only registry entries supply the path, format and unique id
    // copied onto cards.
    attachPluginFiles (built.plugins, built.cards);
    return built;
}

bool writeIndex (const std::vector<BrowserCard>& cards, const LibraryPaths& paths)
{
    return writeIndexDocument (browserIndexFile (paths), "cards", cards, 5, writeCard);
}

std::vector<BrowserCard> readIndex (const LibraryPaths& paths)
{
    auto why = quor::core::FileRefusal::none;
    const auto text = LargeFileText::read (browserIndexFile (paths), kMaxBrowseIndexBytes, &why);
    // Only an oversized file throws; any other case without text gives an empty list.
    if (why == quor::core::FileRefusal::tooLarge)
        throw quor::core::FileTooLarge (browserIndexFile (paths), kMaxBrowseIndexBytes);
    if (!text)
        return {};
    return readIndexCards (text->text());
}

} // namespace quor::library
