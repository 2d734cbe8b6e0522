// The RAM and EEPROM windows: headings, "--" cells, "WReg" until the first refresh, refresh only
// while visible, and their placement.
#include "window_fixture.h"

#include "pic_emu.h"

TEST_F(WindowTest, RamWindowShowsRegistersWhileVisible)
{
    Load("good.hex");
    Form->Sim->Emu->Step(); // BSF STATUS,RP0
    TfrmFileReg& ram = *Form->frmFileReg;
    velostra::TMemoryGrid& grid = *ram.grdFileReg;
    EXPECT_EQ(ram.windowTitle(), "RAM");
    EXPECT_EQ(grid.ColumnHeading(0), "0");
    EXPECT_EQ(grid.ColumnHeading(15), "F");
    EXPECT_EQ(grid.RowHeading(0), "00");
    EXPECT_EQ(grid.RowHeading(15), "F0");

    // Hidden: no refresh.
    Form->UpdateRamWindow();
    EXPECT_TRUE(grid.CellText(0, 3).isEmpty());

    Form->FileRegisters1->trigger();
    ProcessEvents();
    ASSERT_TRUE(ram.isVisible());
    EXPECT_TRUE(grid.CellText(0, 3).isEmpty()); // showing does not refresh
    EXPECT_EQ(ram.lblWReg->text(), "WReg");

    Form->UpdateRamWindow();
    struct Case {
        const char* name;
        int address;
        QString text;
    };
    const Case cases[] = {{"STATUS: reset value with RP0 set", 0x03, "3F"},
                          {"last bank-0 register", 0x4F, "00"},
                          {"first unimplemented", 0x50, "--"},
                          {"end of bank 0", 0x7F, "--"},
                          {"bank-1 area", 0x8C, "00"},
                          {"last bank-1 register", 0xCF, "00"},
                          {"unimplemented bank 1", 0xD0, "--"},
                          {"last cell", 0xFF, "--"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.CellText(c.address / 16, c.address % 16), c.text);
    }
    EXPECT_EQ(ram.lblWReg->text(), "00");

    // Hidden again: the cells keep their last values.
    ram.hide();
    Form->Sim->Emu->Step(); // CLRF TRISB keeps the status
    Form->UpdateRamWindow();
    EXPECT_EQ(grid.CellText(0, 3), "3F");
}

// Columns of the cell that hold text ink: a cell too narrow for its text must not come out blank.
int InkColumns(velostra::TMemoryGrid& grid, int row, int column)
{
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualRect(grid.model()->index(row, column)).adjusted(1, 1, -1, -1);
    int columns = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            if (QColor(image.pixel(x, y)).lightness() < 128) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

TEST_F(WindowTest, MemoryCellsDrawTheirWholeText)
{
    Form->ShowRamWindow();
    Form->ShowEepromWindow();
    ProcessEvents();
    Form->UpdateRamWindow();
    Form->UpdateEepromWindow();
    struct Case {
        const char* name;
        velostra::TMemoryGrid* grid;
        int row;
        int column;
        QString text;
    };
    const Case cases[] = {{"RAM 00", Form->frmFileReg->grdFileReg, 4, 15, "00"},
                          {"RAM --", Form->frmFileReg->grdFileReg, 5, 0, "--"},
                          {"EEPROM 00", Form->frmEEPROM->grdEEPROM, 3, 15, "00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.grid->CellText(c.row, c.column), c.text);
        const int textWidth = c.grid->fontMetrics().horizontalAdvance(c.text);
        EXPECT_GE(InkColumns(*c.grid, c.row, c.column), textWidth / 2);
    }
}

TEST_F(WindowTest, EepromWindowShowsBytesWhileVisible)
{
    TfrmEEPROM& eeprom = *Form->frmEEPROM;
    velostra::TMemoryGrid& grid = *eeprom.grdEEPROM;
    EXPECT_EQ(eeprom.windowTitle(), "EEPROM");
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.RowHeading(3), "30");
    Form->UpdateEepromWindow();
    EXPECT_TRUE(grid.CellText(3, 15).isEmpty());

    Form->btnEEPROM->click();
    ProcessEvents();
    ASSERT_TRUE(eeprom.isVisible());
    Form->UpdateEepromWindow();
    for (int address : {0, 17, 63}) {
        EXPECT_EQ(grid.CellText(address / 16, address % 16), "00") << address;
    }
}

TEST_F(WindowTest, MemoryWindowsOpenAtTheBottomLeftCorner)
{
    Form->move(10, 10);
    Form->resize(640, 480);
    Form->show();
    ProcessEvents();
    const QRect main = Form->frameGeometry();
    const int statusHeight = Form->StatusBar1->height();

    Form->ShowRamWindow();
    Form->ShowEepromWindow();
    ProcessEvents();
    const QRect ram = Form->frmFileReg->frameGeometry();
    const QRect eeprom = Form->frmEEPROM->frameGeometry();
    EXPECT_EQ(ram.left(), main.left());
    EXPECT_EQ(ram.top(), main.top() + main.height() - ram.height() - statusHeight);
    EXPECT_EQ(eeprom.left(), main.left() + ram.width());
    EXPECT_EQ(eeprom.top(), main.top() + main.height() - eeprom.height() - statusHeight);

    // A visible window keeps its place when shown again; Arrange puts it back.
    Form->frmFileReg->move(300, 200);
    Form->ShowRamWindow();
    ProcessEvents();
    EXPECT_EQ(Form->frmFileReg->frameGeometry().topLeft(), QPoint(300, 200));
    Form->Arrange1->trigger();
    ProcessEvents();
    EXPECT_EQ(Form->frmFileReg->frameGeometry().left(), main.left());

    // Arrange does not show hidden windows.
    Form->frmEEPROM->hide();
    Form->ArrangeWindows();
    EXPECT_FALSE(Form->frmEEPROM->isVisible());
}
