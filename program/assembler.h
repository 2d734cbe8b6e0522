// Assembling a PIC16F84 source with gputils' gpasm into a private temporary folder, so a source
// can be opened like a HEX file with its .cod beside it. POSIX only, no Qt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velostra {

// A folder made with mkdtemp under the system's temporary folder ($TMPDIR or /tmp), removed
// with everything in it when the owner is destroyed.
class TTempFolder {
public:
    // Nullptr with `error` set (naming the system's reason) when no folder can be made.
    static std::unique_ptr<TTempFolder> Create(std::string& error);
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();
    const std::string& Path() const { return FolderPath; }

private:
    explicit TTempFolder(std::string path) : FolderPath(std::move(path)) {}
    std::string FolderPath;
};

constexpr int GpasmTimeoutMs = 10000;
constexpr const char* GpasmNotFoundText = "gpasm not found: install the Debian package gputils";

struct TAssembleResult {
    bool Ok = false;
    std::string Error; // one sentence when not Ok, e.g. "gpasm found 2 errors in blink.asm"
    // Everything gpasm reported, errors, warnings and messages, one per line in the form
    // "blink.asm:12: error: Symbol not previously defined: "bar" [113]"; a line gpasm wrote
    // in another form is kept as it was.
    std::vector<std::string> Messages;
    std::string HexPath; // in Folder, when Ok
    std::string CodPath; // in Folder, when Ok
    // The source's folder, where gpasm ran: the .cod records the source and its includes by
    // names relative to it (ResolveSourcePath(name, SourceFolder)), as do the Messages.
    std::string SourceFolder;
    std::shared_ptr<const TTempFolder> Folder; // keeps HexPath and CodPath; removed with the last
};

// Runs `gpasm -p p16f84 -I <source folder> -o <temporary folder>/<name>.hex <name>` in the
// source's folder, found on PATH, without a shell. The .hex, .cod and .lst go to a new private
// folder and nothing is written beside the source. gpasm is stopped after `timeoutMs` (a macro
// that calls itself never ends). On any failure the temporary folder is already gone.
TAssembleResult AssembleWithGpasm(const std::string& asmPath, int timeoutMs = GpasmTimeoutMs);

// One line of gpasm's output in the form AssembleWithGpasm reports: "f.asm:3:Error[113]   Text"
// becomes "f.asm:3: error: Text [113]" (Warning -> warning, Message -> message); other lines
// come back unchanged.
std::string NormaliseGpasmLine(std::string_view line);

// The first executable file called `program` in the folders of $PATH, or an empty string.
std::string FindOnPath(const std::string& program);

} // namespace velostra
