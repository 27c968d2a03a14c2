// libFuzzer entry for the NKS container reader and the MessagePack decoder. The input is tried
// both as a whole NKS file and as bare MessagePack. Besides the sanitizers' findings it checks
// that whatever decodes survives a round trip through the fixture writer unchanged.
#include "quor/import/MsgpackDecoder.h"
#include "quor/import/NksReader.h"
#include "quor/import/testing/NksFixture.h"

#include <cstdlib>

using namespace quor::import;

namespace
{

void roundTrip (const MsgValue& value)
{
    const auto bytes = testing::encodeMsgpack (value);
    bool ok = false;
    if (decodeMsgpack (bytes.data(), bytes.size(), ok) != value || !ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bool ok = false;
    const auto value = decodeMsgpack (data, size, ok);
    if (ok)
        roundTrip (value);

    for (auto reader : { readNisiFromBytes, readPlidFromBytes, readNicaFromBytes })
    {
        const auto chunk = reader (data, size, ok);
        if (ok)
            roundTrip (chunk);
    }

    const auto state = readPchkFromBytes (data, size, ok);
    // The state lies inside the file, behind the 12-byte header, its chunk header and version.
    if (ok && state.bytes.size() + 24 > size)
        std::abort();
    return 0;
}
