// Loading a HEX file through the open dialog into the listing, LB_ID and the emulator; the
// breakpoint clicks; the drawn row colours.
#include "window_fixture.h"

#include "disassembler.h"
#include "pic_emu.h"

#include <QTest>

namespace {

QStringList IdItems(const TForm1& form)
{
    QStringList items;
    for (int i = 0; i < form.LB_ID->count(); ++i) {
        items << form.LB_ID->item(i)->text();
    }
    return items;
}

// The stopped state every load sets first, whatever follows.
void ExpectReadyControls(const TForm1& form)
{
    EXPECT_TRUE(form.btnStart->isEnabled());
    EXPECT_TRUE(form.btnStep->isEnabled());
    EXPECT_FALSE(form.btnPause->isEnabled());
    EXPECT_FALSE(form.btnReset->isEnabled());
    EXPECT_TRUE(form.Start1->isEnabled());
    EXPECT_TRUE(form.Step1->isEnabled());
    EXPECT_FALSE(form.Pause1->isEnabled());
    EXPECT_FALSE(form.Reset1->isEnabled());
    for (const QToolButton* button : {form.btnStart, form.btnStep, form.btnPause, form.btnStop}) {
        EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
    }
}

void ClickCell(TForm1& form, int row, int column, Qt::MouseButton button = Qt::LeftButton)
{
    const QRect cell = form.gridProgram->visualRect(form.gridProgram->model()->index(row, column));
    QTest::mouseClick(form.gridProgram->viewport(), button, {}, cell.center());
}

} // namespace

TEST_F(WindowTest, LoadHexFileFillsListingIdsAndEmulator)
{
    Form->btnStop->setEnabled(true); // Halt is left as it is
    Form->btnStop->setChecked(true);
    Form->HighlightRow = 5;
    Load("good.hex");

    EXPECT_EQ(Dialogs.OpenCalls, 1);
    EXPECT_EQ(Dialogs.LastInitialDir, Run.Path() + "/Hex Files");
    EXPECT_EQ(Dialogs.LastFilter, "Hex files (*.hex);;All Files (*.*)");
    EXPECT_TRUE(Dialogs.Messages.empty());

    // Words 0x000-0x003 and 0x010-0x011: 18 rows, the gap erased.
    ASSERT_EQ(Form->gridProgram->rowCount(), 18);
    struct Row {
        int row;
        const char* addr;
        const char* hex;
    };
    const Row rows[] = {{0, "000", "1683"},  {3, "003", "2810"},  {4, "004", "3FFF"},
                        {15, "00F", "3FFF"}, {16, "010", "0A86"}, {17, "011", "2810"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.addr);
        EXPECT_EQ(Form->gridProgram->CellText(r.row, velostra::AddrColumn), r.addr);
        EXPECT_EQ(Form->gridProgram->CellText(r.row, velostra::HexColumn), r.hex);
        EXPECT_EQ(Form->gridProgram->CellText(r.row, velostra::AsmColumn).toStdString(),
                  Disassemble(r.hex));
        EXPECT_TRUE(Form->gridProgram->CellText(r.row, velostra::BrkColumn).isEmpty());
    }
    EXPECT_EQ(IdItems(*Form),
              (QStringList{"0001", "0002", "0003", "0004", "3FFF", "3FFF", "3FFF", "3FF1"}));
    EXPECT_EQ(Form->HighlightRow, 0);
    ExpectReadyControls(*Form);
    EXPECT_TRUE(Form->btnStop->isEnabled());

    // The emulator holds the program, reset: the first Step runs BSF STATUS,RP0.
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 0);
    Form->Sim->Emu->Step();
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 1);
    EXPECT_NE(Form->Sim->Emu->GetFileRegister(0x03) & 0x20, 0);
    // The EEPROM record is not loaded.
    EXPECT_EQ(Form->Sim->Emu->GetEepromByte(0), 0);
}

TEST_F(WindowTest, FailedLoadsKeepTheProgramAndReport)
{
    Load("good.hex");
    ASSERT_EQ(Form->gridProgram->rowCount(), 18);
    const QString missing = Run.Path() + "/Hex Files/none.hex";

    struct Case {
        const char* name;
        QString answer;
        std::vector<TMessage> messages;
    };
    const Case cases[] = {
        {"cancelled", QString(), {}},
        {"missing file", missing, {{"File '" + missing + "' not found", "Error", QString()}}},
        {"a folder",
         Run.Path() + "/Hex Files",
         {{"File '" + Run.Path() + "/Hex Files' not found", "Error", QString()}}},
        {"bad checksum",
         WindowData("bad_checksum.hex"),
         {{"Error in Hex File", "Error", WindowData("bad_checksum.hex") + ":3: bad checksum"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs.Messages.clear();
        Form->btnPause->setEnabled(true);
        Form->btnReset->setEnabled(true);
        Form->btnStep->setEnabled(false);
        Dialogs.OpenAnswers.push_back(c.answer);
        Form->LoadHexFile();

        ASSERT_EQ(Dialogs.Messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(Dialogs.Messages[i].Text, c.messages[i].Text);
            EXPECT_EQ(Dialogs.Messages[i].Caption, c.messages[i].Caption);
            EXPECT_EQ(Dialogs.Messages[i].Detail, c.messages[i].Detail);
        }
        ExpectReadyControls(*Form);
        EXPECT_EQ(Form->gridProgram->rowCount(), 18);
        EXPECT_EQ(Form->gridProgram->CellText(16, velostra::HexColumn), "0A86");
        EXPECT_EQ(Form->LB_ID->count(), 8);
    }
}

TEST_F(WindowTest, LineTooShortReachesTheApplicationHandler)
{
    Load("good.hex");
    Dialogs.Messages.clear();
    Dialogs.OpenAnswers.push_back(WindowData("blank_line.hex"));
    Form->btnOpenHex->click();
    ProcessEvents();

    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
    EXPECT_FALSE(Dialogs.Messages[0].Text.isEmpty());
    EXPECT_NE(Dialogs.Messages[0].Text, "Error in Hex File");
    // The load was abandoned: the previous program stands and the window goes on working.
    EXPECT_EQ(Form->gridProgram->rowCount(), 18);
    Dialogs.OpenAnswers.push_back(WindowData("short.hex"));
    Form->OpenHex1->trigger();
    ProcessEvents();
    EXPECT_EQ(Form->gridProgram->rowCount(), 3);
}

TEST_F(WindowTest, BrkCellClicksToggleAndMoveTheSingleBreakpoint)
{
    Form->show();
    Load("good.hex");
    EXPECT_EQ(Form->Breakpoint, -1);
    const auto marks = [this] {
        QList<int> rows;
        for (int row = 0; row < Form->gridProgram->rowCount(); ++row) {
            if (Form->gridProgram->CellText(row, velostra::BrkColumn) == "||||||") {
                rows << row;
            }
        }
        return rows;
    };

    ClickCell(*Form, 2, velostra::BrkColumn);
    EXPECT_EQ(Form->Breakpoint, 2);
    EXPECT_EQ(marks(), QList<int>{2});

    ClickCell(*Form, 5, velostra::BrkColumn, Qt::RightButton); // any button toggles
    EXPECT_EQ(Form->Breakpoint, 5);
    EXPECT_EQ(marks(), QList<int>{5});

    for (int column : {velostra::AddrColumn, velostra::HexColumn, velostra::AsmColumn}) {
        ClickCell(*Form, 7, column);
    }
    const QRect last = Form->gridProgram->visualRect(Form->gridProgram->model()->index(17, 0));
    QTest::mouseClick(Form->gridProgram->viewport(), Qt::LeftButton, {},
                      QPoint(last.center().x(), last.bottom() + 8)); // below the last row
    EXPECT_EQ(Form->Breakpoint, 5);
    EXPECT_EQ(marks(), QList<int>{5});

    ClickCell(*Form, 5, velostra::BrkColumn);
    EXPECT_EQ(Form->Breakpoint, -1);
    EXPECT_TRUE(marks().isEmpty());

    // A new program keeps the breakpoint on the same row.
    ClickCell(*Form, 1, velostra::BrkColumn);
    Load("short.hex");
    EXPECT_EQ(Form->Breakpoint, 1);
    EXPECT_EQ(marks(), QList<int>{1});

    // A program too short for the breakpoint's row takes the breakpoint away with the row: no
    // run may stop at a breakpoint the listing cannot show or clear.
    Load("good.hex");
    ClickCell(*Form, 17, velostra::BrkColumn);
    ASSERT_EQ(Form->Breakpoint, 17);
    Load("short.hex");
    EXPECT_EQ(Form->Breakpoint, -1);
    Load("good.hex");
    EXPECT_EQ(Form->Breakpoint, -1);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(WindowTest, RowsAreDrawnAquaRedYellowAcrossAllColumns)
{
    Form->show();
    Load("good.hex");
    Form->gridProgram->clearSelection();
    Form->gridProgram->setCurrentIndex(QModelIndex());
    const QColor base = Form->gridProgram->palette().color(QPalette::Base);
    const auto rowColors = [this](int row) {
        const QImage image = Form->gridProgram->viewport()->grab().toImage();
        QList<QColor> colors;
        for (int column = 0; column < 4; ++column) {
            const QRect cell =
                Form->gridProgram->visualRect(Form->gridProgram->model()->index(row, column));
            // Right of any text, inside the cell and the visible area.
            const int x = std::min(cell.right() - 2, image.width() - 2);
            colors << image.pixelColor(x, cell.top() + 3);
        }
        return colors;
    };
    const auto all = [](const QColor& color) { return QList<QColor>(4, color); };

    Form->SetBreakpoint(2);
    Form->HighlightRow = 0;
    EXPECT_EQ(rowColors(0), all(QColor(0, 255, 255)));
    EXPECT_EQ(rowColors(2), all(QColor(255, 0, 0)));
    EXPECT_EQ(rowColors(1), all(base));

    Form->SetBreakpoint(0);
    EXPECT_EQ(rowColors(0), all(QColor(255, 255, 0)));
    EXPECT_EQ(rowColors(2), all(base));
}

TEST_F(WindowTest, ShowCurrentInstructionFollowsTheProgramCounter)
{
    Form->show();
    Load("good.hex");
    for (int i = 0; i < 4; ++i) {
        Form->Sim->Emu->Step(); // ... GOTO 0x010
    }
    Form->ShowCurrentInstruction();
    EXPECT_EQ(Form->HighlightRow, 0x10);
    EXPECT_EQ(Form->gridProgram->currentRow(), 0x10);
}
