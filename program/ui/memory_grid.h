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
};

} // namespace velostra
