#pragma once

// Opening and reading a file that belongs to a folder of someone else's making: a set folder,
// the content library.
//
// Such a folder may be shared, damaged or hostile. A file in it is used only when it really
// lies in it and is a plain file: every part of its path below the folder is a real folder
// (never a symbolic link) and the file itself is a regular file. So a read never reaches
// outside the folder, and FIFOs, sockets and device nodes are never opened: nothing here can
// wait on a pipe or wake a device. The folder itself may be reached through links, since the
// musician chose it.
//
// Reads are bounded by a limit the caller gives: a file larger than it is refused by its size
// before a byte is read, and one that grows past it while it is read is refused as well.
//
// Safe from any thread: every call opens its own descriptors.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quor::core
{

// Why a file inside a folder was not used.
enum class FileRefusal
{
    none,
    missing,    // the file or a folder on its way does not exist
    notRegular, // a symbolic link, FIFO, socket or device where a folder or file should be
    outside,    // the path given is absolute or climbs out with ".."
    tooLarge,   // larger than the reader's limit
    unopenable, // there, but the system refused to open it or a folder on its way (no
                // permission, an I/O error, too many open files, a name too long...)
    unreadable  // opened, but a read failed
};

// Every function below that refuses a file sets `why` (when given) to the refusal and, for
// `unopenable` and `unreadable`, `cause` (when given) to the system's error.

// An open regular file, closed when it goes. Move-only.
class OpenedFile
{
public:
    OpenedFile() = default;
    OpenedFile (int descriptor, std::uint64_t size, std::int64_t modifiedNanoseconds);
    ~OpenedFile();
    OpenedFile (OpenedFile&& other) noexcept;
    OpenedFile& operator= (OpenedFile&& other) noexcept;
    OpenedFile (const OpenedFile&) = delete;
    OpenedFile& operator= (const OpenedFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }
    // The size and modification time the file had when it was opened.
    std::uint64_t size() const { return bytes; }
    std::int64_t modifiedNanoseconds() const { return modified; }

private:
    int fd = -1;
    std::uint64_t bytes = 0;
    std::int64_t modified = 0;
};

// Opens folder/relative for reading under the rules above; not open (and `why` set) otherwise.
OpenedFile openFileInside (const std::filesystem::path& folder,
                           const std::filesystem::path& relative, FileRefusal* why = nullptr,
                           std::error_code* cause = nullptr);

// Whether openFileInside would open it; opens no file, only the folders on its way.
bool isRegularFileInside (const std::filesystem::path& folder,
                          const std::filesystem::path& relative);

// The whole content of an open file, read to its end, or nothing when it is larger than
// maxBytes or a read fails.
std::optional<std::string> readOpenedFile (const OpenedFile& file, std::uint64_t maxBytes,
                                           FileRefusal* why = nullptr,
                                           std::error_code* cause = nullptr);

// The same into a byte buffer; false (and `out` empty) when it is refused.
bool readOpenedFile (const OpenedFile& file, std::uint64_t maxBytes,
                     std::vector<unsigned char>& out, FileRefusal* why = nullptr,
                     std::error_code* cause = nullptr);

// openFileInside followed by readOpenedFile.
std::optional<std::string> readFileInside (const std::filesystem::path& folder,
                                           const std::filesystem::path& relative,
                                           std::uint64_t maxBytes, FileRefusal* why = nullptr,
                                           std::error_code* cause = nullptr);

// The same into a byte buffer; false (and `out` empty) when it is refused.
bool readFileInside (const std::filesystem::path& folder, const std::filesystem::path& relative,
                     std::uint64_t maxBytes, std::vector<unsigned char>& out,
                     FileRefusal* why = nullptr, std::error_code* cause = nullptr);

// Opens a file by its path, following symbolic links, when it is a regular file: a FIFO or
// device at the path is refused without being opened. For files the musician names directly.
OpenedFile openRegularFile (const std::filesystem::path& file, FileRefusal* why = nullptr);

} // namespace quor::core
