/*
 * Resolves the interface's font family and medium style once per run and builds plain and medium
 * fonts from them.
 */
#include "quor/ui/Theme.h"

namespace quor::ui::theme
{
namespace
{
const juce::String designFamily{ "Avenir Next" };
const juce::String fallbackFamily{ "DejaVu Sans" };

bool isInstalled (const juce::String& family)
{
    return juce::Font::findAllTypefaceNames().contains (family);
}

juce::String pickMediumStyle (const juce::String& family)
{
    const auto styles = juce::Font::findAllTypefaceStyles (family);
    if (styles.contains ("Medium"))
        return "Medium";
    // Without a "Medium" style, the first of these that the family has wins. Failing those, the
    // family's first listed style is used, or "Regular" when it lists none.
    for (auto regular : { "Regular", "Book", "Roman" })
        if (styles.contains (regular))
            return regular;
    return styles.isEmpty() ? juce::String ("Regular") : styles[0];
}
} // namespace

const juce::String& fontFamily()
{
    // A function-local static is worked out on the first call only, so a font installed later is
    // not picked up.
    static const juce::String family = isInstalled (designFamily) ? designFamily : fallbackFamily;
    return family;
}

const juce::String& mediumStyle()
{
    static const juce::String style = pickMediumStyle (fontFamily());
    return style;
}

juce::Font plain (float height)
{
    return juce::Font (fontFamily(), height, juce::Font::plain);
}

juce::Font medium (float height)
{
    return juce::Font (fontFamily(), mediumStyle(), height);
}
} // namespace quor::ui::theme
