// Scenario lists, shards, per-scenario output names, the worker report and the worker processes
// (posix_spawn, output into files, waitpid).
#include "scenario_jobs.h"

#include "coverage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velostra {

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Starts one worker; its pid, or -1 with `error` set.
pid_t Spawn(const std::string& program, const TWorkerJob& job, std::string& error)
{
    std::vector<std::string> args = {program};
    args.insert(args.end(), job.Args.begin(), job.Args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, job.OutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, job.ErrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "cannot start " + program + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

} // namespace

bool ExpandScenarioPaths(const std::vector<std::string>& given, std::vector<std::string>& files,
                         std::string& error)
{
    files.clear();
    for (const std::string& path : given) {
        std::error_code code;
        if (!fs::is_directory(path, code)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path, code)) {
            const std::string name = entry.path().filename().string();
            std::error_code typeCode;
            if (entry.path().extension() == ".yaml" && entry.is_regular_file(typeCode)) {
                names.push_back(name);
            }
        }
        if (code) {
            error = "cannot list the scenario folder " + Quoted(path) + ": " + code.message();
            return false;
        }
        if (names.empty()) {
            error = "the scenario folder " + Quoted(path) + " holds no *.yaml files";
            return false;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            files.push_back((fs::path(path) / name).string());
        }
    }
    return true;
}

std::vector<std::string> ShardOf(const std::vector<std::string>& files, int index, int count)
{
    std::vector<std::string> shard;
    for (std::size_t i = static_cast<std::size_t>(index - 1); i < files.size();
         i += static_cast<std::size_t>(count)) {
        shard.push_back(files[i]);
    }
    return shard;
}

std::string PerScenarioPath(const std::string& path, const std::string& scenarioFile)
{
    const fs::path target(path);
    const std::string name = target.stem().string() + "-" + fs::path(scenarioFile).stem().string() +
                             target.extension().string();
    return (target.parent_path() / name).string();
}

std::string PerScenarioClash(const std::string& option, const std::string& path,
                             const std::vector<std::string>& scenarioFiles)
{
    std::map<std::string, std::string> writers;
    for (const std::string& file : scenarioFiles) {
        const std::string target = PerScenarioPath(path, file);
        const auto [found, added] = writers.emplace(target, file);
        if (!added) {
            return option + ": the scenarios " + Quoted(found->second) + " and " + Quoted(file) +
                   " would both write " + Quoted(target) + ": give them different file names";
        }
    }
    return "";
}

std::string WorkerReportJson(const std::vector<TScenarioResult>& results,
                             const TExecutionCounts* counts)
{
    nlohmann::ordered_json report;
    auto& list = report["results"] = nlohmann::ordered_json::array();
    for (const TScenarioResult& result : results) {
        list.push_back({{"name", result.Name},
                        {"file", result.File},
                        {"passed", result.Passed},
                        {"failure", result.Failure},
                        {"seconds", result.WallSeconds},
                        {"steps", result.Steps}});
    }
    auto& executed = report["counts"] = nlohmann::ordered_json::array();
    if (counts != nullptr) {
        for (int address = 0; address < TExecutionCounts::Addresses; ++address) {
            if (counts->At(address) != 0) {
                executed.push_back({address, counts->At(address)});
            }
        }
    }
    return report.dump();
}

bool ReadWorkerReport(std::string_view json, TWorkerReport& report, std::string& error)
{
    try {
        const nlohmann::json parsed = nlohmann::json::parse(json);
        report = TWorkerReport{};
        for (const auto& entry : parsed.at("results")) {
            report.Results.push_back(TScenarioResult{
                entry.at("name").get<std::string>(), entry.at("file").get<std::string>(),
                entry.at("passed").get<bool>(), entry.at("failure").get<std::string>(),
                entry.at("seconds").get<double>(), entry.at("steps").get<long long>()});
        }
        for (const auto& entry : parsed.at("counts")) {
            report.Counts.emplace_back(entry.at(0).get<int>(), entry.at(1).get<long long>());
        }
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("the worker's report is damaged: ") + e.what();
        return false;
    }
}

void RunWorkers(const std::string& program, const std::vector<TWorkerJob>& jobs, int parallel,
                const std::function<bool(std::size_t index, const TWorkerEnd& end)>& finished)
{
    std::vector<std::optional<TWorkerEnd>> ends(jobs.size());
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    std::size_t reported = 0;
    bool stopped = false;
    while (reported < jobs.size()) {
        while (!stopped && next < jobs.size() &&
               running.size() < static_cast<std::size_t>(parallel)) {
            std::string error;
            const pid_t pid = Spawn(program, jobs[next], error);
            if (pid < 0) {
                ends[next] = TWorkerEnd{-1, 0, error};
            } else {
                running.emplace(pid, next);
            }
            ++next;
        }
        while (!stopped && reported < next && ends[reported]) {
            stopped = !finished(reported, *ends[reported]);
            ++reported;
        }
        if (running.empty() && (stopped || next == jobs.size())) {
            break;
        }
        if (running.empty()) {
            continue;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) {
                continue;
            }
            // No child left to wait for: those still listed cannot be ours any more.
            for (const auto& [lost, index] : running) {
                ends[index] = TWorkerEnd{-1, 0, "lost track of the worker process"};
            }
            running.clear();
            continue;
        }
        const auto found = running.find(pid);
        if (found == running.end()) {
            continue;
        }
        TWorkerEnd end;
        if (WIFEXITED(status)) {
            end.ExitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            end.Signal = WTERMSIG(status);
        }
        ends[found->second] = end;
        running.erase(found);
    }
}

std::string OwnExecutable()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

} // namespace velostra
