/*
 * Reads a whole file into memory, either as a string through the library's regular-file reader or,
 * for files of at least one 2 MiB huge page and within maxBytes, into a private anonymous mapping
 * rounded up to whole huge pages. read opens the file once, picks the path, and falls back to the
 * string read when mapping fails or the file grows while being read. The object owns the mapping:
 * moves hand it over, release unmaps it, and text views whichever buffer holds the bytes.
 */
#include "quor/library/LargeFileText.h"

#include "quor/core/FileInside.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace quor::library
{
namespace
{
constexpr std::size_t kHugePage = std::size_t{ 2 } << 20;

enum class Outcome
{
    read,
    failed,
    grew,
};

// Reads until the end of the file or of the buffer; `grew` when the buffer filled up.
Outcome readAll (int fd, char* buffer, std::size_t capacity, std::size_t& length)
{
    length = 0;
    // Short reads add up and EINTR retries, so only end of file, a real error or a full buffer
    // ends the loop.
    while (length < capacity)
    {
        const auto got = ::read (fd, buffer + length, capacity - length);
        if (got == 0)
            return Outcome::read;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return Outcome::failed;
        }
        length += static_cast<std::size_t> (got);
    }
    return Outcome::grew;
}
} // namespace

std::optional<LargeFileText> LargeFileText::read (const std::filesystem::path& file,
                                                  std::uint64_t maxBytes,
                                                  quor::core::FileRefusal* why)
{
    const auto readSmall =
        [maxBytes, why] (const quor::core::OpenedFile& from) -> std::optional<LargeFileText>
    {
        auto text = quor::core::readOpenedFile (from, maxBytes, why);
        if (!text)
            return std::nullopt;
        LargeFileText result;
        result.small = std::move (*text);
        result.length = result.small.size();
        return result;
    };

    // Opened by the library's one regular-file reader, so a FIFO or device at the name is
    // refused without a wait; links are followed as everywhere in the library.
    const auto opened = quor::core::openRegularFile (file, why);
    // Files that failed to open, are smaller than one huge page, or exceed maxBytes go to
    // readSmall, which sets why.
    if (!opened.isOpen() || opened.size() < kHugePage || opened.size() > maxBytes)
        return readSmall (opened);

    // One byte more than the file holds, so that a file that grew is noticed.
    const auto size = static_cast<std::size_t> (opened.size());
    // For a 3 MiB file, size + 1 is 3145729 bytes, which rounds up to 4 MiB; an exactly 2 MiB file
    // also gets 4 MiB.
    const auto capacity = (size + 1 + kHugePage - 1) / kHugePage * kHugePage;
    void* memory =
        ::mmap (nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return readSmall (opened);
    (void) ::madvise (memory, capacity, MADV_HUGEPAGE);

    LargeFileText result;
    result.mapped = memory;
    result.mappedSize = capacity;
    const auto outcome =
        readAll (opened.descriptor(), static_cast<char*> (memory), capacity, result.length);
    // Filling the buffer means the file outgrew its opened size, so it is read again by name;
    // result's mapping is unmapped by its destructor.
    if (outcome == Outcome::grew)
        return readSmall (quor::core::openRegularFile (file, why));
    // Growth can stay within capacity yet pass maxBytes, since capacity rounds up past the opened
    // size.
    if (outcome == Outcome::failed || result.length > maxBytes) // or it grew past the limit
    {
        if (why != nullptr)
            *why = outcome == Outcome::failed ? quor::core::FileRefusal::unreadable
                                              : quor::core::FileRefusal::tooLarge;
        return std::nullopt;
    }
    return result;
}

LargeFileText::LargeFileText (LargeFileText&& other) noexcept
    : mapped (std::exchange (other.mapped, nullptr))
    , mappedSize (std::exchange (other.mappedSize, 0))
    , length (std::exchange (other.length, 0))
    , small (std::move (other.small))
{
}

LargeFileText& LargeFileText::operator= (LargeFileText&& other) noexcept
{
    // Without this check, a self-move would unmap its own buffer and then keep the dangling
    // pointer.
    if (this != &other)
    {
        release();
        mapped = std::exchange (other.mapped, nullptr);
        mappedSize = std::exchange (other.mappedSize, 0);
        length = std::exchange (other.length, 0);
        small = std::move (other.small);
    }
    return *this;
}

LargeFileText::~LargeFileText()
{
    release();
}

void LargeFileText::release() noexcept
{
    if (mapped != nullptr)
        ::munmap (mapped, mappedSize);
    // Clearing the fields lets a later destructor or assignment skip munmap.
    mapped = nullptr;
    mappedSize = 0;
}

std::string_view LargeFileText::text() const
{
    if (mapped != nullptr)
        return { static_cast<const char*> (mapped), length };
    return { small.data(), length };
}

} // namespace quor::library
