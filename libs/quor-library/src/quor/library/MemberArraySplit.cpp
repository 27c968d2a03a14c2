/*
 * Splits one top-level array member out of a JSON text in a single forward pass. Splitter walks
 * every byte, skipping strings and counting bracket depth. At depth 1 it recognises member names;
 * on the wanted name it arms itself, so the next '[' opens the array. Inside that array at depth
 * 2, each comma or the closing ']' ends an element: endElement records a view of it and copies the
 * text before it, plus a 0, into the skeleton. For {"a":[1, {"b":2}]} the elements are "1" and "
 * {"b":2}" and the skeleton is {"a":[0,0]}.
 */
#include "quor/library/MemberArraySplit.h"

namespace quor::library
{
namespace
{
bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks (std::string_view text, std::size_t i)
{
    while (i < text.size() && isBlank (text[i]))
        ++i;
    return i;
}

bool onlyBlanks (std::string_view text)
{
    return skipBlanks (text, 0) == text.size();
}

// Scans the top-level object once. Finds the named member's array and cuts it into elements.
class Splitter
{
public:
    Splitter (std::string_view textIn, std::string_view nameIn)
        : text (textIn)
        , name (nameIn)
    {
    }

    std::optional<MemberArraySplit> run()
    {
        auto i = skipBlanks (text, 0);
        if (i == text.size() || text[i] != '{')
            return std::nullopt;
        for (; i < text.size(); ++i)
            if (!step (i))
                return std::nullopt;
        if (!found || inArray)
            return std::nullopt;
        split.skeleton.append (text.substr (copiedUpTo));
        return std::move (split);
    }

private:
    // Handles the byte at i (and any it consumes, moving i); false gives up.
    bool step (std::size_t& i)
    {
        const char c = text[i];
        if (c == '"')
            return string (i);
        if (c == '[' || c == '{')
            return open (i, c);
        if (c == ']' || c == '}')
            return close (i, c);
        if (c == ',' && inArray && depth == 2)
            endElement (i);
        return true;
    }

    // Called on an opening quote; it leaves i on the closing quote. A backslash skips the byte
    // after it, so an escaped quote does not end the string. A text that ends inside a string
    // gives up.
    bool string (std::size_t& i)
    {
        const auto start = i + 1;
        bool escaped = false;
        for (i = start; i < text.size() && text[i] != '"'; ++i)
            if (text[i] == '\\')
            {
                escaped = true;
                ++i;
            }
        if (i >= text.size())
            return false;
        // Only member names of the top-level object matter. Strings deeper down, including those
        // inside the array's elements, are stepped over whole.
        if (depth != 1)
            return true;
        auto next = skipBlanks (text, i + 1);
        if (next >= text.size() || text[next] != ':')
            return true; // a value, not a member name
        if (escaped)
            return false;
        if (text.substr (start, i - start) != name)
            return true;
        if (found)
            return false;
        found = true;
        next = skipBlanks (text, next + 1);
        if (next >= text.size() || text[next] != '[')
            return false;
        armed = true;
        i = next - 1; // the loop moves on to the '['
        return true;
    }

    bool open (std::size_t i, char c)
    {
        ++depth;
        if (armed && depth == 2 && c == '[')
        {
            armed = false;
            inArray = true;
            elementStart = i + 1;
        }
        return true;
    }

    bool close (std::size_t i, char c)
    {
        if (inArray && depth == 2)
        {
            if (c != ']')
                return false;
            const auto last = text.substr (elementStart, i - elementStart);
            // An empty array such as [] or [ ] gives no elements. After a comma, even a blank tail
            // is kept: "[1,]" gives "1" and "". Parsing that empty element then rejects the
            // trailing comma, just as a whole-document parse would.
            if (!split.elements.empty() || !onlyBlanks (last))
                endElement (i);
            inArray = false;
        }
        --depth;
        return true;
    }

    void endElement (std::size_t end)
    {
        split.elements.push_back (text.substr (elementStart, end - elementStart));
        split.skeleton.append (text.substr (copiedUpTo, elementStart - copiedUpTo));
        split.skeleton.push_back ('0');
        // copiedUpTo lands on the separator itself, so the comma or ']' that ended this element is
        // copied into the skeleton with the next piece.
        copiedUpTo = end;
        elementStart = end + 1;
    }

    std::string_view text;
    std::string_view name;
    MemberArraySplit split;
    int depth = 0;
    bool found = false;
    bool armed = false;
    bool inArray = false;
    std::size_t elementStart = 0;
    std::size_t copiedUpTo = 0;
};
} // namespace

std::optional<MemberArraySplit> splitMemberArray (std::string_view text, std::string_view name)
{
    return Splitter (text, name).run();
}

} // namespace quor::library
