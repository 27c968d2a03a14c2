// The decoder must never size a buffer from a count in the input: a file that claims a 4 GiB
// text or a 65535-element array but carries a few bytes costs a few bytes. This binary replaces
// the global operator new to see the largest single request, so it lives apart from the other
// tests (which keep the sanitizers' own allocator checks).
#include "quor/import/MsgpackDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

using namespace quor::import;
using Bytes = std::vector<unsigned char>;

// ---- Largest single allocation, to prove that counts from the input are never trusted --------

namespace
{
size_t largestAllocation = 0;
bool trackingAllocations = false;
} // namespace

void* operator new (size_t size)
{
    if (trackingAllocations && size > largestAllocation)
        largestAllocation = size;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, size_t) noexcept
{
    std::free (p);
}

namespace
{

MsgValue decode (const Bytes& bytes, bool& ok)
{
    return decodeMsgpack (bytes.data(), bytes.size(), ok);
}

TEST (MsgpackDecoder, NeverAllocatesMoreThanTheInputCouldHold)
{
    // Each input claims a huge text or count but carries only a few bytes.
    const std::vector<Bytes> cases{
        { 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b' },
        { 0xDC, 0xFF, 0xFF, 0x01, 0x02 },
        { 0x91, 0xDC, 0xFF, 0xFF, 0xC0 },
        { 0xDE, 0xFF, 0xFF, 0xA1, 'k', 0x01 },
    };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (bytes));
        bool ok = true;
        largestAllocation = 0;
        trackingAllocations = true;
        {
            const auto value = decode (bytes, ok);
        }
        trackingAllocations = false;
        EXPECT_FALSE (ok);
        EXPECT_LE (largestAllocation, 8 * sizeof (MsgValue));
    }
}

} // namespace
