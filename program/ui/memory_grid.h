// A read-only byte table with a heading row "0".."F" and a heading column "00", "10", ...: the
// grid of the RAM and EEPROM windows. Cells are plain text, empty until first written.
#pragma once

#include <QTableWidget>

namespace velostra {

class TMemoryGrid : public QTableWidget {
public:
    static constexpr int Columns = 16;
    static constexpr int CellPitchPx = 17; // 16 pixels of cell and one of grid line

    TMemoryGrid(int rows, QWidget* parent);

    // The byte cell of column `column` (0..15) in row `row` (0..rows-1), headings excluded.
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    QString ColumnHeading(int column) const;
    QString RowHeading(int row) const;

    // Writes `rows` x 16 cells, cell (r, k) from `cellText`(16 r + k).
    template <typename CellText> void Fill(int rows, CellText cellText)
    {
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < Columns; ++k) {
                SetCellText(r, k, cellText(Columns * r + k));
            }
        }
    }
};

// The frame both memory windows share: a fixed-size tool window that stays on top, with a close
// box and the small dialog font, titled `title`, client area widthPx x heightPx.
constexpr Qt::WindowFlags MemoryWindowFlags =
    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
void SetUpMemoryWindow(QWidget& window, const QString& objectName, const QString& title,
                       int widthPx, int heightPx);

// A byte as the memory windows show it: two upper-case hex digits.
QString ByteText(int value);

} // namespace velostra
