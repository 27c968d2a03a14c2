#pragma once

// One decoded MessagePack value: the tree that the NKS chunk readers hand to the importers.
// Only the members of the value's type are filled; the others stay empty (false, 0, "").
// Map keys are texts ordered by their bytes; a value whose key is not a text never gets here.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quor::import
{

struct MsgValue
{
    // The type tags are stored as plain numbers so that callers can switch on them.
    enum : int32_t
    {
        kNil = 0,
        kBoolean = 1,
        kInteger = 2,
        kText = 3,
        kArray = 4,
        kMap = 5
    };

    int32_t type = kNil;
    bool boolean = false;
    int64_t integer = 0;
    std::string text; // bytes as stored, not checked for UTF-8
    std::vector<MsgValue> array;
    std::map<std::string, MsgValue> map; // std::string compares its bytes as unsigned

    MsgValue() = default;
    MsgValue (const MsgValue&) = default;
    MsgValue& operator= (const MsgValue&) = default;

    // A moved-from value is nil with every member empty, not just "valid but unspecified".
    MsgValue (MsgValue&& other) noexcept { *this = std::move (other); }
    MsgValue& operator= (MsgValue&& other) noexcept;

    bool isNil() const { return type == kNil; }
    bool isBoolean() const { return type == kBoolean; }
    bool isInteger() const { return type == kInteger; }
    bool isText() const { return type == kText; }
    bool isArray() const { return type == kArray; }
    bool isMap() const { return type == kMap; }

    // The value stored under key when this is a map holding it, else nullptr.
    const MsgValue* find (const std::string& key) const;

    static MsgValue makeBoolean (bool value);
    static MsgValue makeInteger (int64_t value);
    static MsgValue makeText (std::string value);
    static MsgValue makeArray (std::vector<MsgValue> elements = {});
    static MsgValue makeMap (std::map<std::string, MsgValue> entries = {});

    friend bool operator== (const MsgValue&, const MsgValue&) = default;
};

} // namespace quor::import
