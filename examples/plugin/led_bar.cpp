// LED bar: eight red LEDs side by side, each showing the level of its own pin, lined up under
// the pin stubs the host draws 15 pixels apart.
//
//   pin 0..7  in   1 = LED lit, 0 = dark (pin k drives LED k, from the left)
#include <velostra/plugin_api.h>

#include <QColor>
#include <QFrame>
#include <QPainter>
#include <QWidget>

#include <array>

namespace {

constexpr int NumPins = 8;
constexpr int PinPitch = 15; // the host draws pin j's stub 15 pixels right of pin j-1
constexpr int DeviceWidth = NumPins * PinPitch;
constexpr int DeviceHeight = 24;

const QColor LitColour(255, 40, 30);
const QColor DarkColour(90, 10, 5);

TPlugInfo LedBarInfo()
{
    return {"LED Bar", "LEDBar8-Example-1.0",
            "Bar of 8 red LEDs. Pins 0-7, one per LED. Values 1=On, 0=Off."};
}

// The bar's picture: one lamp per level, drawn when Qt paints the widget.
class TBarView : public QWidget {
public:
    explicit TBarView(QWidget* parent) : QWidget(parent) {}

    void Show(const std::array<int, NumPins>& levels)
    {
        Levels = levels;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::black);
        for (int k = 0; k < NumPins; ++k) {
            painter.setBrush(Levels[static_cast<size_t>(k)] != 0 ? LitColour : DarkColour);
            painter.drawRect(k * PinPitch + 2, 3, PinPitch - 5, height() - 7);
        }
    }

private:
    std::array<int, NumPins> Levels{};
};

class TTestPlugin : public TPlugin {
public:
    explicit TTestPlugin(TWinControl* parent)
    {
        Info = LedBarInfo();
        Width = DeviceWidth;
        Height = DeviceHeight;
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        panel->setGeometry(0, 0, Width, Height);
        panel->setVisible(true);
        Panel = panel;
        ControlList = new TList();

        // Every control on the panel goes into ControlList: the host's base destruction frees
        // exactly those.
        View = new TBarView(Panel);
        View->setGeometry(1, 1, Width - 2, Height - 2);
        View->setVisible(true);
        ControlList->push_back(View);
        Update();
    }

    int GetNumPins() override { return NumPins; }
    void Update() override { View->Show(Pins); }
    int GetPin(int pin) override { return IsPin(pin) ? Pins[static_cast<size_t>(pin)] : 0; }
    void SetPin(int pin, int value) override
    {
        if (IsPin(pin)) {
            Pins[static_cast<size_t>(pin)] = value;
        }
    }
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(Left, Top);
    }

private:
    static bool IsPin(int pin) { return pin >= 0 && pin < NumPins; }

    std::array<int, NumPins> Pins{};
    TBarView* View = nullptr;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return LedBarInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
