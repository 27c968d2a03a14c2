#pragma once

// Reading a whole file into memory: the one way every file format of ours does it.
//
// A file is read to its end rather than to a size asked for beforehand, so a file that grows
// while it is read comes out whole, and one whose size the system does not report still reads.
// Only a regular file is read (symbolic links to one are followed): a folder, FIFO, socket or
// device counts as a file that cannot be read, and a FIFO is never opened, so no read waits on
// one. Files inside a folder of someone else's making go through FileInside.h instead. Safe
// from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::core
{

// A file refused because it is larger than its reader's limit: "<file> is larger than <N> MB".
struct FileTooLarge : std::runtime_error
{
    FileTooLarge (const std::filesystem::path& file, std::uint64_t maxBytes);
};

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile (const std::filesystem::path& file);

// The same into a byte buffer, for the binary decoders. False (and `out` empty) when the file
// cannot be opened or read.
bool readWholeFile (const std::filesystem::path& file, std::vector<unsigned char>& out);

// The same with a limit, for files read whole that no real use makes large: one larger than
// maxBytes throws FileTooLarge, by its size before a byte is read (or once it grows past the
// limit while it is read), so no file takes more memory than its limit.
std::optional<std::string> readWholeFile (const std::filesystem::path& file,
                                          std::uint64_t maxBytes);

} // namespace quor::core
