// Layout hit tests: chip and device pin stubs with their edge pixels, frames, join lines and the
// truncated distance they rest on.
#include "layout_geometry.h"

#include "layout_fake_device.h"

#include <gtest/gtest.h>

using velostra::TPoint;

TEST(LayoutGeometry, ChipPinAtIncludesEveryEdgeOfAStub)
{
    struct Case {
        const char* name;
        TPoint point;
        int pin;
    };
    const Case cases[] = {
        {"RA0 top-left corner", {30, 40}, 0},
        {"RA0 bottom-right edge, outside the fill", {55, 60}, 0},
        {"RA0 anchor", {42, 50}, 0},
        {"right of RA0", {56, 50}, -1},
        {"left of RA0", {29, 50}, -1},
        {"below RA0", {42, 61}, -1},
        {"chip band above RA0", {42, 39}, -1},
        {"RA1", {60, 40}, 1},
        {"RA4 right edge", {175, 60}, 4},
        {"between RA4 and RB0", {200, 50}, -1},
        {"RB0 left edge", {230, 50}, 5},
        {"RB7 bottom-right edge", {465, 60}, 12},
        {"past RB7", {466, 60}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::ChipPinAt(c.point), c.pin);
    }
}

TEST(LayoutGeometry, ChipPinAnchorsLieInTheirOwnStubs)
{
    const auto pins = velostra::MakeChipPins();
    for (const TChipPin& pin : pins) {
        SCOPED_TRACE(pin.Index);
        EXPECT_EQ(velostra::ChipPinAt({pin.X, pin.Y}), pin.Index);
    }
}

TEST(LayoutGeometry, DevicePinAtFindsStubsAboveThePanel)
{
    const TPoint device{100, 200};
    struct Case {
        const char* name;
        TPoint point;
        int pin;
    };
    const Case cases[] = {
        {"pin 0 top-left", {100, 190}, 0},    {"pin 0 bottom-right edge", {110, 200}, 0},
        {"gap after pin 0", {111, 195}, -1},  {"pin 1 left edge", {115, 195}, 1},
        {"pin 3 right edge", {155, 195}, 3},  {"where a fifth pin would be", {160, 195}, -1},
        {"above the stubs", {100, 189}, -1},  {"inside the panel", {100, 201}, -1},
        {"left of the panel", {99, 195}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::DevicePinAt(c.point, device, 4), c.pin);
    }
    EXPECT_EQ(velostra::DevicePinAt({100, 195}, device, 0), -1);
}

TEST(LayoutGeometry, DeviceFrameCoversPanelMoveIconAndMargin)
{
    const TRect frame = velostra::DeviceFrame({100, 200}, 20, 25, 16);
    EXPECT_EQ(frame.Left, 99);
    EXPECT_EQ(frame.Top, 199);
    EXPECT_EQ(frame.Right, 121);
    EXPECT_EQ(frame.Bottom, 242);
}

TEST(LayoutGeometry, ContainerAtLastMatchWins)
{
    std::vector<std::unique_ptr<TPluginContainer>> containers;
    containers.push_back(std::make_unique<TPluginContainer>(TPluginContainer{{10, 10, 50, 50}}));
    containers.push_back(std::make_unique<TPluginContainer>(TPluginContainer{{40, 40, 90, 90}}));
    struct Case {
        const char* name;
        TPoint point;
        int container; // -1 for none
    };
    const Case cases[] = {
        {"first only", {20, 20}, 0},
        {"overlap", {45, 45}, 1},
        {"first's bottom-right corner, inside the second", {50, 50}, 1},
        {"second's right edge", {90, 60}, 1},
        {"outside both", {91, 60}, -1},
        {"first's top-left corner", {10, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPluginContainer* expected =
            c.container < 0 ? nullptr : containers[static_cast<size_t>(c.container)].get();
        EXPECT_EQ(velostra::ContainerAt(c.point, containers), expected);
    }
    EXPECT_EQ(velostra::ContainerAt({20, 20}, {}), nullptr);
}

TEST(LayoutGeometry, DistanceTruncatesTowardZero)
{
    struct Case {
        const char* name;
        TPoint a;
        TPoint b;
        int distance;
    };
    const Case cases[] = {
        {"3-4-5", {0, 0}, {3, 4}, 5},         {"same point", {5, 5}, {5, 5}, 0},
        {"diagonal 1.41", {0, 0}, {1, 1}, 1}, {"2.24", {0, 0}, {1, 2}, 2},
        {"3.61", {0, 0}, {2, 3}, 3},          {"negative coordinates", {-3, 0}, {0, -4}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::Distance(c.a, c.b), c.distance);
        EXPECT_EQ(velostra::Distance(c.b, c.a), c.distance);
    }
}

TEST(LayoutGeometry, JoinAtFollowsTheLineWithinTheTruncatedTolerance)
{
    // The image sits at (3, 15) in the group box: a device at Left 198, Top 75 is at image
    // (195, 60), so a join from RA0 (42, 50) to its pin 0 runs level to (200, 50).
    auto chipPins = velostra::MakeChipPins();
    TLayoutFakeDevice device("Fake", 2);
    device.MoveTo(198, 75);
    const std::vector<TJoin> joins = {{&chipPins[0], &device, 0}};
    const TPoint offset{3, 15};
    struct Case {
        const char* name;
        TPoint point;
        int join;
    };
    const Case cases[] = {
        {"start anchor", {42, 50}, 0},
        {"end point", {200, 50}, 0},
        {"middle", {120, 50}, 0},
        {"12 pixels off the middle, sums truncate to 158", {120, 62}, 0},
        {"13 pixels off the middle", {120, 63}, -1},
        {"3 pixels below the end", {200, 53}, -1},
        {"past the end", {203, 50}, -1},
        {"before the start", {39, 50}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::JoinAt(c.point, joins, offset), c.join);
    }
    EXPECT_EQ(velostra::JoinAt({120, 50}, {}, offset), -1);
}

TEST(LayoutGeometry, JoinAtLastMatchWinsAndEndsAtThePinStubCentre)
{
    auto chipPins = velostra::MakeChipPins();
    TLayoutFakeDevice device("Fake", 2);
    device.MoveTo(103, 215); // image (100, 200): pin 1's stub top centre is (120, 190)
    const std::vector<TJoin> joins = {
        {&chipPins[5], &device, 1}, {&chipPins[0], &device, 1}, {&chipPins[5], &device, 1}};
    EXPECT_EQ(velostra::JoinEndPoint({100, 200}, 1).X, 120);
    EXPECT_EQ(velostra::JoinEndPoint({100, 200}, 1).Y, 190);
    // Both RB0 joins pass their end point and the RB0 anchor; the later one is found.
    EXPECT_EQ(velostra::JoinAt({120, 190}, joins, {3, 15}), 2);
    EXPECT_EQ(velostra::JoinAt({242, 50}, joins, {3, 15}), 2);
    EXPECT_EQ(velostra::JoinAt({42, 50}, joins, {3, 15}), 1);
}
