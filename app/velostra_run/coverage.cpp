// Execution counts to source lines and the lcov text.
#include "coverage.h"

#include "cod_file.h"
#include "pic_emu.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace velostra {

void TCoverageObserver::BeforeStep(long long, const CPicEmu& emu)
{
    const auto pc = static_cast<unsigned>(emu.GetPC());
    if (pc < static_cast<unsigned>(TExecutionCounts::Addresses)) {
        ++Counts[pc];
    }
}

std::vector<TCoveredFile> CoveredLines(const TCodFile& cod, const std::string& sourceFolder,
                                       const TExecutionCounts& counts)
{
    namespace fs = std::filesystem;
    std::vector<TCoveredFile> files;
    for (std::size_t file = 0; file < cod.SourceFiles.size(); ++file) {
        TCoveredFile covered;
        for (const TCodeLine& line : CodeLinesOfFile(cod, static_cast<int>(file))) {
            bool executable = false;
            long long count = 0;
            for (const int address : line.Addresses) {
                if (address < TExecutionCounts::Addresses) {
                    executable = true;
                    count += counts.At(address);
                }
            }
            if (executable) {
                covered.Lines.push_back({line.Line, count});
            }
        }
        if (covered.Lines.empty()) {
            continue;
        }
        const std::string& recorded = cod.SourceFiles[file];
        std::string path = ResolveSourcePath(recorded, sourceFolder);
        if (path.empty()) {
            // Not found: named where it would be, so the report still tells the files apart.
            path = (fs::path(sourceFolder) / recorded).string();
        }
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        covered.Path = (error ? fs::path(path) : absolute).lexically_normal().string();
        files.push_back(std::move(covered));
    }
    return files;
}

std::string LcovText(const std::vector<TCoveredFile>& files)
{
    std::string text;
    for (const TCoveredFile& file : files) {
        text += "TN:\nSF:" + file.Path + "\n";
        int hit = 0;
        for (const TCoveredLine& line : file.Lines) {
            text += "DA:" + std::to_string(line.Line) + "," + std::to_string(line.Count) + "\n";
            hit += line.Count > 0 ? 1 : 0;
        }
        text += "LF:" + std::to_string(file.Lines.size()) + "\nLH:" + std::to_string(hit) +
                "\nend_of_record\n";
    }
    return text;
}

std::string CoverageSummaryText(const std::vector<TCoveredFile>& files)
{
    long long found = 0;
    long long hit = 0;
    for (const TCoveredFile& file : files) {
        for (const TCoveredLine& line : file.Lines) {
            ++found;
            hit += line.Count > 0 ? 1 : 0;
        }
    }
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f",
                  found == 0 ? 0.0 : 100.0 * static_cast<double>(hit) / static_cast<double>(found));
    // Rounded, except that a line not executed never shows as 100 %.
    if (hit < found && std::string_view(percent) == "100.0") {
        std::snprintf(percent, sizeof percent, "99.9");
    }
    return "lines executed: " + std::to_string(hit) + " of " + std::to_string(found) + " (" +
           percent + "%)";
}

} // namespace velostra
