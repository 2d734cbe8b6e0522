// Hex switch: a sixteen-position rotary switch. A spin button sets the value 0-15, the edit
// beside the knob shows it as one hexadecimal digit and the knob's pointer turns with it.
//
//   pin 0  out  bit 0 of the value (least significant)
//   pin 1  out  bit 1
//   pin 2  out  bit 2
//   pin 3  out  bit 3
#include "device.h"
#include "hex_switch_logic.h"
#include "timage.h"
#include "up_down.h"

#include <QLineEdit>
#include <QPainter>

namespace {

namespace logic = velostra::hex_switch;

constexpr int DeviceWidth = 60;
constexpr int DeviceHeight = 21;
const QColor KnobFace(192, 192, 192);
const QColor KnobRim(128, 128, 128);
const QColor PointerColour(255, 0, 0);

TPlugInfo HexSwitchInfo()
{
    return {"Hex Switch", "HexSwitch-QVX-1.0", "HexSwitch. 4-bits, Range 0-F."};
}

class TTestPlugin : public velostra::TDevice<logic::NumPins> {
public:
    explicit TTestPlugin(TWinControl* parent)
        : TDevice(parent, DeviceWidth, DeviceHeight, HexSwitchInfo())
    {

        // The knob, the digit and the spin button sit side by side with no margin.
        Image = new TImage(Panel);
        Image->SetBounds(0, 0, 20, 21);
        Image->setVisible(true);
        ControlList->push_back(Image);

        Edit = new QLineEdit(Panel);
        Edit->setGeometry(20, 0, 20, 21);
        Edit->setVisible(true);
        ControlList->push_back(Edit);

        // The spin button follows the edit's text before EditChange reads its position, so a
        // typed value and the digit it is rewritten to select the same position.
        UpDown = new TUpDown(Panel);
        UpDown->SetAssociate(Edit);
        UpDown->SetRange(logic::MinValue, logic::MaxValue);
        UpDown->setGeometry(41, 0, 20, 21);
        UpDown->setVisible(true);
        ControlList->push_back(UpDown);
        QObject::connect(Edit, &QLineEdit::textChanged, Edit, [this] { EditChange(Edit); });

        Update();
    }

    // Draws the knob with its pointer at the spin position.
    void Update() override
    {
        QImage& canvas = Image->Canvas();
        const int w = canvas.width();
        const int h = canvas.height();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        velostra::FillBox(painter, 0, 0, w, h, Qt::black);

        // Ellipse bounded by (3, 3) and (w - 3, h - 3), right and bottom edges excluded.
        painter.setPen(QPen(KnobRim, 1));
        painter.setBrush(KnobFace);
        painter.drawEllipse(QRect(3, 3, w - 6 - 1, h - 6 - 1));

        // The two-pixel pointer has round caps, which cover its end point.
        const logic::KnobPoint centre = logic::KnobCentre(w, h);
        const logic::KnobPoint end = logic::KnobEnd(UpDown->Position(), w, h);
        painter.setPen(QPen(PointerColour, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre.X, centre.Y, end.X, end.Y);
        painter.end();
        Image->update();
    }

    // A decimal number in the edit is rewritten as its hexadecimal digit (which raises this
    // handler again, nested, and ends there at the letter); then the pins take the bits of the
    // spin position and the knob is redrawn. Any other text is left as typed and changes nothing.
    virtual void EditChange(QObject* /*sender*/)
    {
        const auto value = logic::ParseDecimal(Edit->text().toStdString());
        if (!value) {
            return;
        }
        const QString digit = QString::fromStdString(logic::HexText(*value));
        if (Edit->text() != digit) {
            Edit->setText(digit);
        }
        Pins = logic::PinsOf(UpDown->Position());
        Update();
    }

private:
    TImage* Image = nullptr;
    TUpDown* UpDown = nullptr;
    QLineEdit* Edit = nullptr;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return HexSwitchInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
