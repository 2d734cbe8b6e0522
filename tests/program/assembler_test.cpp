// Running gpasm: a good source assembled into a private folder that goes away with its owner and
// leaves the source's folder as it was, errors as "file:line: error: text [code]", a runaway
// source stopped by the time limit, gpasm missing from PATH, and the pieces these rest on.
#include "assembler.h"

#include "cod_file.h"
#include "hex_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string AsmDir = VELOSTRA_COD_ASM_DIR;

// Sets an environment variable for the life of the guard.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value) : Name(name)
    {
        if (const char* old = std::getenv(name)) {
            Old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard()
    {
        if (Old) {
            ::setenv(Name, Old->c_str(), 1);
        } else {
            ::unsetenv(Name);
        }
    }

private:
    const char* Name;
    std::optional<std::string> Old;
};

// A scratch folder of the test's own, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string& name)
        : Root(fs::path(testing::TempDir()) /
               ("velostra_asm_" + std::to_string(::getpid()) + "_" + name))
    {
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { fs::remove_all(Root); }
    std::string Write(const std::string& relative, const std::string& text) const
    {
        const auto path = Root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    std::string Copy(const std::string& fixture, const std::string& relative) const
    {
        const auto path = Root / relative;
        fs::create_directories(path.parent_path());
        fs::copy_file(AsmDir + "/" + fixture, path);
        return path.string();
    }
    std::string Path(const std::string& relative = "") const { return (Root / relative).string(); }
    std::set<std::string> Listing(const std::string& relative = "") const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Root / relative)) {
            names.insert(fs::relative(entry.path(), Root).string());
        }
        return names;
    }

private:
    fs::path Root;
};

bool SkipWithoutGpasm() { return velostra::FindOnPath("gpasm").empty(); }

TEST(Assembler, AssemblesIntoAPrivateFolderThatGoesAwayWithItsOwner)
{
    if (SkipWithoutGpasm()) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    // A folder with a space, a file name starting with '-' that gpasm must not take for an
    // option, and the include beside it.
    const Scratch scratch("good");
    const std::string source = scratch.Copy("cod_main.asm", "my sources/-main prog.asm");
    scratch.Copy("cod_include.inc", "my sources/cod_include.inc");
    const auto before = scratch.Listing();

    std::string folder;
    {
        const auto result = velostra::AssembleWithGpasm(source);
        ASSERT_TRUE(result.Ok) << result.Error;
        EXPECT_TRUE(result.Error.empty());
        EXPECT_EQ(result.SourceFolder, scratch.Path("my sources"));
        ASSERT_TRUE(result.Folder);
        folder = result.Folder->Path();
        EXPECT_EQ(result.HexPath, folder + "/-main prog.hex");
        EXPECT_EQ(result.CodPath, folder + "/-main prog.cod");
        // The fixture names its processor while -p names it too: a warning, not a failure.
        EXPECT_EQ(result.Messages,
                  std::vector<std::string>{
                      "./-main prog.asm:3: warning: Processor superseded by command line. [215]"});

        // The HEX and the .cod belong together, and the .cod's names lead back to the sources.
        std::vector<std::string> hexLines, words, ids;
        ASSERT_EQ(velostra::ReadHexProgram(result.HexPath, hexLines, words, ids).Status,
                  velostra::HexLoadStatus::Ok);
        const auto cod = velostra::ReadCodFileAt(result.CodPath);
        ASSERT_TRUE(cod.Ok) << cod.Error;
        EXPECT_TRUE(velostra::CodeImageMatches(cod.Cod, words));
        ASSERT_EQ(cod.Cod.SourceFiles.size(), 2u);
        EXPECT_EQ(cod.Cod.SourceFiles[0], "./-main prog.asm");
        EXPECT_TRUE(fs::equivalent(
            velostra::ResolveSourcePath(cod.Cod.SourceFiles[0], result.SourceFolder), source));
        EXPECT_EQ(velostra::ResolveSourcePath(cod.Cod.SourceFiles[1], result.SourceFolder),
                  scratch.Path("my sources/cod_include.inc"));

        EXPECT_EQ(scratch.Listing(), before) << "nothing new beside the source";
        EXPECT_TRUE(fs::is_directory(folder));
        const auto copy = result; // the folder lives as long as any copy
        (void)copy;
    }
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST(Assembler, ReportsErrorsAsFileLineAndLeavesNothingBehind)
{
    if (SkipWithoutGpasm()) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    const Scratch scratch("errors");
    const EnvGuard tmp("TMPDIR", scratch.Path("tmp"));
    fs::create_directories(scratch.Path("tmp"));
    const std::string source = scratch.Write("src/bad.asm", "        movlw   bar\n"
                                                            "        goto    0x10\n"
                                                            "        #include \"nothere.inc\"\n"
                                                            "        end\n");
    const auto result = velostra::AssembleWithGpasm(source);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "gpasm found 2 errors in bad.asm");
    // gputils versions word their messages differently; the form and the codes stay.
    ASSERT_EQ(result.Messages.size(), 2u);
    EXPECT_TRUE(result.Messages[0].starts_with("bad.asm:1: error: Symbol not previously defined"))
        << result.Messages[0];
    EXPECT_TRUE(result.Messages[0].ends_with(" [113]")) << result.Messages[0];
    EXPECT_TRUE(result.Messages[1].starts_with("bad.asm:")) << result.Messages[1];
    EXPECT_NE(result.Messages[1].find(": error: "), std::string::npos) << result.Messages[1];
    EXPECT_NE(result.Messages[1].find("nothere.inc"), std::string::npos) << result.Messages[1];
    EXPECT_TRUE(result.HexPath.empty() && result.CodPath.empty() && !result.Folder);
    EXPECT_TRUE(fs::is_empty(scratch.Path("tmp"))) << "the temporary folder is gone";
    EXPECT_EQ(scratch.Listing("src"), std::set<std::string>{"src/bad.asm"});
}

TEST(Assembler, StopsARunawaySourceAtTheTimeLimit)
{
    if (SkipWithoutGpasm()) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    const Scratch scratch("runaway");
    const EnvGuard tmp("TMPDIR", scratch.Path("tmp"));
    fs::create_directories(scratch.Path("tmp"));
    // A macro that calls itself: gpasm never returns.
    const std::string source =
        scratch.Write("loop.asm", "again   macro\n        again\n        endm\n        again\n"
                                  "        end\n");
    const auto start = std::chrono::steady_clock::now();
    const auto result = velostra::AssembleWithGpasm(source, 300);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "gpasm did not finish loop.asm within 300 ms and was stopped");
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(fs::is_empty(scratch.Path("tmp")));
}

TEST(Assembler, NamesThePackageWhenGpasmIsMissing)
{
    const Scratch scratch("nogpasm");
    const std::string source = scratch.Write("a.asm", "        end\n");
    const EnvGuard path("PATH", scratch.Path("empty-bin"));
    const auto result = velostra::AssembleWithGpasm(source);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "gpasm not found: install the Debian package gputils");
}

TEST(Assembler, RefusesAMissingSource)
{
    const Scratch scratch("nosource");
    for (const std::string& path : {scratch.Path("none.asm"), scratch.Path()}) {
        SCOPED_TRACE(path);
        const auto result = velostra::AssembleWithGpasm(path);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, velostra::FileNotFoundText(path));
    }
}

TEST(Assembler, NormalisesGpasmLines)
{
    struct Case {
        const char* name;
        const char* line;
        const char* normal;
    };
    const Case cases[] = {
        {"error", "foo.asm:12:Error[113]   Symbol not previously defined: \"bar\"",
         "foo.asm:12: error: Symbol not previously defined: \"bar\" [113]"},
        {"warning", "foo.asm:3:Warning[215] Processor superseded by command line.",
         "foo.asm:3: warning: Processor superseded by command line. [215]"},
        {"message", "sub/x.inc:7:Message[302] Register in operand not in bank 0.",
         "sub/x.inc:7: message: Register in operand not in bank 0. [302]"},
        {"folder with a colon", "a:b/foo.asm:1:Error[108]   Illegal character.",
         "a:b/foo.asm:1: error: Illegal character. [108]"},
        {"no line number", "foo.asm:Error[113] x", "foo.asm:Error[113] x"},
        {"no code", "foo.asm:1:Error[] x", "foo.asm:1:Error[] x"},
        {"unclosed code", "foo.asm:1:Error[113 x", "foo.asm:1:Error[113 x"},
        {"no file", ":1:Error[113] x", ":1:Error[113] x"},
        {"other text", "foo.asm: No such file or directory", "foo.asm: No such file or directory"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::NormaliseGpasmLine(c.line), c.normal);
    }
}

TEST(Assembler, FindsExecutablesOnPath)
{
    const Scratch scratch("path");
    const std::string tool = scratch.Write("second/tool", "#!/bin/sh\n");
    ::chmod(tool.c_str(), 0755);
    scratch.Write("first/tool", "not executable\n");
    ::chmod(scratch.Path("first/tool").c_str(), 0644);
    fs::create_directories(scratch.Path("third/folder-tool"));

    struct Case {
        const char* name;
        std::string path;
        std::string program;
        std::string found;
    };
    const Case cases[] = {
        {"skips a file that cannot run", scratch.Path("first") + ":" + scratch.Path("second"),
         "tool", tool},
        {"not in any folder", scratch.Path("first"), "tool", ""},
        {"a folder is not a program", scratch.Path("third"), "folder-tool", ""},
        {"a name with a slash is not looked up", scratch.Path("second"), "second/tool", ""},
        {"empty PATH", "", "tool", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvGuard path("PATH", c.path);
        EXPECT_EQ(velostra::FindOnPath(c.program), c.found);
    }
}

TEST(Assembler, TempFolderIsRemovedWithItsContents)
{
    const Scratch scratch("tempfolder");
    const EnvGuard tmp("TMPDIR", scratch.Path());
    std::string error;
    auto folder = velostra::TTempFolder::Create(error);
    ASSERT_TRUE(folder) << error;
    const std::string path = folder->Path();
    EXPECT_TRUE(fs::equivalent(fs::path(path).parent_path(), scratch.Path()));
    EXPECT_EQ((fs::status(path).permissions() & fs::perms::all), fs::perms::owner_all)
        << "private to its user";
    std::ofstream(path + "/a.hex") << "x";
    fs::create_directories(path + "/sub");
    std::ofstream(path + "/sub/b.lst") << "y";
    folder.reset();
    EXPECT_FALSE(fs::exists(path));

    // A TMPDIR that is no folder falls back to /tmp.
    const EnvGuard missing("TMPDIR", scratch.Path("no/such/folder"));
    folder = velostra::TTempFolder::Create(error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(fs::path(folder->Path()).parent_path(), fs::path("/tmp"));
}

} // namespace
