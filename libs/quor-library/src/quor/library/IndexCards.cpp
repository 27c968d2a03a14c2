#include "quor/library/IndexCards.h"

#include "quor/core/JsonNumbers.h"
#include "quor/core/JsonText.h"
#include "quor/library/MemberArraySplit.h"
#include "quor/library/ParallelFor.h"
#include "quor/preset/JsonFields.h"
#include "quor/preset/SafeNames.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace quor::library
{
using nlohmann::json;
using namespace quor::preset::fields;

namespace
{
const std::string kQuorState = "quor_state";

void makeReferencesSafe (BrowserCard& card)
{
    card.loadRef = safeLoadRef (card.loadMechanism, card.loadRef);
    if (!card.imageRef.empty() && !quor::preset::isSafeRelativePath (card.imageRef))
        card.imageRef.clear();
}

BrowserCard cardFromJson (const json& j)
{
    BrowserCard c;
    c.presetId = readText (j, "presetId");
    c.title = readText (j, "title");
    c.subtitle = readText (j, "subtitle");
    c.imageRef = readText (j, "imageRef");
    c.category = readText (j, "category");
    c.character = readText (j, "character");
    c.vendor = readText (j, "vendor");
    c.product = readText (j, "product");
    c.favorite = readBool (j, "favorite", false);
    c.kind = readText (j, "kind");
    c.bank = readText (j, "bank");
    c.pack = readText (j, "pack");
    c.author = readText (j, "author");
    c.loadMechanism = readText (j, "loadMechanism");
    c.loadRef = readText (j, "loadRef");
    c.sourceDependent = readBool (j, "sourceDependent", false);
    c.pluginPath = readText (j, "pluginPath");
    c.pluginFormat = readText (j, "pluginFormat");
    c.pluginUniqueId = readText (j, "pluginUniqueId");
    if (const auto macros = j.find ("macros"); macros != j.end())
        for (const auto& element : *macros)
            c.macros.push_back (
                { readInt32 (element, "paramIndex", 0), readText (element, "label") });
    makeReferencesSafe (c);
    return c;
}

// A card member the stream reader fills: a text, a flag or the macro list.
struct CardMember
{
    std::string_view name;
    std::string BrowserCard::*text = nullptr;
    bool BrowserCard::*flag = nullptr;
};

// In the order the index is written, so that the next member is nearly always the next entry.
constexpr CardMember kCardMembers[] = {
    { "author", &BrowserCard::author },
    { "bank", &BrowserCard::bank },
    { "category", &BrowserCard::category },
    { "character", &BrowserCard::character },
    { "favorite", nullptr, &BrowserCard::favorite },
    { "imageRef", &BrowserCard::imageRef },
    { "kind", &BrowserCard::kind },
    { "loadMechanism", &BrowserCard::loadMechanism },
    { "loadRef", &BrowserCard::loadRef },
    { "macros" },
    { "pack", &BrowserCard::pack },
    { "pluginFormat", &BrowserCard::pluginFormat },
    { "pluginPath", &BrowserCard::pluginPath },
    { "pluginUniqueId", &BrowserCard::pluginUniqueId },
    { "presetId", &BrowserCard::presetId },
    { "product", &BrowserCard::product },
    { "sourceDependent", nullptr, &BrowserCard::sourceDependent },
    { "subtitle", &BrowserCard::subtitle },
    { "title", &BrowserCard::title },
    { "vendor", &BrowserCard::vendor },
};
constexpr std::size_t kMemberCount = std::size (kCardMembers);
constexpr std::size_t kUnknownMember = kMemberCount;
constexpr std::size_t kMacrosMember = 9;
static_assert (kCardMembers[kMacrosMember].name == "macros");

// Parser events of one card of an ordinary index (an object whose members have the right kinds),
// filling the card as they come. Every event it does not expect (a member of the wrong kind, a
// syntax error, nesting too deep) stops the parse: the text then goes to the document reader,
// which decides what it gives.
class CardStream
{
public:
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit CardStream (BrowserCard& cardIn)
        : card (cardIn)
    {
    }

    bool finished() const { return where == Where::end; }

    bool null()
    {
        if (skipping)
            return endSkippedValue();
        if (where == Where::cardValue && member == kMacrosMember)
        {
            card.macros.clear(); // null iterates as nothing
            where = Where::card;
            return true;
        }
        return false;
    }

    bool boolean (bool value)
    {
        if (skipping)
            return endSkippedValue();
        if (where == Where::cardValue && kCardMembers[member].flag != nullptr)
        {
            card.*kCardMembers[member].flag = value;
            where = Where::card;
            return true;
        }
        if (where == Where::macroValue && macroMember == MacroMember::paramIndex)
            return setParamIndex (value ? 1 : 0);
        return false;
    }

    bool number_integer (std::int64_t value)
    {
        if (skipping)
            return endSkippedValue();
        return where == Where::macroValue && macroMember == MacroMember::paramIndex &&
               setParamIndex (quor::core::fittedInt32 (value));
    }

    bool number_unsigned (std::uint64_t value)
    {
        if (skipping)
            return endSkippedValue();
        return where == Where::macroValue && macroMember == MacroMember::paramIndex &&
               setParamIndex (quor::core::fittedInt32 (value));
    }

    bool number_float (double value, const string_t&)
    {
        if (skipping)
            return endSkippedValue();
        return where == Where::macroValue && macroMember == MacroMember::paramIndex &&
               setParamIndex (quor::core::fittedInt32 (value));
    }

    bool string (string_t& value)
    {
        if (skipping)
            return endSkippedValue();
        if (where == Where::cardValue && kCardMembers[member].text != nullptr)
        {
            card.*kCardMembers[member].text = value;
            where = Where::card;
            return true;
        }
        if (where == Where::macroValue && macroMember == MacroMember::label)
        {
            card.macros.back().label = value;
            where = Where::macro;
            return true;
        }
        return false;
    }

    bool binary (binary_t&) { return false; }

    bool start_object (std::size_t)
    {
        if (skipping)
            return enterSkipped();
        switch (where)
        {
            case Where::start:
                return enter (Where::card);
            case Where::macros:
                card.macros.emplace_back();
                return enter (Where::macro);
            default:
                return false;
        }
    }

    bool start_array (std::size_t)
    {
        if (skipping)
            return enterSkipped();
        if (where == Where::cardValue && member == kMacrosMember)
        {
            card.macros.clear();
            return enter (Where::macros);
        }
        return false;
    }

    bool end_object()
    {
        if (skipping)
            return leaveSkipped();
        if (where == Where::card)
            makeReferencesSafe (card);
        return leave();
    }

    bool end_array()
    {
        if (skipping)
            return leaveSkipped();
        return leave();
    }

    bool key (string_t& name)
    {
        if (skipping)
            return true;
        switch (where)
        {
            case Where::card:
                member = findMember (name);
                if (member == kUnknownMember)
                    return skipValue();
                where = Where::cardValue;
                return true;
            case Where::macro:
                macroMember = name == "paramIndex" ? MacroMember::paramIndex
                              : name == "label"    ? MacroMember::label
                                                   : MacroMember::unknown;
                if (macroMember == MacroMember::unknown)
                    return skipValue();
                where = Where::macroValue;
                return true;
            default:
                return false;
        }
    }

    template <typename Exception>
    bool parse_error (std::size_t, const std::string&, const Exception&)
    {
        return false;
    }

private:
    // Where the stream stands; the "...Value" places wait for a member's value.
    enum class Where
    {
        start,
        card,
        cardValue,
        macros,
        macro,
        macroValue,
        end,
    };
    enum class MacroMember
    {
        paramIndex,
        label,
        unknown,
    };

    // The place a value of an object member or array element returns to once read.
    static Where parentOf (Where place)
    {
        switch (place)
        {
            case Where::card:
                return Where::end;
            case Where::macros:
                return Where::card;
            case Where::macro:
                return Where::macros;
            default:
                return Where::end;
        }
    }

    static int depthOf (Where place)
    {
        switch (place)
        {
            case Where::card:
            case Where::cardValue:
                return 3;
            case Where::macros:
                return 4;
            default:
                return 5;
        }
    }

    std::size_t findMember (std::string_view name)
    {
        for (std::size_t step = 0; step < kMemberCount; ++step)
        {
            const auto i = (nextMember + step) % kMemberCount;
            if (kCardMembers[i].name == name)
            {
                nextMember = i + 1;
                return i;
            }
        }
        return kUnknownMember;
    }

    bool setParamIndex (std::optional<std::int32_t> index)
    {
        if (!index)
            return false;
        card.macros.back().paramIndex = *index;
        where = Where::macro;
        return true;
    }

    bool enter (Where place)
    {
        where = place;
        return true;
    }

    bool leave()
    {
        where = parentOf (where);
        return true;
    }

    // An unknown member's value is read past, however deep, within the nesting limit.
    bool skipValue()
    {
        skipping = true;
        skipDepth = 0;
        return true;
    }

    bool enterSkipped()
    {
        ++skipDepth;
        return depthOf (where) + skipDepth <= quor::core::kMaxJsonNesting;
    }

    bool leaveSkipped()
    {
        if (--skipDepth == 0)
            skipping = false;
        return true;
    }

    bool endSkippedValue()
    {
        if (skipDepth == 0)
            skipping = false;
        return true;
    }

    BrowserCard& card;
    Where where = Where::start;
    std::size_t member = 0;
    std::size_t nextMember = 0;
    MacroMember macroMember = MacroMember::unknown;
    bool skipping = false;
    int skipDepth = 0;
};

// A hint that the memory may be backed by huge pages: only whole huge pages inside it are named.
void adviseHugePages (const void* memory, std::size_t size)
{
    constexpr std::uintptr_t hugePage = std::uintptr_t{ 2 } << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t> (memory) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t> (memory) + size) & ~(hugePage - 1);
    if (end > begin)
        (void) ::madvise (reinterpret_cast<void*> (begin), end - begin, MADV_HUGEPAGE);
}

// One card element; false when it is not an ordinary card. Runs on worker threads, so it never
// throws: a failure of any kind (lack of memory) hands the text to the document reader, which
// meets it again on the caller's thread.
bool streamCard (std::string_view element, BrowserCard& card) noexcept
{
    // The JSON library passes over a byte order mark at the start of what it parses; before a card
    // inside the index one is damage, and what is not an object is no ordinary card either.
    const auto first = element.find_first_not_of (" \t\n\r");
    if (first == std::string_view::npos || element[first] != '{')
        return false;
    try
    {
        CardStream stream (card);
        return json::sax_parse (element.begin(), element.end(), &stream) && stream.finished();
    }
    catch (...)
    {
        return false;
    }
}

// Whether the document with every card replaced by 0 is valid JSON whose "cards" member is an
// array of as many elements as the cut found, nesting within the limit.
bool holdsCardsAsCut (const std::string& skeleton, std::size_t count)
{
    try
    {
        const auto document = quor::core::parseJsonText (skeleton);
        const auto array = document.find ("cards");
        return document.is_object() && array != document.end() && array->is_array() &&
               array->size() == count;
    }
    catch (const json::exception&)
    {
        return false;
    }
}
} // namespace

std::string safeLoadRef (const std::string& mechanism, const std::string& ref)
{
    if (mechanism == kQuorState && !ref.empty() && !quor::preset::isSafeRelativePath (ref))
        return {};
    return ref;
}

std::vector<BrowserCard> readIndexCardsWhole (std::string_view text)
{
    return readEach (quor::core::parseJsonText (text), "cards", cardFromJson);
}

std::optional<std::vector<BrowserCard>> streamIndexCards (std::string_view text)
{
    const auto split = splitMemberArray (text, "cards");
    if (!split || !holdsCardsAsCut (split->skeleton, split->elements.size()))
        return std::nullopt;

    const auto count = split->elements.size();
    // The cards of a large index fill tens of megabytes of fresh memory; see LargeFileText.h.
    std::vector<BrowserCard> cards;
    cards.reserve (count);
    adviseHugePages (cards.data(), count * sizeof (BrowserCard));
    cards.resize (count);
    std::atomic<bool> ordinary{ true };
    parallelFor (count,
                 [&] (std::size_t i)
                 {
                     if (ordinary.load (std::memory_order_relaxed) &&
                         !streamCard (split->elements[i], cards[i]))
                         ordinary.store (false, std::memory_order_relaxed);
                 });
    if (!ordinary)
        return std::nullopt;
    return cards;
}

std::vector<BrowserCard> readIndexCards (std::string_view text)
{
    if (auto cards = streamIndexCards (text))
        return std::move (*cards);
    return readIndexCardsWhole (text);
}

} // namespace quor::library
