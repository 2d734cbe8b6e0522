// The layout canvas and the layout file commands in the main window: placing, moving, joining
// and deleting with the mouse handlers, the drawn pixels, and save / open / clear through the
// scripted dialogs. The fixture plug-in's device is 20 x 20 with one pin; the move icon is 8
// pixels high; the image lies at (3, 15) in the layout group box.
#include "window_fixture.h"

#include "layout_fake_device.h"

#include <QCloseEvent>
#include <QFile>
#include <QTest>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Two plug-ins sharing one Id, each creating panel-less devices with three pins and recording
// which one was asked.
int CreatedByFirst = 0;
int CreatedBySecond = 0;
TPlugInfo DuplicateInfo() { return TPlugInfo{"Duplicate", "Dup", ""}; }
TPlugin* CreateFirst(TWinControl*)
{
    ++CreatedByFirst;
    return new TLayoutFakeDevice("Dup", 3);
}
TPlugin* CreateSecond(TWinControl*)
{
    ++CreatedBySecond;
    return new TLayoutFakeDevice("Dup", 3);
}

} // namespace

class LayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Form->show();
        ProcessEvents();
        ASSERT_GE(Form->imgLayout->Bitmap().width(), 500);
        ASSERT_GE(Form->imgLayout->Bitmap().height(), 500);
    }
    void Press(QToolButton* tool)
    {
        tool->click();
        ProcessEvents();
    }
    // Places a fixture device with its toolbar button and a click at image point (x, y).
    TPlugin* Place(int x, int y)
    {
        Press(Form->PluginButtons.at(0));
        Form->imgLayoutMouseDown(x, y);
        Form->imgLayoutMouseUp(x, y);
        return Form->Sim->Devices().empty() ? nullptr : Form->Sim->Devices().back().get();
    }
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        Form->imgLayoutMouseDown(fromX, fromY);
        Form->imgLayoutMouseMove(toX, toY);
        Form->imgLayoutMouseUp(toX, toY);
    }
    void Click(int x, int y)
    {
        Form->imgLayoutMouseDown(x, y);
        Form->imgLayoutMouseUp(x, y);
    }
    bool Black(int x, int y) const
    {
        return Form->imgLayout->Bitmap().pixelColor(x, y) == QColor(Qt::black);
    }
    bool White(int x, int y) const
    {
        return Form->imgLayout->Bitmap().pixelColor(x, y) == QColor(Qt::white);
    }
    QString Path(const char* name) const { return Run.Path() + '/' + QLatin1String(name); }
    void Save(const QString& path)
    {
        Dialogs.SaveAnswers.push_back(path);
        Form->SaveLayout();
    }
    void Open(const QString& path)
    {
        Dialogs.OpenAnswers.push_back(path);
        Form->LoadLayout();
    }
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const TMessage& message : Dialogs.Messages) {
            texts.push_back(message.Caption + ": " + message.Text);
        }
        return texts;
    }
};

TEST_F(LayoutTest, PluginButtonAndClickPlaceOneDeviceWithItsFrame)
{
    TPlugin* device = Place(100, 200);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    ASSERT_EQ(Form->Sim->Containers().size(), 1u);
    EXPECT_EQ(device->Left, 103);
    EXPECT_EQ(device->Top, 215);
    EXPECT_EQ(device->Panel->parentWidget(), Form->grpLayout);
    EXPECT_EQ(device->Panel->pos(), QPoint(103, 215));
    const TRect bounds = Form->Sim->Containers()[0]->Bounds;
    EXPECT_EQ(Form->Sim->Containers()[0]->Plugin, device);
    EXPECT_EQ((std::array{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom}),
              (std::array{99, 199, 121, 229}));
    EXPECT_TRUE(Form->btnArrow->isChecked());
    EXPECT_EQ(Form->SelectedPlugin, -1);
    EXPECT_TRUE(Form->LayoutChanged);

    // One click on a plug-in button places exactly one device.
    Click(300, 300);
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);

    // Even a click on the chip band places the device there.
    Place(10, 10);
    ASSERT_EQ(Form->Sim->Devices().size(), 2u);
    EXPECT_EQ(Form->Sim->Devices()[1]->Left, 13);
    EXPECT_EQ(Form->Sim->Devices()[1]->Top, 25);
}

TEST_F(LayoutTest, RealMouseClickOnTheImageReachesTheHandlers)
{
    Press(Form->PluginButtons.at(0));
    QTest::mouseClick(Form->imgLayout, Qt::RightButton, {}, QPoint(150, 250));
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_EQ(Form->Sim->Devices()[0]->Left, 153);
    EXPECT_EQ(Form->Sim->Devices()[0]->Top, 265);
}

TEST_F(LayoutTest, DrawsPinBarStubFrameAndMoveIcon)
{
    Place(100, 200);
    struct Case {
        const char* name;
        int x;
        int y;
        bool black;
    };
    const Case cases[] = {
        {"stub top-left", 100, 190, true},
        {"stub bottom-right pixel", 109, 199, true},
        {"right of the stub, left out of the fill", 110, 195, false},
        {"above the stub", 100, 189, false},
        {"pin bar end", 114, 198, true},
        {"past the pin bar", 115, 198, false},
        {"frame top-left", 99, 199, true},
        {"frame top row", 118, 199, true},
        {"frame right column", 120, 210, true},
        {"right of the frame, its Bounds edge", 121, 210, false},
        {"frame bottom row", 110, 228, true},
        {"below the frame", 110, 229, false},
        {"frame left column", 99, 220, true},
        {"under the panel", 110, 210, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Black(c.x, c.y), c.black);
    }
    // The move icon's first image (dark grey) is drawn opaque under the panel.
    EXPECT_EQ(Form->imgLayout->Bitmap().pixelColor(100, 220), QColor(Qt::darkGray));
    EXPECT_EQ(Form->imgLayout->Bitmap().pixelColor(107, 227), QColor(Qt::darkGray));
    // The chip stays underneath: RA0's stub and the space after it.
    EXPECT_TRUE(Black(30, 40));
    EXPECT_TRUE(Black(54, 59));
    EXPECT_TRUE(White(55, 60));
}

TEST_F(LayoutTest, MoveIconWithAnAlphaChannelIsStillDrawnOpaque)
{
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(QColor(255, 0, 0, 0)); // red, fully transparent
    Form->MoveIcon = icon;
    Place(100, 200);
    EXPECT_EQ(Form->imgLayout->Bitmap().pixelColor(103, 223), QColor(255, 0, 0));
}

TEST_F(LayoutTest, MovingFollowsTheMouseAndRecomputesTheFrameOnRelease)
{
    TPlugin* device = Place(100, 200);
    Form->LayoutChanged = false;

    Form->imgLayoutMouseDown(105, 222); // on the move icon
    EXPECT_EQ(Form->DragMode, TForm1::TDragMode::dmMove);
    EXPECT_EQ(Form->MovingContainer, Form->Sim->Containers()[0].get());
    EXPECT_EQ(Form->GrabX, 5);
    EXPECT_EQ(Form->GrabY, 22);
    EXPECT_TRUE(White(100, 190)) << "the moving device's stubs are left out";

    Form->imgLayoutMouseDown(300, 300); // ignored while moving
    Form->imgLayoutMouseMove(205, 262);
    EXPECT_EQ(device->Left, 203);
    EXPECT_EQ(device->Top, 255);
    EXPECT_EQ(Form->Sim->Containers()[0]->Bounds.Left, 99) << "frame kept until the release";

    Form->imgLayoutMouseUp(205, 262);
    EXPECT_EQ(Form->DragMode, TForm1::TDragMode::dmNone);
    EXPECT_EQ(Form->MovingContainer, nullptr);
    const TRect bounds = Form->Sim->Containers()[0]->Bounds;
    EXPECT_EQ((std::array{bounds.Left, bounds.Top, bounds.Right, bounds.Bottom}),
              (std::array{199, 239, 221, 269}));
    EXPECT_TRUE(Black(200, 230));
    EXPECT_TRUE(White(100, 190));
    EXPECT_TRUE(Form->LayoutChanged);

    // A press and release without movement is still an edit; past the left edge goes negative.
    Form->LayoutChanged = false;
    Click(200, 240);
    EXPECT_TRUE(Form->LayoutChanged);
    Drag(220, 240, 5, 240); // grabbed 20 pixels right of the panel's left edge
    EXPECT_EQ(device->Left, 3 + 5 - 20);
    EXPECT_EQ(Form->Sim->Containers()[0]->Bounds.Left, 5 - 20 - 1);

    // Other tools do not move devices.
    Press(Form->btnDelete);
    Form->imgLayoutMouseDown(5, 240);
    EXPECT_EQ(Form->DragMode, TForm1::TDragMode::dmNone);
}

TEST_F(LayoutTest, JoinRunsFromAChipPinToADevicePinStub)
{
    TPlugin* device =
        Place(37, 300); // pin 0's stub is (37, 290)-(47, 300), its top centre (42, 290)
    Form->LayoutChanged = false;
    Press(Form->btnJoin);

    // A drag that starts off the chip pins, or ends off a device pin, creates nothing.
    Drag(100, 100, 42, 295);
    Drag(42, 50, 60, 310);
    EXPECT_TRUE(Form->Sim->Joins().empty());
    EXPECT_FALSE(Form->LayoutChanged);

    Form->imgLayoutMouseDown(42, 60); // RA0's bottom edge
    EXPECT_EQ(Form->DragMode, TForm1::TDragMode::dmJoin);
    Form->imgLayoutMouseMove(42, 200);
    EXPECT_TRUE(Black(42, 150)) << "rubber band";
    EXPECT_TRUE(White(42, 200)) << "the band leaves out its end point";
    Form->imgLayoutMouseUp(47, 300); // the stub's bottom-right edge
    EXPECT_EQ(Form->DragMode, TForm1::TDragMode::dmNone);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin, &Form->Sim->ChipPins()[0]);
    EXPECT_EQ(Form->Sim->Joins()[0].Plugin, device);
    EXPECT_EQ(Form->Sim->Joins()[0].Pin, 0);
    EXPECT_TRUE(Form->LayoutChanged);
    // The drawn join runs straight down from RA0's anchor to the stub's top centre.
    EXPECT_TRUE(Black(42, 150));
    EXPECT_TRUE(Black(42, 289));
    EXPECT_TRUE(White(43, 150));
}

TEST_F(LayoutTest, JoinReleaseOnOverlappingStubsJoinsEveryDevice)
{
    TPlugin* first = Place(100, 200);
    TPlugin* second = Place(105, 200); // stubs (100..110) and (105..115) overlap at 105..110
    Press(Form->btnJoin);
    Drag(242, 50, 107, 195);
    ASSERT_EQ(Form->Sim->Joins().size(), 2u);
    EXPECT_EQ(Form->Sim->Joins()[0].Plugin, first);
    EXPECT_EQ(Form->Sim->Joins()[1].Plugin, second);
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin->Index, 5);
}

TEST_F(LayoutTest, DeleteRemovesTheJoinThenTheDeviceUnderTheSameClick)
{
    TPlugin* lower = Place(37, 300); // joined from RA0, its line runs down x = 42
    Place(30, 150);                  // upper: its frame (29, 149)-(51, 179) crosses that line
    Press(Form->btnJoin);
    Drag(42, 50, 42, 295);  // RA0 -> lower
    Drag(242, 50, 35, 145); // RB0 -> upper
    Drag(272, 50, 42, 295); // RB1 -> lower
    ASSERT_EQ(Form->Sim->Joins().size(), 3u);
    Form->LayoutChanged = false;

    Press(Form->btnDelete);
    Click(42, 160);
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_EQ(Form->Sim->Devices()[0].get(), lower);
    ASSERT_EQ(Form->Sim->Containers().size(), 1u);
    EXPECT_EQ(Form->Sim->Containers()[0]->Plugin, lower);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u) << "RA0 -> lower by the click, RB0 -> upper with upper";
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin->Index, 6);
    EXPECT_TRUE(Form->LayoutChanged);
    EXPECT_TRUE(White(35, 150)) << "the deleted device's frame is gone";

    // A click on nothing changes nothing.
    Form->LayoutChanged = false;
    Click(400, 500);
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_FALSE(Form->LayoutChanged);
}

TEST_F(LayoutTest, DeletingAtTwoIdenticalJoinsRemovesOneAtATime)
{
    Place(37, 300);
    Press(Form->btnJoin);
    Drag(42, 50, 42, 295);
    Drag(42, 50, 42, 295);
    ASSERT_EQ(Form->Sim->Joins().size(), 2u);
    const TJoin first = Form->Sim->Joins()[0];
    Press(Form->btnDelete);
    Click(42, 150);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin, first.ChipPin);
    EXPECT_TRUE(Black(42, 150)) << "the earlier join is still drawn";
    Click(42, 150);
    EXPECT_TRUE(Form->Sim->Joins().empty());
    EXPECT_TRUE(White(42, 150));
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
}

TEST_F(LayoutTest, SaveWritesTheFileAndOpenRestoresIt)
{
    TPlugin* a = Place(100, 200);
    Place(37, 300);
    Press(Form->btnJoin);
    Drag(42, 50, 42, 295);
    Drag(465, 60, 105, 195);
    Drag(42, 50, 42, 295);
    // Dragged past the image's left edge: a negative Left.
    Press(Form->btnArrow);
    Drag(115, 222, 0, 222);
    ASSERT_LT(a->Left, 0);

    Save(Path("first"));
    EXPECT_EQ(Dialogs.LastSaveFilter, "Pic Layout (*.pel)");
    EXPECT_EQ(Dialogs.LastSaveSuffix, "pel");
    EXPECT_EQ(Dialogs.LastSaveFileName, "") << "no name before the first save";
    EXPECT_FALSE(Form->LayoutChanged);
    const QByteArray first = ReadBytes(Path("first.pel"));
    EXPECT_EQ(first, "[Program Version]\r\n1.0\r\n[Plugins]\r\n"
                     "FixtureKnown\r\n-12\r\n215\r\nFixtureKnown\r\n40\r\n315\r\n"
                     "[Joins]\r\n0\r\n1\r\n0\r\n12\r\n0\r\n0\r\n0\r\n1\r\n0\r\n[End]\r\n");

    std::vector<TRect> frames;
    for (const auto& container : Form->Sim->Containers()) {
        frames.push_back(container->Bounds);
    }
    Form->LayoutChanged = true;
    Open(Path("first.pel"));
    EXPECT_EQ(Dialogs.LastInitialDir, Run.Path() + "/Layouts");
    EXPECT_EQ(Dialogs.LastFilter, "Pic Layout files (*.pel);;All Files (*.*)");
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Lose Changes?"})
        << "unsaved changes are asked about; OK loads the file";
    EXPECT_FALSE(Form->LayoutChanged);
    ASSERT_EQ(Form->Sim->Devices().size(), 2u);
    ASSERT_EQ(Form->Sim->Containers().size(), 2u);
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Form->Sim->Containers()[k]->Plugin, Form->Sim->Devices()[k].get());
        EXPECT_EQ(Form->Sim->Containers()[k]->Bounds.Left, frames[k].Left);
        EXPECT_EQ(Form->Sim->Containers()[k]->Bounds.Top, frames[k].Top);
        EXPECT_EQ(Form->Sim->Containers()[k]->Bounds.Right, frames[k].Right);
        EXPECT_EQ(Form->Sim->Containers()[k]->Bounds.Bottom, frames[k].Bottom);
        EXPECT_EQ(Form->Sim->Devices()[k]->Panel->parentWidget(), Form->grpLayout);
    }
    EXPECT_TRUE(Black(42, 150)) << "joins drawn after loading";

    Save(Path("second.pel"));
    EXPECT_EQ(Dialogs.LastSaveFileName, Path("first.pel")) << "the dialog keeps the last name";
    EXPECT_EQ(ReadBytes(Path("second.pel")), first);
}

TEST_F(LayoutTest, SaveAsksBeforeOverwritingAndReportsWriteFailures)
{
    Place(100, 200);
    Run.WriteFile("taken.pel", "old");

    Dialogs.MessageAnswers.push_back(false);
    Save(Path("taken.pel"));
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Overwrite File?"});
    EXPECT_EQ(ReadBytes(Path("taken.pel")), "old");
    EXPECT_TRUE(Form->LayoutChanged);

    Save(QString()); // cancelled dialog
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Form->LayoutChanged);

    Dialogs.Messages.clear();
    Save(Path("no such folder/x.pel"));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith("Cannot write layout file '"));
    EXPECT_TRUE(Form->LayoutChanged);

    Dialogs.Messages.clear();
    Save(Path("taken.pel")); // OK to the question
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Overwrite File?"});
    EXPECT_TRUE(ReadBytes(Path("taken.pel")).startsWith("[Program Version]\r\n"));
    EXPECT_FALSE(Form->LayoutChanged);
}

TEST_F(LayoutTest, OpenReportsMissingFilesAndKeepsTheLayout)
{
    Place(100, 200);
    Open(Path("absent.pel"));
    EXPECT_EQ(MessageTexts(),
              (std::vector<QString>{"Warning: Lose Changes?",
                                    "Error: File '" + Path("absent.pel") + "' not found"}));
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_TRUE(Form->LayoutChanged);

    Dialogs.Messages.clear();
    Open(QString()); // cancelled
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Lose Changes?"});
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
}

TEST_F(LayoutTest, OpenSkipsMissingPluginsAndJoinsThatNameNothing)
{
    // Devices in the file: 0 has no plug-in, 1 is the fixture. Joins: RA0 -> device 1 pin 0
    // (good), chip pin 13, device 2 (the file lists two), pin 1 of a one-pin device, chip pin
    // -1, RB1 -> device 0 (its plug-in is missing); then RB0 -> device 1 pin 0 (good).
    Run.WriteFile("mixed.pel", "[Program Version]\r\n1.0\r\n[Plugins]\r\nNoSuchDevice\r\n5\r\n6\r\n"
                               "FixtureKnown\r\n50\r\n250\r\n[Joins]\r\n0\r\n1\r\n0\r\n13\r\n1\r\n"
                               "0\r\n0\r\n2\r\n0\r\n0\r\n1\r\n1\r\n-1\r\n1\r\n0\r\n6\r\n0\r\n0\r\n"
                               "5\r\n1\r\n0\r\n[End]\r\n");
    Open(Path("mixed.pel"));
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_EQ(Form->Sim->Devices()[0]->Left, 50);
    ASSERT_EQ(Form->Sim->Joins().size(), 2u);
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin->Index, 0);
    EXPECT_EQ(Form->Sim->Joins()[1].ChipPin->Index, 5);
    const std::vector<QString> expected = {
        "Error: Missing Plugin",
        "Error: 5 join entries in the layout file name a chip pin, device or device pin that does "
        "not exist and were skipped"};
    EXPECT_EQ(MessageTexts(), expected);
    EXPECT_EQ(Dialogs.Messages[0].Detail, "No plug-in is installed for NoSuchDevice.");
    EXPECT_FALSE(Form->LayoutChanged);
}

TEST_F(LayoutTest, OpenStopsAtABadLineKeepingWhatCameBefore)
{
    Run.WriteFile("bad.pel", "[Program Version]\n1.0\n[Plugins]\nFixtureKnown\n10\n250\n[Joins]\n"
                             "0\n0\n0\n5\nzero\n0\n[End]\n");
    Open(Path("bad.pel"));
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    EXPECT_EQ(
        MessageTexts(),
        std::vector<QString>{"Error: Error in Layout File, line 12: 'zero' is not a whole number"});

    Dialogs.Messages.clear();
    Run.WriteFile("open.pel", "[Plugins]\r\nFixtureKnown\r\n10\r\n250\r\n");
    Open(Path("open.pel"));
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_TRUE(Form->Sim->Joins().empty());
    EXPECT_EQ(MessageTexts(),
              std::vector<QString>{
                  "Error: Error in Layout File, line 1: [Plugins] is not closed by [Joins]"});
}

// A file that does not begin like a layout (text, empty, binary junk) is reported on line 1 and
// leaves the layout, its joins and its unsaved state alone.
TEST_F(LayoutTest, OpenRefusesAFileThatIsNotALayoutAndKeepsTheCurrentOne)
{
    Place(100, 200);
    Press(Form->btnJoin);
    Drag(42, 50, 105, 195);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"text", "Dear diary,\r\n[Plugins]\r\n"},
                 {"empty", ""},
                 {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs.Messages.clear();
        Run.WriteFile("other.pel", c.content);
        Open(Path("other.pel"));
        EXPECT_EQ(MessageTexts(),
                  (std::vector<QString>{"Warning: Lose Changes?",
                                        "Error: Error in Layout File, line 1: not a layout file "
                                        "(it must begin with [Program Version])"}));
        EXPECT_EQ(Form->Sim->Devices().size(), 1u);
        EXPECT_EQ(Form->Sim->Joins().size(), 1u);
        EXPECT_TRUE(Form->LayoutChanged);
    }
}

// A file far larger than any layout is refused without being read, the layout untouched.
TEST_F(LayoutTest, OpenRefusesAHugeFileUnread)
{
    Place(100, 200);
    Run.WriteFile("huge.pel", "[Program Version]\r\n");
    QFile huge(Path("huge.pel"));
    ASSERT_TRUE(huge.resize(64LL * 1024 * 1024)); // sparse: nothing is written
    Open(Path("huge.pel"));
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(MessageTexts()[0], "Warning: Lose Changes?");
    EXPECT_TRUE(MessageTexts()[1].contains("huge.pel")) << MessageTexts()[1].toStdString();
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_TRUE(Form->LayoutChanged);
}

// Thousands of entries naming missing Ids give one message naming them, and one skipped join
// reads in the singular.
TEST_F(LayoutTest, OpenReportsMissingIdsInOneMessageAndOneSkippedJoinInTheSingular)
{
    QByteArray text = "[Program Version]\r\n1.0\r\n[Plugins]\r\n";
    for (int i = 0; i < 1000; ++i) {
        text += i % 2 == 0 ? "Gone\r\n1\r\n2\r\n" : "AlsoGone\r\n1\r\n2\r\n";
    }
    text += "FixtureKnown\r\n50\r\n250\r\n[Joins]\r\n5\r\n1000\r\n0\r\n5\r\n1\r\n0\r\n[End]\r\n";
    Run.WriteFile("missing.pel", text);
    Open(Path("missing.pel"));
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    EXPECT_EQ(Form->Sim->Joins()[0].Plugin, Form->Sim->Devices()[0].get());
    const std::vector<QString> expected = {
        "Error: Missing Plugin",
        "Error: 1 join entry in the layout file names a chip pin, device or device pin that does "
        "not exist and was skipped"};
    EXPECT_EQ(MessageTexts(), expected);
    EXPECT_EQ(Dialogs.Messages[0].Detail, "No plug-in is installed for Gone and AlsoGone.");

    // Ten thousand different missing Ids: still one box, naming the first few.
    text = "[Program Version]\r\n1.0\r\n[Plugins]\r\n";
    for (int i = 0; i < 10000; ++i) {
        text += "Gone" + QByteArray::number(i) + "\r\n1\r\n2\r\n";
    }
    text += "[Joins]\r\n[End]\r\n";
    Run.WriteFile("many.pel", text);
    Dialogs.Messages.clear();
    Open(Path("many.pel"));
    ASSERT_EQ(MessageTexts(), std::vector<QString>{"Error: Missing Plugin"});
    EXPECT_EQ(Dialogs.Messages[0].Detail,
              "No plug-in is installed for Gone0, Gone1, Gone2, Gone3, Gone4 and 9995 more.");
}

// A missing plug-in early in the list leaves every join on the device it names in the file, and
// saving writes them so.
TEST_F(LayoutTest, JoinsAfterAMissingPluginKeepTheirDevices)
{
    Run.WriteFile("shifted.pel", "[Program Version]\r\n1.0\r\n[Plugins]\r\nUnknownDevice\r\n5\r\n"
                                 "250\r\nFixtureKnown\r\n50\r\n250\r\nFixtureKnown\r\n150\r\n250\r\n"
                                 "[Joins]\r\n5\r\n1\r\n0\r\n[End]\r\n");
    Open(Path("shifted.pel"));
    ASSERT_EQ(Form->Sim->Devices().size(), 2u);
    ASSERT_EQ(Form->Sim->Joins().size(), 1u);
    EXPECT_EQ(Form->Sim->Joins()[0].Plugin->Left, 50) << "RB0 stays on the device at 50";
    EXPECT_EQ(Form->Sim->Joins()[0].ChipPin->Index, 5);
    EXPECT_EQ(Dialogs.Messages[0].Detail, "No plug-in is installed for UnknownDevice.");

    Dialogs.SaveAnswers.push_back(Path("saved.pel"));
    Form->SaveLayout();
    EXPECT_EQ(ReadBytes(Path("saved.pel")),
              "[Program Version]\r\n1.0\r\n[Plugins]\r\nFixtureKnown\r\n50\r\n250\r\n"
              "FixtureKnown\r\n150\r\n250\r\n[Joins]\r\n5\r\n0\r\n0\r\n[End]\r\n");
}

// More devices than a layout may hold: refused with the line of the first one too many, and the
// layout on screen stays.
TEST_F(LayoutTest, OpenRefusesMoreDevicesThanALayoutHolds)
{
    Place(100, 200);
    QByteArray text = "[Program Version]\r\n1.0\r\n[Plugins]\r\n";
    for (int i = 0; i <= velostra::MaxLayoutDevices; ++i) {
        text += "FixtureKnown\r\n10\r\n250\r\n";
    }
    text += "[Joins]\r\n[End]\r\n";
    Run.WriteFile("huge.pel", text);
    Open(Path("huge.pel"));
    ASSERT_EQ(MessageTexts(),
              (std::vector<QString>{"Warning: Lose Changes?",
                                    "Error: Error in Layout File, line 6004: more than 2000 "
                                    "devices; a layout holds at most 2000"}));
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);
    EXPECT_TRUE(Form->LayoutChanged);
}

// Open Layout, Exit and the close box ask before unsaved layout edits are lost; Cancel keeps
// everything.
TEST_F(LayoutTest, UnsavedChangesAreNeverLostWithoutAsking)
{
    Run.WriteFile("one.pel", "[Program Version]\r\n1.0\r\n[Plugins]\r\nFixtureKnown\r\n50\r\n"
                             "250\r\n[Joins]\r\n[End]\r\n");
    Place(100, 200);
    ASSERT_TRUE(Form->LayoutChanged);

    Dialogs.MessageAnswers.push_back(false);
    Dialogs.OpenAnswers.push_back(Path("one.pel"));
    Form->LoadLayout();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Lose Changes?"});
    EXPECT_EQ(Form->Sim->Devices()[0]->Left, 103) << "the placed device stays";
    EXPECT_EQ(Dialogs.OpenAnswers.size(), 1u) << "no file was asked for";

    Dialogs.Messages.clear();
    Dialogs.MessageAnswers.push_back(false);
    QCloseEvent close;
    QCoreApplication::sendEvent(Form.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    Dialogs.MessageAnswers.push_back(false);
    Form->Exit1->trigger();
    ProcessEvents();
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{"Warning: Lose Changes?", "Warning: Lose Changes?"}));
    EXPECT_TRUE(Form->isVisible());

    Dialogs.Messages.clear();
    Dialogs.MessageAnswers.push_back(true); // OK: the file replaces the layout
    Form->LoadLayout();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Lose Changes?"});
    EXPECT_EQ(Form->Sim->Devices()[0]->Left, 50);
    EXPECT_FALSE(Form->LayoutChanged);
    QCloseEvent unchanged;
    QCoreApplication::sendEvent(Form.get(), &unchanged);
    EXPECT_TRUE(unchanged.isAccepted()) << "nothing to lose: no question";
}

TEST_F(LayoutTest, OpenBindsAnIdToTheLastMatchingPlugin)
{
    Form->Sim->SetPlugins({CreateFirst, CreateSecond}, {DuplicateInfo, DuplicateInfo});
    CreatedByFirst = 0;
    CreatedBySecond = 0;
    Run.WriteFile("dup.pel",
                  "[Program Version]\r\n1.0\r\n[Plugins]\r\nDup\r\n10\r\n250\r\n[Joins]\r\n"
                  "5\r\n0\r\n2\r\n[End]\r\n[Plugins]\r\nDup\r\n100\r\n250\r\n[Joins]\r\n"
                  "12\r\n1\r\n2\r\n[End]\r\n");
    Open(Path("dup.pel"));
    EXPECT_EQ(CreatedByFirst, 0);
    EXPECT_EQ(CreatedBySecond, 2) << "the second section is read and appended";
    ASSERT_EQ(Form->Sim->Joins().size(), 2u);
    EXPECT_EQ(Form->Sim->Joins()[1].Plugin, Form->Sim->Devices()[1].get());
    EXPECT_EQ(Form->Sim->Joins()[1].Pin, 2);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(LayoutTest, ClearLayoutAsksOnlyWhenThereAreUnsavedChanges)
{
    Place(100, 200);
    Dialogs.MessageAnswers.push_back(false);
    Form->ClearLayout1Click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Warning: Lose Changes?"});
    EXPECT_EQ(Form->Sim->Devices().size(), 1u);

    Form->ClearLayout1Click(); // OK
    EXPECT_TRUE(Form->Sim->Devices().empty());
    EXPECT_TRUE(Form->Sim->Containers().empty());
    EXPECT_TRUE(Form->Sim->Joins().empty());
    EXPECT_FALSE(Form->LayoutChanged);
    EXPECT_TRUE(White(99, 199));

    Dialogs.Messages.clear();
    Form->ClearLayout1Click();
    EXPECT_TRUE(Dialogs.Messages.empty());

    // Through the menu item.
    Place(100, 200);
    Form->LayoutChanged = false;
    Form->ClearLayout1->trigger();
    ProcessEvents();
    EXPECT_TRUE(Form->Sim->Devices().empty());
}

TEST_F(LayoutTest, EmptyLayoutSavesAsFiveLinesAndLoadsBackEmpty)
{
    Save(Path("empty"));
    EXPECT_EQ(ReadBytes(Path("empty.pel")),
              "[Program Version]\r\n1.0\r\n[Plugins]\r\n[Joins]\r\n[End]\r\n");
    Place(100, 200);
    Open(Path("empty.pel"));
    EXPECT_TRUE(Form->Sim->Devices().empty());
    EXPECT_FALSE(Form->LayoutChanged);
}
