// Pin propagation: chip pin reads and writes, passes along the joins in list order, the port
// check that skips unchanged ports, and the pass plus device update at the end of a batch.
#include "logging_device.h"
#include "propagation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int PortA = 0x05;
constexpr int PortB = 0x06;
constexpr int TrisA = 0x85; // reached through bank 1 as 0x05
constexpr int TrisB = 0x86;
constexpr int Status = 0x03;
constexpr int Rp0 = 5;

constexpr uint16_t Movlw(uint8_t k) { return static_cast<uint16_t>(0x3000 | k); }
constexpr uint16_t Movwf(int f) { return static_cast<uint16_t>(0x0080 | (f & 0x7F)); }
constexpr uint16_t Clrf(int f) { return static_cast<uint16_t>(0x0180 | (f & 0x7F)); }
constexpr uint16_t Bsf(int f, int b) { return static_cast<uint16_t>(0x1400 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Bcf(int f, int b) { return static_cast<uint16_t>(0x1000 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Nop() { return 0x0000; }

// As the HEX loader does it: every word as text, then decode, then reset.
void Load(CPicEmu& emu, std::initializer_list<uint16_t> words)
{
    int address = 0;
    for (const uint16_t word : words) {
        char text[5];
        std::snprintf(text, sizeof text, "%04X", word);
        emu.SetProgramWord(text, address++);
    }
    emu.DecodeProgram(address);
    emu.Reset();
}

// Steps `count` instructions, each followed by the port check, logging "| " after each.
void StepAndCheck(CPicEmu& emu, velostra::TPortWatch& watch, const std::vector<TJoin>& joins,
                  std::string& log, int count)
{
    for (int i = 0; i < count; ++i) {
        emu.Step();
        velostra::PropagateIfPortsChanged(emu, watch, joins);
        log += "| ";
    }
}

class PropagationTest : public testing::Test {
protected:
    TJoin Join(int chipPin, TPlugin& device, int pin = 0)
    {
        return TJoin{&ChipPins[static_cast<size_t>(chipPin)], &device, pin};
    }

    std::array<TChipPin, ChipPinCount> ChipPins = velostra::MakeChipPins();
    CPicEmu Emu;
    velostra::TPortWatch Watch;
    std::string Log;
};

TEST(ChipPinTest, WriteSetsOnlyWhenLowByteIsOneAndReadSeesTheBit)
{
    struct Case {
        const char* name;
        int index;
        int value;
        uint8_t portA;
        uint8_t portB;
        bool read;
    };
    const Case cases[] = {{"RA0 1 sets", 0, 1, 0x01, 0x00, true},
                          {"RA4 1 sets", 4, 1, 0x10, 0x00, true},
                          {"RB0 1 sets", 5, 1, 0x00, 0x01, true},
                          {"RB7 1 sets", 12, 1, 0x00, 0x80, true},
                          {"RB3 257 sets (low byte 1)", 8, 257, 0x00, 0x08, true},
                          {"RB3 2 clears", 8, 2, 0x00, 0x00, false},
                          {"RB3 -1 clears", 8, -1, 0x00, 0x00, false},
                          {"RA2 0 clears", 2, 0, 0x00, 0x00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPicEmu emu;
        // Start from the opposite level so a clear is visible.
        velostra::WriteChipPin(emu, c.index, 1);
        velostra::WriteChipPin(emu, c.index, c.value);
        EXPECT_EQ(emu.GetPortA(), c.portA);
        EXPECT_EQ(emu.GetPortB(), c.portB);
        EXPECT_EQ(velostra::ReadChipPin(emu, c.index), c.read);
        for (int other = 0; other < ChipPinCount; ++other) {
            if (other != c.index) {
                EXPECT_FALSE(velostra::ReadChipPin(emu, other)) << "pin " << other;
            }
        }
    }
}

TEST(ChipPinTest, IndexesOutsideTheChipReadLowAndWriteNothing)
{
    for (const int index : {-1, -6, 13, 37, 1000}) {
        SCOPED_TRACE(index);
        CPicEmu emu;
        for (int pin = 0; pin < ChipPinCount; ++pin) {
            velostra::WriteChipPin(emu, pin, 1);
        }
        const uint8_t portA = emu.GetPortA();
        const uint8_t portB = emu.GetPortB();
        EXPECT_FALSE(velostra::ReadChipPin(emu, index));
        velostra::WriteChipPin(emu, index, 0);
        EXPECT_EQ(emu.GetPortA(), portA);
        EXPECT_EQ(emu.GetPortB(), portB);
    }
}

TEST_F(PropagationTest, LedOnRb0FollowsTheProgramOnlyWhenPortsChange)
{
    TLoggingDevice led("led", Log);
    const std::vector<TJoin> joins = {Join(5, led)};
    Load(Emu, {Bsf(Status, Rp0), Clrf(TrisB), Bcf(Status, Rp0), Nop(), Movlw(0x01), Movwf(PortB),
               Movwf(PortB), Clrf(PortB)});

    // TRISB alone changes nothing; the LED is driven after the write of 1 and the clear, and
    // the second identical write runs no pass.
    StepAndCheck(Emu, Watch, joins, Log, 8);
    EXPECT_EQ(Log, "| | | | | led.SetPin(0,1) | | led.SetPin(0,0) | ");

    // The end of the batch: one unconditional pass, then the display update.
    Log.clear();
    velostra::PropagateAndUpdate(Emu, joins, {});
    EXPECT_EQ(Log, "led.SetPin(0,0) ");
}

TEST_F(PropagationTest, PortsZeroFromTheStartRunNoPassUntilTheBatchEnds)
{
    TLoggingDevice led("led", Log);
    std::vector<std::unique_ptr<TPlugin>> devices;
    devices.push_back(std::make_unique<TLoggingDevice>("other", Log));
    const std::vector<TJoin> joins = {Join(5, led)};
    Load(Emu, {Bsf(Status, Rp0), Clrf(TrisB), Bcf(Status, Rp0), Nop(), Clrf(PortB)});

    StepAndCheck(Emu, Watch, joins, Log, 5);
    velostra::PropagateAndUpdate(Emu, joins, devices);
    EXPECT_EQ(Log, "| | | | | led.SetPin(0,0) other.Update ");
}

TEST_F(PropagationTest, SwitchOnInputRa0DrivesThePortUntilTheProgramWritesIt)
{
    TLoggingDevice button("switch", Log);
    button.Inputs = {1};
    const std::vector<TJoin> joins = {Join(0, button)};
    Load(Emu, {Clrf(PortA), Nop()});

    // TRISA is all inputs after reset: the pass reads the switch into PORTA bit 0.
    velostra::PropagateAndUpdate(Emu, joins, {});
    EXPECT_EQ(Emu.GetPortA(), 0x01);

    // The program's write of 0 lands in the same byte. PORTA is back at the last checked value
    // (0), so no pass restores the switch level before the next batch end.
    StepAndCheck(Emu, Watch, joins, Log, 2);
    EXPECT_EQ(Emu.GetPortA(), 0x00);
    EXPECT_EQ(Log, "switch.GetPin(0)=1 | | ");
    velostra::PropagateAndUpdate(Emu, joins, {});
    EXPECT_EQ(Emu.GetPortA(), 0x01);
}

TEST_F(PropagationTest, InputLevelsOtherThanOneClearThePin)
{
    struct Case {
        const char* name;
        int level;
        uint8_t portB;
    };
    const Case cases[] = {{"1 sets", 1, 0x04}, {"2 clears", 2, 0x00}, {"0 clears", 0, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLoggingDevice device("dev", Log);
        device.Inputs = {c.level};
        velostra::WriteChipPin(Emu, 7, 1 - (c.portB >> 2)); // start from the other level
        velostra::PropagatePins(Emu, {Join(7, device)});    // RB2, an input after reset
        EXPECT_EQ(Emu.GetPortB(), c.portB);
    }
}

TEST_F(PropagationTest, InputJoinedToTwoDevicesTakesTheLaterJoin)
{
    TLoggingDevice high("high", Log);
    TLoggingDevice low("low", Log);
    high.Inputs = {1};

    velostra::PropagatePins(Emu, {Join(1, low), Join(1, high)});
    EXPECT_TRUE(velostra::ReadChipPin(Emu, 1));
    velostra::PropagatePins(Emu, {Join(1, high), Join(1, low)});
    EXPECT_FALSE(velostra::ReadChipPin(Emu, 1));
    EXPECT_EQ(Log, "low.GetPin(0)=0 high.GetPin(0)=1 high.GetPin(0)=1 low.GetPin(0)=0 ");
}

TEST_F(PropagationTest, PassVisitsEveryJoinInOrderAndTrisDecidesTheDirection)
{
    TLoggingDevice a("a", Log, 2);
    TLoggingDevice b("b", Log, 2);
    a.Inputs = {0, 1};
    // RB0-RB3 outputs, RB4-RB7 inputs; PORTB = 0x05.
    Load(Emu, {Bsf(Status, Rp0), Movlw(0xF0), Movwf(TrisB), Bcf(Status, Rp0), Movlw(0x05),
               Movwf(PortB)});
    for (int i = 0; i < 6; ++i) {
        Emu.Step();
    }
    // An output drives every device joined to it; an input takes the device's level.
    velostra::PropagatePins(
        Emu, {Join(5, a, 0), Join(5, b, 1), Join(6, b, 0), Join(9, a, 1), Join(7, a, 0)});
    EXPECT_EQ(Log, "a.SetPin(0,1) b.SetPin(1,1) b.SetPin(0,0) a.GetPin(1)=1 a.SetPin(0,1) ");
    EXPECT_EQ(Emu.GetPortB(), 0x15);
}

TEST_F(PropagationTest, NoJoinsOnlyUpdatesDevicesInPlacementOrder)
{
    std::vector<std::unique_ptr<TPlugin>> devices;
    devices.push_back(std::make_unique<TLoggingDevice>("first", Log));
    devices.push_back(std::make_unique<TLoggingDevice>("second", Log));
    Load(Emu, {Movlw(0xFF), Movwf(PortB)});
    StepAndCheck(Emu, Watch, {}, Log, 2);
    velostra::PropagateAndUpdate(Emu, std::vector<TJoin>{}, devices);
    EXPECT_EQ(Log, "| | first.Update second.Update ");
    EXPECT_EQ(Emu.GetPortB(), 0xFF);
}

TEST_F(PropagationTest, JoinOutsideTheDevicePinsIsNeverPassedOn)
{
    TLoggingDevice device("dev", Log, 2);
    const TJoin outside = Join(5, device, 2);
    const TJoin negative = Join(5, device, -1);
    const TJoin inside = Join(5, device, 1);
    EXPECT_FALSE(velostra::IsValidJoin(outside));
    EXPECT_FALSE(velostra::IsValidJoin(negative));
    EXPECT_FALSE(velostra::IsValidJoin(TJoin{nullptr, &device, 0}));
    EXPECT_FALSE(velostra::IsValidJoin(TJoin{&ChipPins[0], nullptr, 0}));
    EXPECT_TRUE(velostra::IsValidJoin(inside));

    velostra::PropagatePins(Emu, {outside, negative, inside});
    EXPECT_EQ(Log, "dev.GetPin(1)=0 ");
}

TEST(PortWatchTest, LastPortsSurviveAChipReset)
{
    std::string log;
    TLoggingDevice led("led", log);
    std::array<TChipPin, ChipPinCount> chipPins = velostra::MakeChipPins();
    const std::vector<TJoin> joins = {TJoin{&chipPins[5], &led, 0}};
    CPicEmu emu;
    velostra::TPortWatch watch;
    Load(emu, {Bsf(Status, Rp0), Clrf(TrisB), Bcf(Status, Rp0), Movlw(0x01), Movwf(PortB)});
    StepAndCheck(emu, watch, joins, log, 5);
    EXPECT_EQ(watch.LastPortB, 0x01);

    // After a reset PORTB reads 0 again while the watch still holds 1, so the first check
    // runs a pass.
    emu.Reset();
    log.clear();
    velostra::PropagateIfPortsChanged(emu, watch, joins);
    EXPECT_EQ(watch.LastPortB, 0x00);
    EXPECT_EQ(log, "led.GetPin(0)=0 ");
}

} // namespace
