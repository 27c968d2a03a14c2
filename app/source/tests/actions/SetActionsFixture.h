#pragma once

// The set actions' fixture: the main component on the real model, with helpers that read what
// a set folder holds, so a test can tell a set left exactly as it was.

#include "ActionsFixture.h"

#include <iostream>
#include <map>
#include <sys/stat.h>

namespace actionstest
{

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

class SetActions : public ActionsTest
{
protected:
    juce::File sets() { return home.getChildFile ("sets"); }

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
