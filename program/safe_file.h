// File reading and writing that never blocks on special files, never reads without bound and
// never replaces a good file with a half-written one. POSIX only, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velostra {

// A file written whole or not at all, piece by piece: the bytes go to a hidden temporary file
// ".<name>-XXXXXX" beside the target, locked while it is open; Commit flushes it to the disk and
// only then renames it over the target. A symlink at the target's path is followed so the link
// stays. Temporary files of the same target that a killed process left behind (unlocked) are
// removed when a new one is made. Until Commit, or when anything fails, the target is exactly
// as it was.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile(); // an uncommitted file is discarded
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Appends `bytes`, every write checked; false once anything failed (later writes do nothing,
    // and Commit reports the first failure).
    bool Write(std::string_view bytes);
    // Flushes, closes and renames the temporary file over the target. Returns an empty string
    // on success, otherwise "Cannot write '<path>': <the system's reason>" after removing the
    // temporary file; `reason`, when given, receives the reason alone ("No space left on
    // device").
    std::string Commit(std::string* reason = nullptr);
    // Removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string Path;   // as given, for messages
    std::string Target; // where the rename lands
    std::string TempPath;
    int Fd = -1;
    int Error = 0; // the first failure's errno
};

// Writes `bytes` through a TAtomicFile: written whole or not at all, with the same messages.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes,
                                std::string* reason = nullptr);

enum class FileReadStatus { Ok, NotFound, NotRegularFile, TooLarge, ReadError };

struct FileReadResult {
    FileReadStatus Status = FileReadStatus::Ok;
    std::string Error; // empty when Status is Ok, otherwise a sentence naming the file
};

// Reads the whole of `path` into `content` (replaced), after following links, when it is a
// regular file of at most `maxBytes` bytes. FIFOs, devices and directories are refused without
// a blocking open; files of the kernel's proc, sys, debug, trace and security file systems,
// which claim to be regular, are refused unopened with ReadError; an empty file gives an empty
// text without being opened; a file above the bound is refused without being read whole; a
// read error is reported, never thrown.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content);

} // namespace velostra
