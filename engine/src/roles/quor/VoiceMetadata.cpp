/*
 * Builds and orders the voice browser list. appendBuiltInVoiceMetadata adds one BuiltInRole entry
 * per role descriptor, looking up its family name and default style name. sortVoiceMetadataIndex
 * then orders the whole index, including any sample entries added elsewhere.
 */
#include "quor/VoiceMetadata.h"

#include "quor/Roles.h"

#include <algorithm>

namespace quor
{
void appendBuiltInVoiceMetadata (VoiceMetadataIndex& index)
{
    for (const auto& role : kRoleMachineDescriptors)
    {
        VoiceMetadataEntry entry;
        entry.kind = VoiceMetadataEntry::BuiltInRole;
        entry.family = role.family;
        entry.role = role.id;
        entry.familyName = voiceFamilyName (role.family);
        entry.name = std::string (role.name);
        // The style name stays empty when the role's default style is not found.
        if (const auto* style = findStyle (role.defaultStyle))
            entry.styleName = style->name;
        index.push_back (std::move (entry));
    }
}

void sortVoiceMetadataIndex (VoiceMetadataIndex& index)
{
    // Family 0 ranks as 256, so it sorts after families 1 to 255.
    auto familyRank = [] (VoiceFamilyId f) { return f == 0 ? 256 : int (f); };
    std::stable_sort (index.begin(), index.end(),
                      [&] (const VoiceMetadataEntry& a, const VoiceMetadataEntry& b)
                      {
                          if (familyRank (a.family) != familyRank (b.family))
                              return familyRank (a.family) < familyRank (b.family);
                          if (a.kind != b.kind)
                              return a.kind < b.kind;
                          // Only samples compare by name; two roles of one family fall through to
                          // the sort key, and stable_sort keeps append order among entries that
                          // are still equal.
                          if (a.kind == VoiceMetadataEntry::Sample && a.name != b.name)
                              return a.name < b.name;
                          return a.sortKey < b.sortKey;
                      });
}
} // namespace quor
