// The program listing grid: one row per program word (Brk, Addr, Hex, Asm), rows drawn aqua for
// the current instruction, red for the breakpoint and yellow for both, and mouse releases handed
// to the owner.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <optional>

namespace velostra {

// The Brk cell text of the breakpoint's row.
inline constexpr const char* BreakpointMark = "||||||";

enum ProgramColumn { BrkColumn = 0, AddrColumn = 1, HexColumn = 2, AsmColumn = 3 };

inline const QColor CurrentRowColor{0, 255, 255};
inline const QColor BreakpointRowColor{255, 0, 0};
inline const QColor CurrentBreakpointRowColor{255, 255, 0};

// The background of a whole row; empty keeps the grid's standard background.
std::optional<QColor> ProgramRowBackground(bool isHighlightRow, bool hasBreakpointMark);

class TProgramGrid : public QTableWidget {
public:
    explicit TProgramGrid(QWidget* parent);

    // Cell text, or empty for a cell never written.
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);

    // The row drawn as the current instruction (read when painting).
    std::function<int()> HighlightRow;
    std::function<void(QMouseEvent* event)> OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace velostra
