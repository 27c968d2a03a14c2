#pragma once

// The set actions' fixture: the main component on the real model, with helpers that read what
// a set folder holds, so a test can tell a set left exactly as it was.

#include "ActionsFixture.h"
#include "FilePath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace actionstest
{

inline nlohmann::json projectOf (const juce::File& set)
{
    return nlohmann::json::parse (
        set.getChildFile ("project.json").loadFileAsString().toStdString());
}

inline std::string bytesOf (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

// What shows a file was left alone: its kind, permission bits and owner, a link's text, and a
// regular file's bytes (read in blocks and hashed: one may be 256 MB); "gone" when nothing is
// there.
inline std::string fingerprint (const std::filesystem::path& file)
{
    struct stat info
    {
    };
    if (::lstat (file.c_str(), &info) != 0)
        return "gone";
    auto print = std::to_string (info.st_mode) + " " + std::to_string (info.st_uid);
    if (S_ISLNK (info.st_mode))
        print += " -> " + std::filesystem::read_symlink (file).string();
    if (!S_ISREG (info.st_mode))
        return print;
    std::ifstream in (file, std::ios::binary);
    std::vector<char> block (1 << 20);
    std::uint64_t hash = 14695981039346656037ull, size = 0;
    while (in.read (block.data(), (std::streamsize) block.size()) || in.gcount() > 0)
    {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            hash = (hash ^ (unsigned char) block[(std::size_t) i]) * 1099511628211ull;
        size += (std::uint64_t) in.gcount();
    }
    return print + " " + std::to_string (size) + " " + std::to_string (hash);
}

// What stands at a path, never followed: "link -> <target text>", "file <bytes>", "folder",
// "other" or "gone".
inline std::string entryAt (const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status (path, error);
    if (error || !std::filesystem::exists (status))
        return "gone";
    if (std::filesystem::is_symlink (status))
        return "link -> " + std::filesystem::read_symlink (path).string();
    if (std::filesystem::is_regular_file (status))
        return "file " + bytesOf (path);
    return std::filesystem::is_directory (status) ? "folder" : "other";
}

// Hands the folder and everything in it to the user and group, links themselves included.
inline bool chownAll (const std::filesystem::path& folder, uid_t user, gid_t group)
{
    bool ok = ::lchown (folder.c_str(), user, group) == 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder))
        ok = ::lchown (entry.path().c_str(), user, group) == 0 && ok;
    return ok;
}

// Every entry under a folder with its kind and permission bits, and the bytes of each regular
// file (never opening a link, FIFO or device), for "left exactly as it was".
inline std::map<juce::String, std::pair<juce::MemoryBlock, int>>
    filesUnder (const juce::File& folder)
{
    std::map<juce::String, std::pair<juce::MemoryBlock, int>> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*",
                                                            juce::File::findFilesAndDirectories |
                                                                juce::File::ignoreHiddenFiles))
    {
        const auto& file = entry.getFile();
        struct stat info
        {
        };
        ::lstat (file.getFullPathName().toRawUTF8(), &info);
        juce::MemoryBlock bytes;
        if (S_ISREG (info.st_mode))
            file.loadFileAsData (bytes);
        files[file.getRelativePathFrom (folder)] = { bytes, (int) info.st_mode };
    }
    return files;
}

inline bool setModeOf (const juce::File& file, mode_t mode)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
}

// The names in a folder, sorted.
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& child :
         folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (child.getFileName());
    names.sort (false);
    return names;
}

// Writes a picture of the window as <name>.png into the folder KAVRA_SCREENSHOT_DIR names, for
// scripts/screenshots.sh; nothing when it is not set.
inline void writeScreenshotImage (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("KAVRA_SCREENSHOT_DIR", {});
    if (dir.isEmpty())
        return;
    const auto file = juce::File (dir).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

class SetActions : public ActionsTest
{
protected:
    juce::File sets() { return home.getChildFile ("sets"); }

    // A new set with the synth as track 1's voice and `effects` gain effects after it, saved as
    // <name>.quorrack in sets().
    juce::File savedPlainSet (const juce::String& name, int effects = 1)
    {
        main->doNewSet();
        loadVoice (0);
        loadEffects (0, effects);
        const auto saved = sets().getChildFile (name + ".quorrack");
        main->saveSetTo (saved);
        EXPECT_EQ (main->currentSet(), saved) << main->setProblem();
        return saved;
    }

    // For a test that needs audio blocks to reach a plug-in: whether they can here. On a machine
    // without a sound card or a JACK server the engine runs silent and the test skips, unless the
    // test script promised a server (KAVRA_EXPECT_JACK).
    bool audioBlocksRun() const
    {
        return model->engine.isAudioRunning() || std::getenv ("KAVRA_EXPECT_JACK") != nullptr;
    }

    bool logged (const testplugins::LogCapture& log, const juce::String& start)
    {
        for (const auto& line : log.lines())
            if (line.startsWith (start))
                return true;
        return false;
    }

    // Changes the value of `changedTrack`'s voice and saves to `target` (the set itself, or
    // another folder): the save must fail with each of `reasons` in its message, show it in the
    // window, name no temporary folder, and leave every file of the set as it was. (A held
    // slot's change is saved under a new name: a test of held files turns another voice.)
    void expectSaveFails (const juce::File& set, const juce::File& target,
                          const juce::StringArray& reasons, int changedTrack = 0)
    {
        const auto before = filesUnder (set);
        const auto current = main->currentSet();
        model->controller.apply (quor::core::SetParameter{ changedTrack, kVoice, "p0", 0.9f });
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        testplugins::LogCapture log;
        main->saveSetTo (target);
        EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.text();
        EXPECT_TRUE (main->setProblem().startsWith ("Couldn't save the set"));
        std::cout << "[ message  ] " << main->setProblem().replace ("\n", ": ") << "\n";
        for (const auto& reason : reasons)
            EXPECT_TRUE (main->setProblem().contains (reason)) << main->setProblem();
        EXPECT_FALSE (main->setProblem().contains (".saving-")) << main->setProblem();
        EXPECT_NE (main->setProblemAlert(), nullptr);
        EXPECT_EQ (main->currentSet(), current);
        EXPECT_TRUE (filesUnder (set) == before) << "the set on disk changed";
    }

    void expectResaveFails (const juce::File& set, const juce::StringArray& reasons)
    {
        expectSaveFails (set, set, reasons);
    }
};

} // namespace actionstest
