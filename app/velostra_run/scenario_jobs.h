// Many scenarios in one run: folders expanded into their scenario files, a CI shard's share of
// them, one waveform or snapshot file per scenario, and worker processes (velostra-run started
// again, one scenario each) whose results come back through a small JSON report. No Qt.
#pragma once

#include "junit_report.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velostra {

class TExecutionCounts;

// The most worker processes --jobs starts at once.
inline constexpr int MaxJobs = 256;

// Each path as given, a folder replaced by its *.yaml files in name order ("DIR/a.yaml"). False
// with the sentence to report when a folder holds none.
bool ExpandScenarioPaths(const std::vector<std::string>& given, std::vector<std::string>& files,
                         std::string& error);

// Shard `index` of `count` (index from 1): the files at 0-based positions index-1, index-1+count,
// index-1+2*count, ...
std::vector<std::string> ShardOf(const std::vector<std::string>& files, int index, int count);

// The file one scenario of several writes for an output path: the scenario file's name joins the
// path's name, "out.vcd" and "tests/button_counter.yaml" giving "out-button_counter.vcd".
std::string PerScenarioPath(const std::string& path, const std::string& scenarioFile);

// "" when every scenario's PerScenarioPath of `path` differs, else the sentence naming the two
// scenario files that would write the same file (`option` names the option: "--vcd").
std::string PerScenarioClash(const std::string& option, const std::string& path,
                             const std::vector<std::string>& scenarioFiles);

// What a worker hands back: its scenario results and, when it counted coverage, the counts.
struct TWorkerReport {
    std::vector<TScenarioResult> Results;
    std::vector<std::pair<int, long long>> Counts; // address, executions (non-zero only)
};

std::string WorkerReportJson(const std::vector<TScenarioResult>& results,
                             const TExecutionCounts* counts);
// False with a sentence in `error` when the text is not such a report.
bool ReadWorkerReport(std::string_view json, TWorkerReport& report, std::string& error);

// One worker process: its arguments (after the program name) and the files its stdout and
// stderr go to.
struct TWorkerJob {
    std::vector<std::string> Args;
    std::string OutPath;
    std::string ErrPath;
};

// How a worker ended.
struct TWorkerEnd {
    int ExitCode = -1; // when it exited
    int Signal = 0;    // when a signal ended it
    std::string Error; // it could not be started
};

// Runs `jobs` as processes of `program`, at most `parallel` at a time, in list order, with stdin
// from /dev/null. `finished(i, end)` is called for each job in list order once it and every job
// before it have ended; when it returns false no further job is started (those running are
// waited for).
void RunWorkers(const std::string& program, const std::vector<TWorkerJob>& jobs, int parallel,
                const std::function<bool(std::size_t index, const TWorkerEnd& end)>& finished);

// The running program's own executable (/proc/self/exe), for starting workers of it.
std::string OwnExecutable();

} // namespace velostra
