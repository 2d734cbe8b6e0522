// Atomic writes (a failed save keeps the old file) and bounded reads of regular files only.
#include "safe_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velostra::FileReadStatus;
using velostra::ReadRegularFile;
using velostra::WriteFileAtomically;

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory per test, removed afterwards.
class SafeFile : public testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::path(testing::TempDir()) /
              ("velostra_safe_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // Names in the directory, to show that no temporary file is left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path Dir;
};

TEST_F(SafeFile, WriteCreatesAndReplacesKeepingModeAndLinks)
{
    const fs::path target = Dir / "a.pel";
    EXPECT_EQ(WriteFileAtomically(target.string(), "first"), "");
    EXPECT_EQ(FileText(target), "first");

    ::chmod(target.c_str(), 0640);
    EXPECT_EQ(WriteFileAtomically(target.string(), "second, longer"), "");
    EXPECT_EQ(FileText(target), "second, longer");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path link = Dir / "link.pel";
    fs::create_symlink(target, link);
    EXPECT_EQ(WriteFileAtomically(link.string(), "through the link"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileText(target), "through the link");

    EXPECT_EQ(WriteFileAtomically(target.string(), ""), "");
    EXPECT_EQ(FileText(target), "");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.pel", "link.pel"}));
}

TEST_F(SafeFile, WriteIntoMissingFolderFailsWithReason)
{
    const fs::path target = Dir / "no such folder" / "a.pel";
    const std::string error = WriteFileAtomically(target.string(), "text");
    EXPECT_EQ(error, "Cannot write '" + target.string() + "': No such file or directory");
    EXPECT_FALSE(fs::exists(target));
}

// A 16 KB tmpfs filled to the last block: the write fails with ENOSPC, the old file keeps its
// bytes, a new file is not created, and no temporary file is left.
TEST_F(SafeFile, FullDiskKeepsOldFileAndReportsTheError)
{
    const fs::path mountPoint = Dir / "tiny";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "needs a 16 KB tmpfs to fill, and mounting one failed ("
                     << std::strerror(errno) << "); run as root to test saving onto a full disk";
    }
    struct Unmount {
        const fs::path& Path;
        ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};

    const fs::path old = mountPoint / "old.pel";
    WriteText(old, "[Plugins]\r\n\r\n"); // 13 bytes
    {
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && filler; ++i) {
            filler << block << std::flush;
        }
    }
    const std::string big(8 * 1024, 'y');

    std::string reason;
    const std::string replaceError = WriteFileAtomically(old.string(), big, &reason);
    EXPECT_EQ(replaceError, "Cannot write '" + old.string() + "': No space left on device");
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(FileText(old), "[Plugins]\r\n\r\n");

    const fs::path fresh = mountPoint / "new.pel";
    EXPECT_NE(WriteFileAtomically(fresh.string(), big), "");
    EXPECT_FALSE(fs::exists(fresh));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mountPoint)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "old.pel"}));
}

// A file written piece by piece: the target keeps its old bytes until Commit, the pieces wait in
// one hidden file beside it, and a writer dropped before Commit leaves nothing behind.
TEST_F(SafeFile, AtomicFileStreamsIntoAHiddenFileUntilCommit)
{
    const fs::path target = Dir / "run.vcd";
    WriteText(target, "old");
    {
        velostra::TAtomicFile file(target.string());
        EXPECT_TRUE(file.Write("first "));
        EXPECT_TRUE(file.Write("second"));
        EXPECT_EQ(FileText(target), "old");
        const std::vector<std::string> names = Entries();
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].substr(0, 9), ".run.vcd-");
        EXPECT_EQ(names[0].size(), 15u);
        EXPECT_EQ(FileText(Dir / names[0]), "first second");
        EXPECT_EQ(file.Commit(), "");
    }
    EXPECT_EQ(FileText(target), "first second");
    EXPECT_EQ(Entries(), std::vector<std::string>{"run.vcd"});
    {
        velostra::TAtomicFile dropped(target.string());
        dropped.Write("never seen");
    }
    EXPECT_EQ(FileText(target), "first second");
    EXPECT_EQ(Entries(), std::vector<std::string>{"run.vcd"});
}

// Temporary files a killed writer left for the same target go when the next write starts; a
// live writer's file (locked), other targets' files and look-alike names stay.
TEST_F(SafeFile, AtomicFileRemovesLeftoversOfItsTarget)
{
    struct Case {
        const char* name;
        const char* file;
        bool locked;
        bool removed;
    };
    const Case cases[] = {
        {"killed writer's file", ".run.vcd-AbC123", false, true},
        {"another killed writer's file", ".run.vcd-000000", false, true},
        {"live writer's file", ".run.vcd-Live01", true, false},
        {"another target's file", ".other.vcd-AbC123", false, false},
        {"suffix too short", ".run.vcd-AbC12", false, false},
        {"not our letters", ".run.vcd-AbC_23", false, false},
        {"not hidden", "run.vcd-AbC123", false, false},
    };
    std::vector<std::unique_ptr<int, void (*)(int*)>> locks;
    for (const auto& c : cases) {
        WriteText(Dir / c.file, "partial");
        if (c.locked) {
            const int fd = ::open((Dir / c.file).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.emplace_back(new int(fd), [](int* held) {
                ::close(*held);
                delete held;
            });
        }
    }
    EXPECT_EQ(WriteFileAtomically((Dir / "run.vcd").string(), "new"), "");
    EXPECT_EQ(FileText(Dir / "run.vcd"), "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(Dir / c.file), !c.removed);
    }
}

TEST_F(SafeFile, ReadTakesRegularFilesUpToTheBound)
{
    const fs::path file = Dir / "ten.txt";
    WriteText(file, "0123456789");
    fs::create_symlink(file, Dir / "link.txt");
    ::mkfifo((Dir / "fifo").c_str(), 0600);
    fs::create_symlink(Dir / "fifo", Dir / "fifo link");

    struct Case {
        const char* name;
        fs::path path;
        std::size_t maxBytes;
        FileReadStatus status;
        std::string content;
        std::string error;
    };
    const std::string quoted = "File '" + (Dir / "").string();
    const Case cases[] = {
        {"exactly at the bound", file, 10, FileReadStatus::Ok, "0123456789", ""},
        {"through a link", Dir / "link.txt", 100, FileReadStatus::Ok, "0123456789", ""},
        {"one byte over the bound", file, 9, FileReadStatus::TooLarge, "",
         quoted + "ten.txt' is too large (more than 9 bytes)"},
        {"missing", Dir / "missing", 100, FileReadStatus::NotFound, "",
         quoted + "missing' not found"},
        {"folder", Dir, 100, FileReadStatus::NotRegularFile, "",
         "File '" + Dir.string() + "' is not a regular file"},
        {"FIFO without a writer", Dir / "fifo", 100, FileReadStatus::NotRegularFile, "",
         quoted + "fifo' is not a regular file"},
        {"link to a FIFO", Dir / "fifo link", 100, FileReadStatus::NotRegularFile, "",
         quoted + "fifo link' is not a regular file"},
        {"character device", "/dev/zero", 100, FileReadStatus::NotRegularFile, "",
         "File '/dev/zero' is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = "stale";
        // A blocking open would hang the test instead of failing it.
        auto read = std::async(std::launch::async,
                               [&] { return ReadRegularFile(c.path, c.maxBytes, content); });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto result = read.get();
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Error, c.error);
        EXPECT_EQ(content, c.content);
    }
}

// Files of the kernel's file systems claim to be regular, mostly with size 0, and may block
// (/proc/kmsg once drained) or consume what they hand out: refused before any open, also
// through a link. An empty file on disk is simply empty.
TEST_F(SafeFile, KernelFilesAreRefusedUnopened)
{
    fs::create_symlink("/proc/kmsg", Dir / "kmsg link");
    WriteText(Dir / "empty.txt", "");
    struct Case {
        const char* name;
        fs::path path;
        FileReadStatus status;
        std::string error;
    };
    const std::string proc = "' cannot be read: it is a kernel file (proc), not a file on disk";
    const Case cases[] = {
        {"kernel log", "/proc/kmsg", FileReadStatus::ReadError, "File '/proc/kmsg" + proc},
        {"link to the kernel log", Dir / "kmsg link", FileReadStatus::ReadError,
         "File '" + (Dir / "kmsg link").string() + proc},
        {"process memory", "/proc/self/mem", FileReadStatus::ReadError,
         "File '/proc/self/mem" + proc},
        {"process map", "/proc/self/maps", FileReadStatus::ReadError,
         "File '/proc/self/maps" + proc},
        {"sysfs attribute", "/sys/kernel/uevent_seqnum", FileReadStatus::ReadError,
         "File '/sys/kernel/uevent_seqnum' cannot be read: it is a kernel file (sysfs), not a "
         "file on disk"},
        {"empty file", Dir / "empty.txt", FileReadStatus::Ok, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(c.path)) {
            continue; // no sysfs in this sandbox
        }
        std::string content = "stale";
        auto read = std::async(std::launch::async,
                               [&] { return ReadRegularFile(c.path, 1024 * 1024, content); });
        ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto result = read.get();
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Error, c.error);
        EXPECT_EQ(content, "");
    }
}

} // namespace
