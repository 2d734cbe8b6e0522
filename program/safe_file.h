// File reading and writing that never blocks on special files, never reads without bound and
// never replaces a good file with a half-written one. POSIX only, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velostra {

// Writes `bytes` to a temporary file beside `path`, checks every write, flushes it to the disk
// and only then renames it over `path`; a symlink at `path` is followed so the link stays.
// On any failure the temporary file is removed and `path` is left exactly as it was. Returns
// an empty string on success, otherwise a sentence naming the file and the system's reason;
// `reason`, when given, receives the reason alone ("No space left on device").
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
