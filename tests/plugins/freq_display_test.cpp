// Frequency display: level changes written to the pin between two Updates, read back as the
// label's text.
#include "freq_display/freq_logic.h"
#include "plugin_test_support.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace logic = velostra::freq_display;

TEST(FreqDisplayCount, HertzOfAnyCountStaysInRange)
{
    // The change count saturates at INT_MAX when the display is not read for a long time; the
    // reading then saturates too instead of overflowing.
    const struct {
        const char* name;
        int edges;
        int hertz;
    } rows[] = {
        {"none", 0, 0},
        {"one", 1, 0},
        {"two", 2, 20},
        {"odd", 2501, 25000},
        // 214748364 edges are 107374182 periods: 2147483640 Hz, the largest multiple of 20
        // an int holds.
        {"largest exact", 214748364, 2147483640},
        {"past the largest", 214748366, 2147483640},
        {"saturated count", INT_MAX, 2147483640},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(logic::FrequencyHz(row.edges), row.hertz);
    }
    logic::EdgeCounter counter{INT_MAX, 0};
    counter = logic::CountLevel(counter, 1);
    EXPECT_EQ(counter, (logic::EdgeCounter{INT_MAX, 1}));
}

class FreqDisplayTest : public DeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CreateDevice("freq_display", 1));
        Label = qobject_cast<QLabel*>(Device->ControlList->at(0));
        ASSERT_NE(Label, nullptr);
    }

    // Writes the levels in order, then lets the display read them.
    std::string Measure(const std::vector<int>& levels)
    {
        for (const int level : levels) {
            Device->SetPin(0, level);
        }
        Device->Update();
        return Label->text().toStdString();
    }

    QLabel* Label = nullptr;
};

TEST_F(FreqDisplayTest, NewDisplayShowsBelowTwentyHertz)
{
    EXPECT_EQ(Label->text(), "< 20 Hz");
    EXPECT_EQ(Label->geometry(), QRect(1, 1, 48, 18));
}

TEST_F(FreqDisplayTest, FullPeriodsInOneBatchTimesTwentyBatchesASecond)
{
    struct MeasureCase {
        const char* Name;
        std::vector<int> Levels;
        const char* Text;
    };
    const MeasureCase cases[] = {
        {"four changes", {1, 0, 1, 0}, "40 Hz"},
        {"three changes, the odd one lost", {1, 0, 1}, "20 Hz"},
        {"one change", {1}, "< 20 Hz"},
        {"same level twice is one change", {1, 1}, "< 20 Hz"},
        {"repeated levels count once each", {1, 1, 0, 0, 1, 1, 0, 0}, "40 Hz"},
        {"no writes", {}, "< 20 Hz"},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp(); // a new display for each case
        EXPECT_EQ(Measure(c.Levels), c.Text);
    }
}

TEST_F(FreqDisplayTest, CountRestartsEachUpdateButTheLastLevelCarriesOver)
{
    std::vector<int> square;
    for (int i = 0; i < 125; ++i) {
        square.push_back(1);
        square.push_back(0);
    }
    EXPECT_EQ(Measure(square), "2500 Hz");
    EXPECT_EQ(Measure({}), "< 20 Hz");

    // A rise in one batch is not counted again when the next batch starts high.
    EXPECT_EQ(Measure({1}), "< 20 Hz");
    EXPECT_EQ(Measure({1, 0, 1, 0}), "20 Hz");

    // Held high across a batch: no change, whatever the level.
    EXPECT_EQ(Measure({1, 1}), "< 20 Hz");
    EXPECT_EQ(Device->GetPin(0), 1);
}

TEST_F(FreqDisplayTest, EveryReadingFitsTheLabel)
{
    // Readings of four digits and more are wider than the label in the default font; they are
    // condensed so the whole figure shows, and a short reading gets the default font back.
    const QFont normal = Label->font();
    const int room = Label->contentsRect().width();
    const struct {
        const char* name;
        int periods;
        const char* text;
    } rows[] = {
        {"below 20", 0, "< 20 Hz"},       {"four digits", 125, "2500 Hz"},
        {"five digits", 625, "12500 Hz"}, {"seven digits", 62500, "1250000 Hz"},
        {"short again", 1, "20 Hz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> levels;
        for (int i = 0; i < row.periods; ++i) {
            levels.push_back(1);
            levels.push_back(0);
        }
        EXPECT_EQ(Measure(levels), row.text);
        EXPECT_LE(QFontMetrics(Label->font()).horizontalAdvance(Label->text()), room);
        EXPECT_EQ(Label->font().family(), normal.family());
        EXPECT_EQ(Label->font().pointSizeF(), normal.pointSizeF());
        if (QFontMetrics(normal).horizontalAdvance(Label->text()) <= room) {
            EXPECT_EQ(Label->font(), normal) << "a reading that fits keeps the default font";
        }
    }
}

} // namespace
