#pragma once

#include "quor/core/FileInside.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The whole text of a large file (the browse index of a big library is over 100 MB), read into
// memory that the system may back with huge pages. Touching that much fresh memory page by page
// costs more than reading the file; in huge pages it costs next to nothing.
//
// The bytes are exactly those quor::core::readWholeFile gives, with the same rule: nothing
// when the file cannot be opened or read. The file is opened by quor::core::openRegularFile,
// so a FIFO, device or folder at the name reads as nothing without a wait. A small file, or
// one that grows while it is read, is read into ordinary memory.
//
// The read is bounded by a limit the caller gives: a larger file is refused by its size before
// a byte is read or any memory is taken for it, and one that grows past the limit while it is
// read is refused as well; `why` then says tooLarge.
//
// Owns its memory; move-only. Safe from any thread: nothing is shared between objects.
namespace quor::library
{

class LargeFileText
{
public:
    static std::optional<LargeFileText> read (const std::filesystem::path& file,
                                              std::uint64_t maxBytes,
                                              quor::core::FileRefusal* why = nullptr);

    LargeFileText (LargeFileText&& other) noexcept;
    LargeFileText& operator= (LargeFileText&& other) noexcept;
    LargeFileText (const LargeFileText&) = delete;
    LargeFileText& operator= (const LargeFileText&) = delete;
    ~LargeFileText();

    std::string_view text() const;

private:
    LargeFileText() = default;
    void release() noexcept;

    void* mapped = nullptr; // an anonymous mapping of mappedSize bytes, or null
    std::size_t mappedSize = 0;
    std::size_t length = 0;
    std::string small; // the text when it was not mapped
};

} // namespace quor::library
