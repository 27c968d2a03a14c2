// An effect whose state is as large as its two parameters say: "kib" (0..262144) times 1,024
// bytes plus "bytes" (0..1023), at least the 12-byte header. The state is the text "KBIG", the
// two values as 32-bit integers, and filler bytes in a fixed pattern. A restored state sets the
// two parameters from its header only when it is whole (the right size, every filler byte in
// place); any other restores them to 0, so a host can tell a state that came back whole. Audio
// passes through unchanged.

#include "TestProcessorBase.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

constexpr int kMostKiB = 262144;
constexpr int kMostBytes = 1023;
constexpr std::size_t kHeaderBytes = 12;
const char kMagic[4] = { 'K', 'B', 'I', 'G' };

// The filler byte at each offset of the state: a pattern of 251 bytes, so that a byte lost or
// moved anywhere shows.
constexpr std::size_t kPatternBytes = 251;

const std::array<unsigned char, kPatternBytes>& pattern()
{
    static const auto bytes = []
    {
        std::array<unsigned char, kPatternBytes> p{};
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<unsigned char> (i * 131 + 7);
        return p;
    }();
    return bytes;
}

// Calls fn (offset, length, patternStart) for each run of filler from kHeaderBytes to `size`.
template <typename Fn>
bool forEachFillerRun (std::size_t size, Fn&& fn)
{
    for (std::size_t at = kHeaderBytes; at < size;)
    {
        const auto start = at % kPatternBytes;
        const auto length = std::min (kPatternBytes - start, size - at);
        if (!fn (at, length, start))
            return false;
        at += length;
    }
    return true;
}

class TestBigState final : public TestProcessorBase
{
public:
    TestBigState()
        : TestProcessorBase (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo())
                                 .withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        addParameter (kib = new juce::AudioParameterInt (juce::ParameterID{ "kib", 1 }, "KiB", 0,
                                                         kMostKiB, 0));
        addParameter (bytes = new juce::AudioParameterInt (juce::ParameterID{ "bytes", 1 }, "Bytes",
                                                           0, kMostBytes, 0));
    }

    const juce::String getName() const override { return "KavraTestBigState"; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        const auto out = layout.getMainOutputChannelSet();
        return out == layout.getMainInputChannelSet() && out == juce::AudioChannelSet::stereo();
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        const auto k = kib->get();
        const auto b = bytes->get();
        const auto size = std::max (kHeaderBytes, static_cast<std::size_t> (k) * 1024 +
                                                      static_cast<std::size_t> (b));
        dest.setSize (size, false);
        auto* data = static_cast<unsigned char*> (dest.getData());
        std::memcpy (data, kMagic, 4);
        writeInt (data + 4, k);
        writeInt (data + 8, b);
        forEachFillerRun (size,
                          [&] (std::size_t at, std::size_t length, std::size_t start)
                          {
                              std::memcpy (data + at, pattern().data() + start, length);
                              return true;
                          });
    }

    void setStateInformation (const void* data, int size) override
    {
        const auto* in = static_cast<const unsigned char*> (data);
        const auto whole = size >= static_cast<int> (kHeaderBytes) &&
                           std::memcmp (in, kMagic, 4) == 0 && isWhole (in, (std::size_t) size);
        *kib = whole ? readInt (in + 4) : 0;
        *bytes = whole ? readInt (in + 8) : 0;
    }

private:
    static void writeInt (unsigned char* at, int value)
    {
        const auto v = static_cast<juce::uint32> (value);
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<unsigned char> (v >> (8 * i));
    }

    static int readInt (const unsigned char* at)
    {
        juce::uint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<juce::uint32> (at[i]) << (8 * i);
        return static_cast<int> (v);
    }

    static bool isWhole (const unsigned char* in, std::size_t size)
    {
        const auto k = readInt (in + 4);
        const auto b = readInt (in + 8);
        if (k < 0 || k > kMostKiB || b < 0 || b > kMostBytes)
            return false;
        const auto expected = std::max (kHeaderBytes, static_cast<std::size_t> (k) * 1024 +
                                                          static_cast<std::size_t> (b));
        return size == expected &&
               forEachFillerRun (
                   size, [&] (std::size_t at, std::size_t length, std::size_t start)
                   { return std::memcmp (in + at, pattern().data() + start, length) == 0; });
    }

    juce::AudioParameterInt* kib = nullptr;
    juce::AudioParameterInt* bytes = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestBigState)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestBigState();
}
