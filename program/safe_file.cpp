// Bounded, non-blocking reads of regular files and atomic, fully checked writes.
#include "safe_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace velostra {

namespace {

constexpr std::size_t ReadChunkBytes = 64 * 1024;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Closes the descriptor when it goes out of scope unless it was closed on purpose.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    int Get() const { return Fd; }
    // Closes now and reports the result; close() can be the first to see a failed write.
    int Close()
    {
        const int result = ::close(Fd);
        Fd = -1;
        return result;
    }

private:
    int Fd = -1;
};

// The file a write to `path` really lands in: a symlink is followed so that saving through it
// replaces the file it points to, not the link itself.
std::string WriteTarget(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const auto resolved = std::filesystem::weakly_canonical(path, error);
        if (!error) {
            return resolved.string();
        }
    }
    return path;
}

// The kernel's interface file systems: their files claim to be regular, mostly with size 0, yet
// a read can block (/proc/kmsg, tracefs's trace_pipe), never end or change the system's state.
struct TKernelFileSystem {
    unsigned long Magic;
    const char* Name;
};
constexpr TKernelFileSystem KernelFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"}, {SYSFS_MAGIC, "sysfs"},           {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"}, {SECURITYFS_MAGIC, "securityfs"},
};

// The name of the kernel file system `info` describes, or null for any other.
const char* KernelFileSystemName(const struct statfs& info)
{
    for (const TKernelFileSystem& fs : KernelFileSystems) {
        if (static_cast<unsigned long>(info.f_type) == fs.Magic) {
            return fs.Name;
        }
    }
    return nullptr;
}

std::string KernelFileText(const char* fileSystem)
{
    return std::string("cannot be read: it is a kernel file (") + fileSystem +
           "), not a file on disk";
}

bool WriteAll(int fd, std::string_view bytes, int& error)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC; // a write that makes no progress would loop forever
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

constexpr char TemporaryNameLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TemporarySuffixLetters = 6;

// ".<name>-" : the start of every temporary file name for the target `name`.
std::string TemporaryStem(const std::string& target)
{
    return "." + std::filesystem::path(target).filename().string() + "-";
}

bool IsTemporaryName(const std::string& name, const std::string& stem)
{
    if (name.size() != stem.size() + TemporarySuffixLetters || name.compare(0, stem.size(), stem)) {
        return false;
    }
    return name.find_first_not_of(TemporaryNameLetters, stem.size()) == std::string::npos;
}

std::string DirectoryOf(const std::string& target)
{
    const std::string directory = std::filesystem::path(target).parent_path().string();
    return directory.empty() ? "." : directory;
}

// Removes the temporary files a killed process left for `target`: regular files of this user
// named like ours that nobody holds locked (a live writer keeps its lock until it is done).
void RemoveLeftoversOf(const std::string& target)
{
    const std::string stem = TemporaryStem(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(DirectoryOf(target), error)) {
        const std::string name = entry.path().filename().string();
        if (!IsTemporaryName(name, stem)) {
            continue;
        }
        FileDescriptor file(
            ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (file.Get() >= 0 && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.path().c_str());
        }
    }
}

// Opens a new file ".<name>-XXXXXX" beside `target` that no one else can have open, locked for
// as long as it stays open; the mode is the one a plain create would give (0666 less the umask).
int CreateTemporaryBeside(const std::string& target, std::string& tempPath)
{
    static std::mutex generatorMutex;
    static std::mt19937_64 generator{std::random_device{}()};
    const std::filesystem::path directory(DirectoryOf(target));
    const std::string stem = TemporaryStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        {
            const std::lock_guard<std::mutex> lock(generatorMutex);
            for (std::size_t i = 0; i < TemporarySuffixLetters; ++i) {
                name += TemporaryNameLetters[generator() % (sizeof TemporaryNameLetters - 1)];
            }
        }
        tempPath = (directory / name).string();
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& path) : Path(path), Target(WriteTarget(path))
{
    RemoveLeftoversOf(Target);
    Fd = CreateTemporaryBeside(Target, TempPath);
    if (Fd < 0) {
        Error = errno;
        TempPath.clear();
    }
}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Write(std::string_view bytes)
{
    if (Error != 0 || Fd < 0) {
        return false;
    }
    return WriteAll(Fd, bytes, Error);
}

void TAtomicFile::Discard()
{
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    if (!TempPath.empty()) {
        ::unlink(TempPath.c_str());
        TempPath.clear();
    }
}

std::string TAtomicFile::Commit(std::string* reason)
{
    if (Error == 0 && Fd < 0) {
        Error = EBADF; // committed or discarded before
    }
    if (Error == 0) {
        struct stat existing {};
        if (::stat(Target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            ::fchmod(Fd, existing.st_mode & 07777); // keep the old file's permissions
        }
        if (::fsync(Fd) != 0) {
            Error = errno;
        }
    }
    if (Fd >= 0) {
        // close() can be the first to see a failed write; the lock goes with it.
        if (::close(Fd) != 0 && Error == 0) {
            Error = errno;
        }
        Fd = -1;
    }
    if (Error == 0 && ::rename(TempPath.c_str(), Target.c_str()) != 0) {
        Error = errno;
    }
    if (Error != 0) {
        Discard();
        if (reason != nullptr) {
            *reason = ErrnoText(Error);
        }
        return "Cannot write '" + Path + "': " + ErrnoText(Error);
    }
    TempPath.clear(); // it is the target now
    // Make the rename itself durable; the data is already safe, so a failure here is not one.
    FileDescriptor dir(::open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return {};
}

std::string WriteFileAtomically(const std::string& path, std::string_view bytes,
                                std::string* reason)
{
    TAtomicFile file(path);
    file.Write(bytes);
    return file.Commit(reason);
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content)
{
    const auto result = [&path](FileReadStatus status, const std::string& reason) {
        return FileReadResult{status, "File '" + path + "' " + reason};
    };
    content.clear();

    // A look before opening, so a FIFO or a device is never opened at all.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return result(FileReadStatus::NotFound, "not found");
        }
        return result(FileReadStatus::ReadError, "cannot be read: " + ErrnoText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        return result(FileReadStatus::NotRegularFile, "is not a regular file");
    }
    // Kernel files are refused unopened, wherever a link leads to them.
    struct statfs fileSystem {};
    if (::statfs(path.c_str(), &fileSystem) == 0 && KernelFileSystemName(fileSystem) != nullptr) {
        return result(FileReadStatus::ReadError, KernelFileText(KernelFileSystemName(fileSystem)));
    }
    // An empty file's text is known without opening it.
    if (info.st_size == 0) {
        return {};
    }
    // O_NONBLOCK: should the file be swapped for a FIFO after the look, the open still returns,
    // and a procfs file such as /proc/kmsg answers EAGAIN instead of waiting.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return result(FileReadStatus::NotFound, "not found");
        }
        return result(FileReadStatus::ReadError, "cannot be read: " + ErrnoText(error));
    }
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return result(FileReadStatus::NotRegularFile, "is not a regular file");
    }
    // The same checks on what was opened, should the path have changed after the first look.
    if (::fstatfs(file.Get(), &fileSystem) == 0 && KernelFileSystemName(fileSystem) != nullptr) {
        return result(FileReadStatus::ReadError, KernelFileText(KernelFileSystemName(fileSystem)));
    }
    if (info.st_size == 0) {
        return {};
    }
    const auto tooLarge = [&] {
        return result(FileReadStatus::TooLarge,
                      "is too large (more than " + std::to_string(maxBytes) + " bytes)");
    };
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return tooLarge();
    }
    // A file growing while it is read stays within the bound too.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[ReadChunkBytes];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            content.clear();
            content.shrink_to_fit();
            return result(FileReadStatus::ReadError, "cannot be read: " + ErrnoText(error));
        }
        if (got == 0) {
            break;
        }
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            content.clear();
            content.shrink_to_fit();
            return tooLarge();
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return {};
}

} // namespace velostra
