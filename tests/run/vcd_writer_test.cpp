// The VCD writer: the header declares every signal, the first sample dumps every value, later
// samples write only what changed, under one time stamp per instant.
#include "vcd_writer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VcdWriter, WritesOnlyChanges)
{
    const auto emu = std::make_unique<CPicEmu>();
    velostra::TVcdWriter vcd("test 1");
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
    EXPECT_EQ(vcd.Text(), header + initial + "#800\n1%\n1&\n0&\n#2000\n");
}

// A dump past its bound stops growing and says so, so a run that changes a pin every step cannot
// exhaust memory.
TEST(VcdWriter, StopsAtItsBound)
{
    const auto emu = std::make_unique<CPicEmu>();
    velostra::TVcdWriter vcd("test", 2000);
    for (int i = 0; i < 1000; ++i) {
        emu->SetPortBBit(i % 2, 0);
        vcd.Sample(400 * i, *emu);
    }
    EXPECT_TRUE(vcd.Overflowed());
    EXPECT_LT(vcd.Text().size(), 2100u);

    velostra::TVcdWriter roomy("test", 100000);
    for (int i = 0; i < 1000; ++i) {
        emu->SetPortBBit(i % 2, 0);
        roomy.Sample(400 * i, *emu);
    }
    EXPECT_FALSE(roomy.Overflowed());
}

} // namespace
