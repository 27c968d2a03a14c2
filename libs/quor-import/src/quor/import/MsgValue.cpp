/*
 * Out-of-line members of MsgValue: the move assignment that leaves its source nil and empty, map
 * lookup, and factories that set the type tag together with its one matching member.
 */
#include "quor/import/MsgValue.h"

namespace quor::import
{

MsgValue& MsgValue::operator= (MsgValue&& other) noexcept
{
    // Without this check a self-move would wipe the value's own text, array and map in the reset
    // below.
    if (this == &other)
        return *this;

    type = other.type;
    boolean = other.boolean;
    integer = other.integer;
    text = std::move (other.text);
    array = std::move (other.array);
    map = std::move (other.map);

    other.type = kNil;
    other.boolean = false;
    other.integer = 0;
    other.text.clear();
    other.array.clear();
    other.map.clear();
    return *this;
}

const MsgValue* MsgValue::find (const std::string& key) const
{
    // Lookup on any non-map gives nullptr, so callers can probe a value without checking its type
    // first.
    if (type != kMap)
        return nullptr;
    auto it = map.find (key);
    return it == map.end() ? nullptr : &it->second;
}

MsgValue MsgValue::makeBoolean (bool value)
{
    MsgValue v;
    v.type = kBoolean;
    v.boolean = value;
    return v;
}

MsgValue MsgValue::makeInteger (int64_t value)
{
    MsgValue v;
    v.type = kInteger;
    v.integer = value;
    return v;
}

MsgValue MsgValue::makeText (std::string value)
{
    MsgValue v;
    v.type = kText;
    v.text = std::move (value);
    return v;
}

MsgValue MsgValue::makeArray (std::vector<MsgValue> elements)
{
    MsgValue v;
    v.type = kArray;
    v.array = std::move (elements);
    return v;
}

MsgValue MsgValue::makeMap (std::map<std::string, MsgValue> entries)
{
    MsgValue v;
    v.type = kMap;
    v.map = std::move (entries);
    return v;
}

} // namespace quor::import
