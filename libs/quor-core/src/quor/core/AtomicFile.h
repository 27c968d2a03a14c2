#pragma once

// The one safe way to put a file on disk: the bytes go to a hidden temporary file beside the
// target, which replaces the target only once it was written whole. A reader sees either the
// old file whole or the new one whole.
//
// A process killed during a write leaves its temporary file behind. Temporary names carry the
// writing process's id, so a later process can tell such leftovers from the files of writes
// that are still going on: every flushed write into a folder (and the first deferred write of
// a process into it) removes the leftovers of ended processes there, and
// removeStaleTemporaries does the same on request (the library refresh sweeps the whole
// library with it). Nothing but temporary files of this naming whose
// process has ended is ever removed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace quor::core
{

// The longest file name the file systems here hold, in bytes: a target's name may be as long,
// and its temporary file beside it still fits.
constexpr std::size_t kLongestFileName = 255;

// A fresh path in the target's folder for a temporary file: a hidden name made from the
// target's, the process id and a counter, unique within this process and across processes.
// `suffix` is appended (".png" for images whose writer wants the extension). The name fits in
// 255 bytes whatever the target's name: the part taken from the target's is cut short (never
// within a character) where the whole would be longer.
std::filesystem::path temporaryPathBeside (const std::filesystem::path& target,
                                           std::string_view suffix = {});

// Whether a file name is one temporaryPathBeside makes (also in the older form without a
// process id).
bool isTemporaryName (std::string_view fileName);

// Removes, in `folder` (and in its sub-folders when `recursive`), every temporary file of this
// naming left by a process that no longer runs. Files of running processes, this one included,
// and every other file stay. Returns how many were removed; errors are skipped. Safe from any
// thread.
std::size_t removeStaleTemporaries (const std::filesystem::path& folder, bool recursive = false);

// Whether a write waits until its bytes are on disk. Deferred suits batches of many small
// files that are flushed together afterwards with flushFileSystem: until then a power cut may
// lose files of the batch, never older ones.
enum class Durability
{
    Flushed,
    Deferred
};

// Writes `bytes` to a temporary file beside `target`, flushes it to disk (unless deferred), and
// only then renames it over `target`, so that readers see either the old file whole or the new
// one whole. Returns false (and removes the temporary file) when any step fails; `target` is
// then as it was before the call, and `error` (when given) holds the system's cause. Also
// removes the stale temporary files in the target's folder (see above). Creates no folder. Safe
// from any thread.
[[nodiscard]] bool writeFileAtomically (const std::filesystem::path& target, std::string_view bytes,
                                        Durability durability = Durability::Flushed,
                                        std::error_code* error = nullptr);

// The same flushed replacement with the content of an open file, from its start to its end:
// what the caller checked when it opened the file is what is copied, never what its path
// names by then. When it fails, `readFailed` (when given) tells whether the cause came from
// reading the source rather than from writing the copy.
[[nodiscard]] bool copyFileAtomically (int sourceDescriptor, const std::filesystem::path& target,
                                       std::error_code* error = nullptr,
                                       bool* readFailed = nullptr);

// Copies the content of the open file `sourceDescriptor`, from its start to its end, into
// `targetDescriptor` at its offset. A write the system cuts short goes on with the rest, so a
// drive that fills up mid-copy tells its own cause (ENOSPC), not a short write's "input/output
// error". The errno of the failed read or write, 0 when all of it was copied. Any thread.
int copyFileContent (int sourceDescriptor, int targetDescriptor);

// The same replacement for a writer that must write a file itself (an image encoder writing a
// stream): `write` fills a fresh temporary path beside `target` (ending in `suffix`), which then
// replaces `target`. Returns false, with the temporary file removed and `target` as it was,
// when `write` returns false or the replacement fails. Not flushed: a batch of such files is
// flushed afterwards with flushFileSystem. Creates no folder. Safe from any thread.
[[nodiscard]] bool
    writeFileThrough (const std::filesystem::path& target, std::string_view suffix,
                      const std::function<bool (const std::filesystem::path&)>& write);

// Flushes the file system that holds `folder` to disk. False when that fails.
bool flushFileSystem (const std::filesystem::path& folder);

} // namespace quor::core
