/*
 * Tests how NKS controller assignments become a template's control mapping, and how a whole NKS
 * file becomes a template. Small helpers build decoded msgpack values directly for
 * nicaToControlMapping. importOf serialises an NksFileBuilder and passes its bytes to
 * importNksTemplateFromBytes. The cases cover page naming from sections, which array and map
 * entries are counted, the fields taken from the metadata chunk, and the inputs that leave ok
 * false.
 */
#include "quor/import/NksPresetImport.h"
#include "quor/import/NksTemplateImport.h"
#include "quor/import/testing/NksFixture.h"

#include <gtest/gtest.h>

using namespace quor::import;
using namespace quor::import::testing;
using quor::tmpl::TemplateKind;

namespace
{
MsgValue text (const std::string& value)
{
    return MsgValue::makeText (value);
}

// Builds one control as a map with an integer id and a text name. The section key is added only
// when a section is given, so an empty section means the control has none.
MsgValue control (int64_t id, const std::string& name, const std::string& section = {})
{
    auto map =
        MsgValue::makeMap ({ { "id", MsgValue::makeInteger (id) }, { "name", text (name) } });
    if (!section.empty())
        map.map["section"] = text (section);
    return map;
}

// Wraps the pages under the ni8 key, which is also where nicaFor in the fixture puts its page
// list.
MsgValue nicaOf (std::vector<MsgValue> pages)
{
    return MsgValue::makeMap ({ { "ni8", MsgValue::makeArray (std::move (pages)) } });
}

// The "NOW" argument is what the import writes to provenance.importedAt, as the template test
// checks. ok reports whether a template was produced.
quor::tmpl::QuorTemplate importOf (const NksFileBuilder& builder, bool& ok)
{
    const auto bytes = builder.bytes();
    return importNksTemplateFromBytes (bytes.data(), bytes.size(), "NOW", ok);
}

TEST (NksTemplateImport, NamesPagesAfterTheirMostFrequentSection)
{
    // A and B each appear on two controls, C on one, and one control has no section, so A and B
    // tie at two.
    const auto page = MsgValue::makeArray ({ control (0, "a1", "A"), control (1, "b1", "B"),
                                             control (2, "b2", "B"), control (3, "a2", "A"),
                                             control (4, "c", "C"), control (5, "none") });
    // Passing false puts the pages in voicePages; the next test passes true and gets fxPages
    // instead.
    const auto mapping = nicaToControlMapping (nicaOf ({ page }), false);
    ASSERT_EQ (mapping.voicePages.size(), 1u);
    EXPECT_EQ (mapping.voicePages[0].name, "A") << "a tie goes to the first in byte order";
    EXPECT_EQ (mapping.voicePages[0].shortName, "P1");
    // Every control stays on the page, including the one without a section; the sections only
    // choose the page name.
    EXPECT_EQ (mapping.voicePages[0].encoders.size(), 6u);
    EXPECT_TRUE (mapping.fxPages.empty());
}

TEST (NksTemplateImport, NumbersOnlyTheArrayPagesAndTheMapControls)
{
    const auto idAsText =
        MsgValue::makeMap ({ { "id", text ("7") }, { "name", text ("Text Id") } });
    // ni8 holds a text, then a page with a control, a text and a map whose id is text, then an
    // empty page.
    const auto nica =
        nicaOf ({ text ("not a page"),
                  MsgValue::makeArray ({ control (10, "Cutoff"), text ("between"), idAsText }),
                  MsgValue::makeArray() });
    const auto mapping = nicaToControlMapping (nica, true);
    // The leading text is not a page and is skipped, while the empty array still counts, so two
    // pages remain and the empty one is P2.
    ASSERT_EQ (mapping.fxPages.size(), 2u);
    EXPECT_TRUE (mapping.voicePages.empty());
    // With no sections on a page, its name falls back to "Page N", counted from one.
    EXPECT_EQ (mapping.fxPages[0].name, "Page 1");
    EXPECT_EQ (mapping.fxPages[1].name, "Page 2");
    EXPECT_EQ (mapping.fxPages[1].shortName, "P2");

    const auto& encoders = mapping.fxPages[0].encoders;
    // The text between the controls is dropped and the indices stay contiguous, so the text-id map
    // gets index 1, not 2.
    ASSERT_EQ (encoders.size(), 2u);
    EXPECT_EQ (encoders[0].index, 0);
    EXPECT_EQ (encoders[0].memberIndex, -1);
    EXPECT_EQ (encoders[0].descriptor.id, "10");
    EXPECT_EQ (encoders[0].descriptor.displayName, "Cutoff");
    EXPECT_EQ (encoders[0].descriptor.shortName, "Cutoff");
    EXPECT_EQ (encoders[0].descriptor.curve, "linear");
    EXPECT_EQ (encoders[1].index, 1);
    EXPECT_EQ (encoders[1].descriptor.id, "") << "an id that is not an integer";

    // When ni8 is not an array, the result equals a default-constructed mapping.
    EXPECT_EQ (nicaToControlMapping (MsgValue::makeMap ({ { "ni8", text ("x") } }), false),
               quor::tmpl::ControlMapping{});
}

TEST (NksTemplateImport, FillsTheTemplateFromNicaAndNisi)
{
    NksPresetSpec spec;
    // The FX device type is what makes the kind Fx; the bare file below has no metadata and gets
    // Instrument.
    spec.deviceType = "FX";
    bool ok = false;
    NksFileBuilder builder;
    builder.nisi (nisiFor (spec)).nica (nicaFor (spec));
    const auto result = importOf (builder, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (result.kind, TemplateKind::Fx);
    EXPECT_EQ (result.publicName, "Fixture Synth");
    EXPECT_EQ (result.identity.name, "Fixture Synth");
    EXPECT_EQ (result.identity.vendor, "Fixture Audio");
    EXPECT_EQ (result.provenance.source, "nks");
    EXPECT_EQ (result.provenance.importedAt, "NOW");
    EXPECT_EQ (result.controlMapping.fxPages.size(), 1u);
    // rawSource holds the NICA value as JSON text. Comparing parsed values checks the content
    // without depending on key order or spacing.
    EXPECT_EQ (nlohmann::json::parse (result.rawSource), msgToJson (nicaFor (spec)));
    EXPECT_EQ (result.rawSource.find (' '), std::string::npos) << "compact text";

    NksFileBuilder withoutNisi;
    withoutNisi.nica (nicaFor (spec));
    const auto bare = importOf (withoutNisi, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (bare.kind, TemplateKind::Instrument);
    EXPECT_EQ (bare.publicName, "");
    EXPECT_EQ (bare.identity.vendor, "");
}

TEST (NksTemplateImport, NoUsableNicaMeansNoTemplate)
{
    NksPresetSpec spec;
    // ok starts true, so the check shows that the import set it to false rather than leaving it
    // untouched.
    bool ok = true;
    NksFileBuilder noNica;
    // Only metadata is written, with no NICA chunk.
    noNica.nisi (nisiFor (spec));
    importOf (noNica, ok);
    EXPECT_FALSE (ok);

    NksFileBuilder badText;
    badText.nica (nicaOf ({ MsgValue::makeArray ({ control (1, "Bad \xFF name") }) }));
    importOf (badText, ok);
    EXPECT_FALSE (ok) << "text that is not UTF-8 cannot become the raw source";
}

TEST (NksTemplateImport, CoverageListsSevenRows)
{
    // Only the row count, one row's full content and another row's status are pinned here.
    const auto rows = nicaCoverage();
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[4], (CoverageRow{
                            "range/unit/curve",
                            "descriptor.min/max/unit/curve (DEFAULTED, pending plugin scan)", 1 }));
    EXPECT_EQ (rows[6].status, 2);
}
} // namespace
