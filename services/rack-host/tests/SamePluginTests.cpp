/*
 * Tests isSamePlugin with table rows of two namings and the expected answer. The rows set out the
 * rule. Where both sides carry an id, the id decides, ignoring case and leading zeros. An id that
 * is no id ("zz") gives false even when the name and bundle agree. Where either side lacks an id,
 * the name and the bundle's file name must both agree, ignoring case, folder and a trailing slash.
 * An empty bundle or name, or a name with an embedded NUL, never matches. The second test feeds
 * whole Slot values, whose identity fields and name serve as the naming.
 */
#include "kavra/rack/host/SamePlugin.h"

#include <gtest/gtest.h>

using kavra::rack::host::isSamePlugin;
using kavra::rack::host::PluginNaming;

// One slot and one card or instance, asked both ways round: a set's slot (often without an id)
// against what is loaded into it or offered for it.
TEST (SamePlugin, IdsDecideWhereBothHaveOneElseTheNameAndTheBundleMust)
{
    const struct
    {
        const char* name;
        // The loop below checks a against b and b against a, so every row also proves the
        // comparison is symmetric.
        PluginNaming a, b;
        // Expected answer for both orders; "Comp" against "Comp 2" is true only because the ids
        // agree, while "Comp.vst3" against "Comp2.vst3" is false because the bundle name must
        // match whole, not as a prefix.
        bool same;
    } cases[] = {
        { "the same id, other bundles and names",
          { "1a2b3c", "/old/Comp.vst3", "Comp" },
          { "1a2b3c", "/new/Other.vst3", "Comp 2" },
          true },
        { "the same id, upper-cased and padded",
          { "001A2B3C", "", "" },
          { "1a2b3c", "", "" },
          true },
        { "another plug-in of the same bundle",
          { "1a2b3c", "/p/Pack.vst3", "Comp" },
          { "1a2b3d", "/p/Pack.vst3", "Comp" },
          false },
        { "an id that is no id",
          { "zz", "/p/Comp.vst3", "Comp" },
          { "zz", "/p/Comp.vst3", "Comp" },
          false },
        { "no id: the same name and bundle, installed elsewhere",
          { "", "/gone/Comp.vst3", "Compressor" },
          { "1a2b3c", "/usr/lib/vst3/Comp.vst3/", "Compressor" },
          true },
        { "no id: the name and bundle ignoring case",
          { "", "/p/comp.VST3", "compressor" },
          { "", "/q/Comp.vst3", "Compressor" },
          true },
        { "no id: the same name from another maker",
          { "", "/p/Comp.vst3", "Compressor" },
          { "1a2b3c", "/p/OtherMakerComp.vst3", "Compressor" },
          false },
        { "no id: the same bundle, another plug-in's name",
          { "", "/p/Pack.vst3", "Comp" },
          { "", "/p/Pack.vst3", "Gate" },
          false },
        { "no id: a product name that the plug-in's own name adds to",
          { "", "/p/Diva.vst3", "Diva" },
          { "1a2b3c", "/q/Diva.vst3", "DIVA (x64)" },
          true },
        { "no id: the same name, the bundle a prefix of the other's",
          { "", "/p/Comp.vst3", "Comp" },
          { "", "/p/Comp2.vst3", "Comp" },
          false },
        { "no id and no bundle", { "", "", "Comp" }, { "", "", "Comp" }, false },
        { "no id and no name", { "", "/p/Comp.vst3", "" }, { "", "/p/Comp.vst3", "" }, false },
        { "no id: a NUL in the name",
          { "", "/p/Comp.vst3", std::string ("Comp\0x", 6) },
          { "", "/p/Comp.vst3", "Comp" },
          false },
    };
    for (const auto& c : cases)
    {
        // Names the failing row in gtest output, since every row runs under the same test name.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isSamePlugin (c.a, c.b), c.same);
        EXPECT_EQ (isSamePlugin (c.b, c.a), c.same);
    }
}

// A slot and what is put into it: the slot's unique id, bundle and name are its naming, so a
// plug-in loaded again from elsewhere is the same one, and a live input is no plug-in at all.
TEST (SamePlugin, SlotsAreNamedByTheirIdentity)
{
    // Builds a Slot with only the unique id, bundle path and name set; every other field keeps its
    // default, so only these three can decide the comparison.
    const auto slot = [] (std::string uniqueId, std::string path, std::string name)
    {
        quor::core::Slot s;
        s.identityUniqueId = std::move (uniqueId);
        s.identityPath = std::move (path);
        s.name = std::move (name);
        return s;
    };
    const struct
    {
        const char* name;
        quor::core::Slot held, put;
        // held is what the slot had, put is what is loaded into it; "two live inputs" have a name
        // but neither id nor bundle, so they never count as the same plug-in.
        bool same;
    } cases[] = {
        { "the same id, renamed slot", slot ("1a2b3c", "/p/Delay.vst3", "FX 1"),
          slot ("1a2b3c", "/q/Delay.vst3", "Delay"), true },
        { "another id", slot ("1a2b3c", "/p/Delay.vst3", "Delay"),
          slot ("4d5e6f", "/p/Chorus.vst3", "Chorus"), false },
        { "a set's slot without an id, the same bundle and name",
          slot ("", "/old/Delay.vst3", "Delay"), slot ("1a2b3c", "/new/Delay.vst3", "Delay"),
          true },
        { "two live inputs", slot ("", "", "Studio"), slot ("", "", "Studio"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Checked in one order only, held against put.
        EXPECT_EQ (isSamePlugin (c.held, c.put), c.same);
    }
}
