// Frequency display: counts the level changes written to its pin during a batch of instructions
// and shows them as hertz, assuming twenty batches a second (resolution 20 Hz).
//
//   pin 0  in   the square wave to measure
#include "device.h"
#include "freq_logic.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {

namespace logic = velostra::freq_display;

constexpr int NumPins = 1;
constexpr int DeviceWidth = 50;
constexpr int DeviceHeight = 20;

TPlugInfo FreqInfo()
{
    return {"Frequency Display", "Freq-QVX-1.0", "Display frequency of input pin"};
}

class TTestPlugin : public velostra::TDevice<NumPins> {
public:
    explicit TTestPlugin(TWinControl* parent)
        : TDevice(parent, DeviceWidth, DeviceHeight, FreqInfo())
    {
        Label = new QLabel(Panel);
        Label->setGeometry(1, 1, 48, 18);
        Label->setVisible(true);
        ControlList->push_back(Label);
        DefaultFont = Label->font();
        Update();
    }

    void Update() override { Draw(); }

    // Stores the level and counts it if it differs from the last one written.
    void SetPin(int pin, int value) override
    {
        if (!IsPin(pin)) {
            return;
        }
        Pins[Index(pin)] = value;
        Counter = logic::CountLevel(Counter, value);
    }

    // Shows the frequency of the changes counted since the last call and restarts the count. The
    // last level is kept, so a change that straddles two batches counts once.
    virtual void Draw()
    {
        ShowText(
            QString::fromStdString(logic::FrequencyText(logic::FrequencyHz(Counter.EdgeCount))));
        Label->repaint();
        Counter.EdgeCount = 0;
    }

private:
    // Shows text in the default font, condensed just enough to fit the label when it is wider
    // (most readings of four digits or more), so no digit is cut off.
    void ShowText(const QString& text)
    {
        const int room = Label->contentsRect().width();
        QFont font = DefaultFont;
        int stretch = 100;
        for (int wide = QFontMetrics(font).horizontalAdvance(text); wide > room && stretch > 1;
             wide = QFontMetrics(font).horizontalAdvance(text)) {
            stretch = std::max(1, std::min(stretch - 1, stretch * room / wide));
            font.setStretch(stretch);
        }
        if (Label->font() != font) {
            Label->setFont(font);
        }
        Label->setText(text);
    }

    QLabel* Label = nullptr;
    QFont DefaultFont;
    logic::EdgeCounter Counter;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return FreqInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
