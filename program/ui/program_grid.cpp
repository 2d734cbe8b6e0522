// The program listing grid and its row drawing.
#include "program_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace velostra {

namespace {
constexpr int RowHeightPx = 16;
constexpr int TextIndentPx = 2;

// Paints the standard cell first, then the row's colour across the cell, then the text on one
// line, vertically centred and flush left.
class TProgramRowDelegate : public QStyledItemDelegate {
public:
    explicit TProgramRowDelegate(TProgramGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem standard = option;
        initStyleOption(&standard, index);
        const bool selected = (standard.state & QStyle::State_Selected) != 0;
        const QPalette& palette = standard.palette;
        QColor background =
            selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
        QColor textColor =
            selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);

        const int row = index.row();
        const bool isHighlightRow = Grid->HighlightRow && Grid->HighlightRow() == row;
        const bool marked = Grid->CellText(row, BrkColumn) == QLatin1String(BreakpointMark);
        if (const std::optional<QColor> rowColor = ProgramRowBackground(isHighlightRow, marked)) {
            background = *rowColor;
            textColor = Qt::black;
        }

        painter->fillRect(option.rect, background);
        painter->setPen(textColor);
        painter->setFont(standard.font);
        painter->drawText(option.rect.adjusted(TextIndentPx, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, standard.text);
    }

private:
    TProgramGrid* Grid;
};
} // namespace

std::optional<QColor> ProgramRowBackground(bool isHighlightRow, bool hasBreakpointMark)
{
    if (hasBreakpointMark) {
        return isHighlightRow ? CurrentBreakpointRowColor : BreakpointRowColor;
    }
    if (isHighlightRow) {
        return CurrentRowColor;
    }
    return std::nullopt;
}

TProgramGrid::TProgramGrid(QWidget* parent) : QTableWidget(0, 4, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeightPx);
    verticalHeader()->setMinimumSectionSize(RowHeightPx);
    horizontalHeader()->setMinimumSectionSize(1);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setItemDelegate(new TProgramRowDelegate(this));
}

QString TProgramGrid::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

void TProgramGrid::SetCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
    } else {
        setItem(row, column, new QTableWidgetItem(text));
    }
}

void TProgramGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (OnMouseUp) {
        OnMouseUp(event);
    }
}

} // namespace velostra
