// The byte table of the memory windows.
#include "memory_grid.h"

#include "hex_file.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velostra {

namespace {
QString HexDigits(int value, int digits) { return QString::fromStdString(HexText(value, digits)); }

// Draws the cell text centred across the whole 16-pixel cell: the style's item margins would
// leave too little room for two digits, and the text would be elided away.
class TByteCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
    }
};
} // namespace

TMemoryGrid::TMemoryGrid(int rows, QWidget* parent) : QTableWidget(rows, Columns, parent)
{
    QStringList columnHeadings;
    for (int column = 0; column < Columns; ++column) {
        columnHeadings << HexDigits(column, 1);
    }
    QStringList rowHeadings;
    for (int row = 0; row < rows; ++row) {
        rowHeadings << HexDigits(Columns * row, 2);
    }
    setHorizontalHeaderLabels(columnHeadings);
    setVerticalHeaderLabels(rowHeadings);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setDefaultSectionSize(CellPitchPx);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
    horizontalHeader()->setFixedHeight(CellPitchPx);
    verticalHeader()->setFixedWidth(CellPitchPx);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setItemDelegate(new TByteCellDelegate(this));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            auto* cell = new QTableWidgetItem();
            cell->setTextAlignment(Qt::AlignCenter);
            setItem(row, column, cell);
        }
    }
}

QString TMemoryGrid::CellText(int row, int column) const { return item(row, column)->text(); }

void TMemoryGrid::SetCellText(int row, int column, const QString& text)
{
    item(row, column)->setText(text);
}

QString TMemoryGrid::ColumnHeading(int column) const
{
    return horizontalHeaderItem(column)->text();
}

QString TMemoryGrid::RowHeading(int row) const { return verticalHeaderItem(row)->text(); }

void SetUpMemoryWindow(QWidget& window, const QString& objectName, const QString& title,
                       int widthPx, int heightPx)
{
    constexpr int FontPixelSize = 11;
    window.setObjectName(objectName);
    QFont windowFont = window.font();
    windowFont.setPixelSize(FontPixelSize);
    window.setFont(windowFont);
    window.setWindowTitle(title);
    window.setFixedSize(widthPx, heightPx);
}

QString ByteText(int value) { return QString::fromStdString(HexText(value, 2)); }

} // namespace velostra
