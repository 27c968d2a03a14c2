#include "quor/library/LargeFileText.h"

#include "quor/preset/LibraryText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quor::library
{
namespace
{
constexpr std::size_t kHugePage = std::size_t{ 2 } << 20;

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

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

std::optional<LargeFileText> LargeFileText::read (const std::filesystem::path& file)
{
    const auto readSmall = [&]() -> std::optional<LargeFileText>
    {
        auto text = quor::preset::readWholeFile (file);
        if (!text)
            return std::nullopt;
        LargeFileText result;
        result.small = std::move (*text);
        result.length = result.small.size();
        return result;
    };

    Descriptor descriptor{ ::open (file.c_str(), O_RDONLY | O_CLOEXEC) };
    struct stat status
    {
    };
    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &status) != 0 || !S_ISREG (status.st_mode) ||
        static_cast<std::size_t> (status.st_size) < kHugePage)
        return readSmall();

    // One byte more than the file holds, so that a file that grew is noticed.
    const auto size = static_cast<std::size_t> (status.st_size);
    const auto capacity = (size + 1 + kHugePage - 1) / kHugePage * kHugePage;
    void* memory =
        ::mmap (nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return readSmall();
    (void) ::madvise (memory, capacity, MADV_HUGEPAGE);

    LargeFileText result;
    result.mapped = memory;
    result.mappedSize = capacity;
    switch (readAll (descriptor.fd, static_cast<char*> (memory), capacity, result.length))
    {
        case Outcome::read:
            return result;
        case Outcome::failed:
            return std::nullopt;
        case Outcome::grew:
            break;
    }
    return readSmall();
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
