// The VCD writer: the header declares every signal, the first sample dumps every value, later
// samples write only what changed, under one time stamp per instant; the dump streams to a hidden
// file that becomes the target only when it is complete.
#include "vcd_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test for the dumps, removed afterwards.
class VcdWriter : public testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::path(testing::TempDir()) /
              ("velostra_vcd_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    std::string Path(const char* name) const { return (Dir / name).string(); }
    static std::string Text(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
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

TEST_F(VcdWriter, WritesOnlyChanges)
{
    const auto emu = std::make_unique<CPicEmu>();
    velostra::TVcdWriter vcd(Path("w.vcd"), "test 1");
    vcd.Sample(0, *emu);
    vcd.Sample(400, *emu); // nothing changed: nothing written
    emu->SetPortBBit(1, 0);
    emu->SetPortABit(1, 4);
    vcd.Sample(800, *emu);
    emu->SetPortBBit(0, 0);
    vcd.Sample(800, *emu); // same instant: no second time stamp
    vcd.Sample(1200, *emu);
    vcd.Finish(2000);

    const std::string header = "$version test 1 $end\n"
                               "$timescale 1 ns $end\n"
                               "$scope module PIC16F84 $end\n"
                               "$var wire 1 ! RA0 $end\n"
                               "$var wire 1 \" RA1 $end\n"
                               "$var wire 1 # RA2 $end\n"
                               "$var wire 1 $ RA3 $end\n"
                               "$var wire 1 % RA4 $end\n"
                               "$var wire 1 & RB0 $end\n"
                               "$var wire 1 ' RB1 $end\n"
                               "$var wire 1 ( RB2 $end\n"
                               "$var wire 1 ) RB3 $end\n"
                               "$var wire 1 * RB4 $end\n"
                               "$var wire 1 + RB5 $end\n"
                               "$var wire 1 , RB6 $end\n"
                               "$var wire 1 - RB7 $end\n"
                               "$var reg 8 . TRISA $end\n"
                               "$var reg 8 / TRISB $end\n"
                               "$var reg 8 0 W $end\n"
                               "$upscope $end\n"
                               "$enddefinitions $end\n";
    const std::string initial =
        "#0\n$dumpvars\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\n0)\n0*\n0+\n0,\n0-\n"
        "b00011111 .\nb11111111 /\nb00000000 0\n$end\n";
    ASSERT_EQ(vcd.Commit(), "");
    EXPECT_EQ(Text(Path("w.vcd")), header + initial + "#800\n1%\n1&\n0&\n#2000\n");
}

// A dump past its bound stops growing and says so, so a run that changes a pin every step cannot
// exhaust memory.
TEST_F(VcdWriter, StopsAtItsBound)
{
    const auto emu = std::make_unique<CPicEmu>();
    velostra::TVcdWriter vcd(Path("w.vcd"), "test", 2000);
    for (int i = 0; i < 1000; ++i) {
        emu->SetPortBBit(i % 2, 0);
        vcd.Sample(400 * i, *emu);
    }
    EXPECT_TRUE(vcd.Overflowed());
    EXPECT_LT(vcd.Bytes(), 2100u);

    velostra::TVcdWriter roomy(Path("roomy.vcd"), "test", 100000);
    for (int i = 0; i < 1000; ++i) {
        emu->SetPortBBit(i % 2, 0);
        roomy.Sample(400 * i, *emu);
    }
    EXPECT_FALSE(roomy.Overflowed());
}

// A long dump goes to the disk as it grows, never to the target until the run is done: the
// target keeps its old bytes meanwhile, and a dump past its bound or dropped unfinished leaves
// the target and the folder as they were.
TEST_F(VcdWriter, StreamsToAHiddenFileThatBecomesTheTargetWhole)
{
    struct Case {
        const char* name;
        std::size_t maxBytes;
        bool commit;
        std::string error; // from Commit
        bool replaced;
    };
    const Case cases[] = {
        {"complete", velostra::DefaultMaxVcdBytes, true, "", true},
        {"past its bound", 3 * 1024 * 1024, true,
         "the waveform for '" + Path("w.vcd") +
             "' grew past 3 MB and was not written: record a "
             "shorter run",
         false},
        {"run abandoned", velostra::DefaultMaxVcdBytes, false, "", false},
    };
    const auto emu = std::make_unique<CPicEmu>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Path("w.vcd")) << "old dump\n";
        long long timeNs = 0;
        std::size_t bytes = 0;
        {
            velostra::TVcdWriter vcd(Path("w.vcd"), "test", c.maxBytes);
            for (; vcd.Bytes() < 2 * 1024 * 1024; timeNs += 400) {
                emu->SetPortBBit(static_cast<int>(timeNs / 400 % 2), 0);
                vcd.Sample(timeNs, *emu);
            }
            const std::vector<std::string> names = Entries();
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0].substr(0, 7), ".w.vcd-");
            EXPECT_GT(fs::file_size(Dir / names[0]), std::uintmax_t{1024 * 1024})
                << "the dump is on the disk, not in memory";
            EXPECT_EQ(Text(Path("w.vcd")), "old dump\n");
            for (int i = 0; i < 100000; ++i, timeNs += 400) {
                emu->SetPortBBit(i % 2, 0);
                vcd.Sample(timeNs, *emu);
            }
            vcd.Finish(timeNs);
            bytes = vcd.Bytes();
            if (c.commit) {
                EXPECT_EQ(vcd.Commit(), c.error);
            }
        }
        EXPECT_EQ(Entries(), std::vector<std::string>{"w.vcd"});
        const std::string text = Text(Path("w.vcd"));
        if (c.replaced) {
            const std::string end = "\n#" + std::to_string(timeNs) + "\n";
            EXPECT_EQ(text.size(), bytes);
            EXPECT_EQ(text.substr(0, 19), "$version test $end\n");
            EXPECT_EQ(text.substr(text.size() - end.size()), end);
        } else {
            EXPECT_EQ(text, "old dump\n");
        }
    }
}

} // namespace
