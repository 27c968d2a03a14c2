#pragma once

#include "quor/library/LibraryPaths.h"
#include "quor/library/PluginIndex.h"

#include <cstdint>
#include <string>
#include <vector>

// The browse index: what the application knows of the library without reading any preset.
// buildIndex makes one card per stored preset (index/browser-index.json) and one card per
// plug-in (index/plugin-index.json, see PluginIndex.h) in one pass over the library.
//
// Safe to call from any thread: nothing is shared between calls. buildIndex reads the preset
// and template files on worker threads of its own and returns when they are done.
//
// The result depends only on what is on disk: presets are taken in file-name order and plug-in
// cards are sorted stably by vendor and product, so the same library always gives the same
// files.
namespace quor::library
{

struct BrowserMacro
{
    std::int32_t paramIndex = 0; // the plug-in parameter index
    std::string label;

    bool operator== (const BrowserMacro&) const = default;
};

inline constexpr std::size_t kMaxMacrosPerCard = 8;

struct BrowserCard
{
    std::string presetId;
    std::string title;    // display name, else name
    std::string subtitle; // "vendor · product", or whichever is not empty
    std::string imageRef; // artwork relative to the library root, or empty
    std::string category;
    std::string character; // metadata character words joined with " · "
    std::string vendor;    // identity vendor, else metadata vendor
    std::string product;   // identity product, else metadata product
    bool favorite = false;
    std::string kind; // "fx" or "instrument"
    std::string bank;
    std::string pack;
    std::string author;
    std::string loadMechanism; // "quor_state" or "native_file"
    std::string loadRef;       // library-relative state file for "quor_state"
    bool sourceDependent = false;
    std::string pluginPath;           // from the scan registry, or empty
    std::string pluginFormat;         // from the scan registry, or empty
    std::string pluginUniqueId;       // from the scan registry, or empty
    std::vector<BrowserMacro> macros; // at most kMaxMacrosPerCard

    bool operator== (const BrowserCard&) const = default;
};

struct BuiltIndex
{
    std::vector<BrowserCard> cards;  // in file-name order of the presets
    std::vector<PluginCard> plugins; // sorted by vendor, then product

    bool operator== (const BuiltIndex&) const = default;
};

// Reads the manifest, the presets, their templates and the registry; writes nothing.
//
// A preset that cannot be loaded yields no card; a template that cannot be loaded (or whose
// reference is not a plain name) yields a card without macros. A "quor_state" load reference
// and a manifest artwork reference that would leave the library are treated as missing. A
// manifest or registry that is not valid JSON, or holds wrongly typed members, throws the JSON
// library's error.
BuiltIndex buildIndex (const LibraryPaths& paths);

// Writes index/browser-index.json in the library's text form through a temporary file. Returns
// false, leaving an earlier index whole, when it cannot be written (the index folder is not
// created here); text that is not valid UTF-8 throws the JSON library's type error 316 before
// anything is written.
[[nodiscard]] bool writeIndex (const std::vector<BrowserCard>& cards, const LibraryPaths& paths);

// The largest browse index that is read: far above any real library (an index of 100,000
// cards is 130 to 150 MB), so that a file no refresh wrote, however large or sparse, never
// takes the application's memory and time.
inline constexpr std::uint64_t kMaxBrowseIndexBytes = std::uint64_t{ 1024 } * 1024 * 1024;

// Reads leniently: a file that cannot be opened gives no cards; missing members take their
// defaults. The cards of a large index are parsed on worker threads of its own. A file that is not
// valid JSON or holds a wrongly typed member throws the JSON library's error; one larger than
// kMaxBrowseIndexBytes throws quor::core::FileTooLarge before a byte of it is read. An artwork
// reference, or a "quor_state" load reference, that would leave the library reads as empty, so
// nothing outside the library is ever opened through a card.
std::vector<BrowserCard> readIndex (const LibraryPaths& paths);

} // namespace quor::library
