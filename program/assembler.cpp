// gpasm as a child process: found on PATH, started with fork and exec (no shell), its output
// read through a pipe until it ends or its time is up, its files kept in a private folder.
#include "assembler.h"

#include "hex_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velostra {

namespace {

namespace fs = std::filesystem;

// gpasm's report of a normal source is a few kilobytes; output past this is read and dropped.
constexpr std::size_t MaxOutputBytes = 1024 * 1024;
// No file gpasm writes for a PIC16F84 program comes near this; a runaway listing stops here.
constexpr rlim_t MaxOutputFileBytes = 64 * 1024 * 1024;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

class TPipe {
public:
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    TPipe() = default;
    ~TPipe()
    {
        CloseRead();
        CloseWrite();
    }
    bool Open() { return ::pipe2(Fds, O_CLOEXEC) == 0; }
    int Read() const { return Fds[0]; }
    int Write() const { return Fds[1]; }
    void CloseRead() { Close(Fds[0]); }
    void CloseWrite() { Close(Fds[1]); }

private:
    int Fds[2] = {-1, -1};
    static void Close(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

struct TChildRun {
    std::string Error; // the child could not be started or waited for
    std::string Output;
    bool TimedOut = false;
    int Status = 0; // from waitpid
};

// Runs `argv` (argv[0] a path) in `folder` with stdin from /dev/null and stdout and stderr into
// one pipe, killing it after `timeoutMs`.
TChildRun RunChild(const std::vector<std::string>& args, const std::string& folder, int timeoutMs)
{
    TChildRun run;
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    TPipe output;
    TPipe execStatus; // carries errno from the child when exec fails; closed by a good exec
    if (!output.Open() || !execStatus.Open()) {
        run.Error = "cannot make a pipe for gpasm: " + ErrnoText(errno);
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.Error = "cannot start gpasm: " + ErrnoText(errno);
        return run;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int devNull = ::open("/dev/null", O_RDONLY);
        int error = 0;
        const rlimit fileLimit{MaxOutputFileBytes, MaxOutputFileBytes};
        if (devNull < 0 || ::dup2(devNull, STDIN_FILENO) < 0 ||
            ::dup2(output.Write(), STDOUT_FILENO) < 0 ||
            ::dup2(output.Write(), STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0 ||
            ::setrlimit(RLIMIT_FSIZE, &fileLimit) != 0) {
            error = errno;
        } else {
            ::execv(argv[0], argv.data());
            error = errno;
        }
        [[maybe_unused]] const auto written = ::write(execStatus.Write(), &error, sizeof error);
        ::_exit(127);
    }
    output.CloseWrite();
    execStatus.CloseWrite();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto msLeft = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
            .count();
    };
    char buffer[4096];
    bool outputEnded = false;
    int readError = 0;
    while (!outputEnded && readError == 0 && msLeft() > 0) {
        pollfd pending{output.Read(), POLLIN, 0};
        const int ready = ::poll(&pending, 1, static_cast<int>(msLeft()));
        if (ready < 0 && errno != EINTR) {
            readError = errno;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t count = ::read(output.Read(), buffer, sizeof buffer);
        if (count < 0) {
            readError = errno == EINTR ? 0 : errno;
            continue;
        }
        outputEnded = count == 0; // the child and anything it started closed the pipe
        const auto room = MaxOutputBytes - std::min(MaxOutputBytes, run.Output.size());
        run.Output.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    }
    // Its output ended, so it is exiting: it gets the rest of its time for that.
    bool exited = false;
    while (outputEnded && !exited && msLeft() > 0) {
        const pid_t waited = ::waitpid(pid, &run.Status, WNOHANG);
        if (waited == pid) {
            exited = true;
        } else if (waited < 0 && errno != EINTR) {
            run.Error = "cannot wait for gpasm: " + ErrnoText(errno);
            return run;
        } else {
            ::poll(nullptr, 0, 5);
        }
    }
    if (!exited) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &run.Status, 0) < 0 && errno == EINTR) {
        }
        if (readError != 0) {
            run.Error = "cannot read gpasm's output: " + ErrnoText(readError);
            return run;
        }
        run.TimedOut = true;
    }
    int execError = 0;
    if (::read(execStatus.Read(), &execError, sizeof execError) ==
        static_cast<ssize_t>(sizeof execError)) {
        run.Error = "cannot run gpasm: " + ErrnoText(execError);
    }
    return run;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::unique_ptr<TTempFolder> TTempFolder::Create(std::string& error)
{
    std::error_code code;
    fs::path base = fs::temp_directory_path(code);
    if (code) {
        base = "/tmp";
    }
    std::string pattern = (base / "velostra-gpasm-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a temporary folder in " + base.string() + ": " + ErrnoText(errno);
        return nullptr;
    }
    return std::unique_ptr<TTempFolder>(new TTempFolder(pattern));
}

TTempFolder::~TTempFolder()
{
    std::error_code ignored;
    fs::remove_all(FolderPath, ignored);
}

std::string NormaliseGpasmLine(std::string_view line)
{
    struct Kind {
        const char* Tag;
        const char* Name;
    };
    static constexpr Kind Kinds[] = {
        {":Error[", "error"}, {":Warning[", "warning"}, {":Message[", "message"}};
    for (const auto& kind : Kinds) {
        const auto tagAt = line.find(kind.Tag);
        if (tagAt == std::string_view::npos) {
            continue;
        }
        const auto where = line.substr(0, tagAt); // file:line
        const auto lineAt = where.rfind(':');
        const auto rest = line.substr(tagAt + std::strlen(kind.Tag)); // 113]   Text
        const auto close = rest.find(']');
        if (lineAt == std::string_view::npos || lineAt == 0 ||
            !IsDigits(where.substr(lineAt + 1)) || close == std::string_view::npos ||
            !IsDigits(rest.substr(0, close))) {
            break;
        }
        return std::string(where) + ": " + kind.Name + ": " +
               std::string(Trim(rest.substr(close + 1))) + " [" +
               std::string(rest.substr(0, close)) + "]";
    }
    return std::string(line);
}

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr || program.empty() || program.find('/') != std::string::npos) {
        return {};
    }
    std::string_view folders(path);
    while (true) {
        const auto end = folders.find(':');
        const auto folder = folders.substr(0, end);
        // An empty PATH entry is the working folder.
        const std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + program;
        if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string_view::npos) {
            return {};
        }
        folders.remove_prefix(end + 1);
    }
}

TAssembleResult AssembleWithGpasm(const std::string& asmPath, int timeoutMs)
{
    TAssembleResult result;
    if (!IsRegularFile(asmPath)) {
        result.Error = FileNotFoundText(asmPath);
        return result;
    }
    const std::string gpasm = FindOnPath("gpasm");
    if (gpasm.empty()) {
        result.Error = GpasmNotFoundText;
        return result;
    }
    std::error_code code;
    const fs::path source = fs::absolute(asmPath, code);
    if (code) {
        result.Error = "cannot find the folder of '" + asmPath + "': " + code.message();
        return result;
    }
    std::string error;
    std::shared_ptr<const TTempFolder> folder = TTempFolder::Create(error);
    if (!folder) {
        result.Error = error;
        return result;
    }
    result.SourceFolder = source.parent_path().string();
    // gpasm records names as given and cuts them at 63 characters, so it gets the bare file
    // name in the source's folder; "./" keeps a name starting with '-' from being an option.
    std::string name = source.filename().string();
    if (name.starts_with('-')) {
        name = "./" + name;
    }
    const std::string stem = source.stem().string();
    const std::string hexPath = (fs::path(folder->Path()) / (stem + ".hex")).string();
    const std::string codPath = (fs::path(folder->Path()) / (stem + ".cod")).string();

    const auto run =
        RunChild({gpasm, "-p", "p16f84", "-I", result.SourceFolder, "-o", hexPath, name},
                 result.SourceFolder, timeoutMs);
    std::vector<std::string> lines;
    SplitTextLines(run.Output, lines);
    int errors = 0;
    for (const auto& line : lines) {
        if (Trim(line).empty()) {
            continue;
        }
        result.Messages.push_back(NormaliseGpasmLine(line));
        if (result.Messages.back().find(": error: ") != std::string::npos) {
            ++errors;
        }
    }
    const std::string fileName = source.filename().string();
    if (!run.Error.empty()) {
        result.Error = run.Error;
    } else if (run.TimedOut) {
        result.Error = "gpasm did not finish " + fileName + " within " +
                       (timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                              : std::to_string(timeoutMs) + " ms") +
                       " and was stopped";
    } else if (WIFSIGNALED(run.Status)) {
        result.Error = "gpasm was stopped by signal " + std::to_string(WTERMSIG(run.Status)) +
                       " (" + ::strsignal(WTERMSIG(run.Status)) + ") assembling " + fileName;
    } else if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0 || errors > 0) {
        result.Error = errors > 0 ? "gpasm found " + std::to_string(errors) +
                                        (errors == 1 ? " error" : " errors") + " in " + fileName
                                  : "gpasm failed on " + fileName + " (exit status " +
                                        std::to_string(WEXITSTATUS(run.Status)) + ")";
    } else if (!IsRegularFile(hexPath) || !IsRegularFile(codPath)) {
        result.Error = "gpasm made no " + std::string(IsRegularFile(hexPath) ? ".cod" : ".hex") +
                       " file for " + fileName;
    } else {
        result.Ok = true;
        result.HexPath = hexPath;
        result.CodPath = codPath;
        result.Folder = std::move(folder);
    }
    return result;
}

} // namespace velostra
