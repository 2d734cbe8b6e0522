// The Watch window.
#include "watch_window.h"

#include "hex_file.h"
#include "memory_grid.h"
#include "pic_emu.h"
#include "watch_format.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using velostra::TWatchColumn;

constexpr int DefaultWidthPx = 440;
constexpr int DefaultHeightPx = 340;
constexpr int FontPixelSize = 11;
constexpr int ValuePixelSize = 12;
constexpr int RowHeightPx = 18;
constexpr int ColumnCount = 6;
// The memory windows' frame, but resizable.
constexpr Qt::WindowFlags WatchWindowFlags =
    velostra::MemoryWindowFlags & ~Qt::WindowFlags(Qt::MSWindowsFixedSizeDialogHint);

int ColumnIndex(TWatchColumn column) { return static_cast<int>(column); }

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// The name of a row the user added by address: the register's name, else the address.
QString AddressWatchName(int address)
{
    const std::string name = velostra::RegisterName(address);
    return name.empty() ? QStringLiteral("0x") + ToQString(velostra::HexText(address, 2))
                        : ToQString(name);
}

// The address of a special function register typed by name, any case.
std::optional<int> RegisterAddressOfName(const QString& name)
{
    for (int address = 0; address <= velostra::LastWatchAddress; ++address) {
        const std::string registerName = velostra::RegisterName(address);
        if (!registerName.empty() &&
            name.compare(ToQString(registerName), Qt::CaseInsensitive) == 0) {
            return address;
        }
    }
    return std::nullopt;
}

bool IsWatchable(int address) { return address >= 0 && address <= velostra::LastWatchAddress; }
} // namespace

TfrmWatch::TfrmWatch(QWidget* parent) : QWidget(parent, WatchWindowFlags)
{
    setObjectName(QStringLiteral("frmWatch"));
    QFont windowFont = font();
    windowFont.setPixelSize(FontPixelSize);
    setFont(windowFont);
    setWindowTitle(QStringLiteral("Watch"));
    resize(DefaultWidthPx, DefaultHeightPx);

    grdWatch = new QTableWidget(0, ColumnCount, this);
    grdWatch->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"),
                                         QStringLiteral("Hex"), QStringLiteral("Decimal"),
                                         QStringLiteral("Binary"), QStringLiteral("Char")});
    QFont valueFont(QStringLiteral("DejaVu Sans Mono"));
    valueFont.setStyleHint(QFont::Monospace);
    valueFont.setPixelSize(ValuePixelSize);
    grdWatch->setFont(valueFont);
    grdWatch->horizontalHeader()->setFont(windowFont);
    grdWatch->verticalHeader()->hide();
    grdWatch->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdWatch->verticalHeader()->setDefaultSectionSize(RowHeightPx);
    grdWatch->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdWatch->horizontalHeader()->setSectionResizeMode(ColumnIndex(TWatchColumn::Name),
                                                       QHeaderView::Stretch);
    grdWatch->horizontalHeader()->setHighlightSections(false);
    grdWatch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdWatch->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdWatch->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdWatch->setWordWrap(false);
    grdWatch->setContextMenuPolicy(Qt::ActionsContextMenu);

    actRemove = new QAction(QStringLiteral("Remove"), grdWatch);
    actRemove->setShortcut(QKeySequence::Delete);
    actRemove->setShortcutContext(Qt::WidgetShortcut);
    actRemove->setEnabled(false);
    grdWatch->addAction(actRemove);
    connect(actRemove, &QAction::triggered, this, [this] { RemoveSelectedRows(); });
    connect(grdWatch->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { actRemove->setEnabled(grdWatch->selectionModel()->hasSelection()); });

    edtAddress = new QLineEdit(this);
    edtAddress->setPlaceholderText(QStringLiteral("Address or name: 0C, 0x20, STATUS, count"));
    edtAddress->setClearButtonEnabled(true);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    lblAddError = new QLabel(this);
    lblAddError->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblAddError->hide();
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddWatch(edtAddress->text()); });
    connect(edtAddress, &QLineEdit::returnPressed, this, [this] { AddWatch(edtAddress->text()); });
    connect(edtAddress, &QLineEdit::textEdited, this, [this] { ShowAddError(QString()); });

    auto* stopwatch = new QGroupBox(QStringLiteral("Stopwatch"), this);
    lblInstructions = new QLabel(stopwatch);
    lblTime = new QLabel(stopwatch);
    btnZero = new QPushButton(QStringLiteral("Zero"), stopwatch);
    btnZero->setToolTip(QStringLiteral("Start counting from here"));
    connect(btnZero, &QPushButton::clicked, this, [this] {
        if (OnZero) {
            OnZero();
        }
    });
    auto* stopwatchLayout = new QHBoxLayout(stopwatch);
    stopwatchLayout->addWidget(lblInstructions, 1);
    stopwatchLayout->addWidget(lblTime, 1);
    stopwatchLayout->addWidget(btnZero);

    auto* addLayout = new QHBoxLayout();
    addLayout->addWidget(edtAddress, 1);
    addLayout->addWidget(btnAdd);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(grdWatch, 1);
    layout->addLayout(addLayout);
    layout->addWidget(lblAddError);
    layout->addWidget(stopwatch);

    ShowStopwatch(0, 1.0);
}

void TfrmWatch::SetVariables(const std::vector<std::pair<std::string, int>>& namedAddresses)
{
    ProgramWatches.clear();
    for (const auto& [name, address] : namedAddresses) {
        if (IsWatchable(address)) {
            ProgramWatches.push_back({ToQString(name), address});
        }
    }
    // In memory order, which is the order a cblock declares them.
    std::stable_sort(ProgramWatches.begin(), ProgramWatches.end(),
                     [](const TWatch& a, const TWatch& b) { return a.Address < b.Address; });
    LastStop.reset();
    StopBefore.reset();
    RebuildRows();
}

bool TfrmWatch::AddWatch(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        return false;
    }
    std::optional<TWatch> watch;
    const std::optional<int> hexAddress = velostra::ParseWatchAddress(typed.toStdString());
    const bool hexPrefix = typed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    if (hexPrefix) {
        if (hexAddress) {
            watch = TWatch{AddressWatchName(*hexAddress), *hexAddress};
        }
    } else if (const std::optional<int> value = ResolveName ? ResolveName(typed) : std::nullopt) {
        if (!IsWatchable(*value)) {
            ShowAddError(QStringLiteral("%1 is 0x%2, outside the register file (00-FE)")
                             .arg(typed, QString::number(*value, 16).toUpper()));
            return false;
        }
        watch = TWatch{typed, *value};
    } else if (const std::optional<int> registerAddress = RegisterAddressOfName(typed)) {
        watch = TWatch{AddressWatchName(*registerAddress), *registerAddress};
    } else if (hexAddress) {
        watch = TWatch{AddressWatchName(*hexAddress), *hexAddress};
    }
    if (!watch) {
        ShowAddError(QStringLiteral("\"%1\" is neither a register address (00-FE) nor a known name")
                         .arg(typed));
        return false;
    }

    auto row = std::find(Rows.begin(), Rows.end(), *watch);
    if (row == Rows.end()) {
        UserWatches.push_back(*watch);
        RebuildRows();
        row = std::find(Rows.begin(), Rows.end(), *watch);
    }
    const int rowIndex = static_cast<int>(row - Rows.begin());
    // Not selectRow: with extended selection it follows the keyboard modifiers held.
    grdWatch->selectionModel()->setCurrentIndex(grdWatch->model()->index(rowIndex, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    grdWatch->scrollToItem(grdWatch->item(rowIndex, 0));
    edtAddress->clear();
    ShowAddError(QString());
    return true;
}

void TfrmWatch::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount()) {
        return;
    }
    const TWatch removed = Rows[static_cast<std::size_t>(row)];
    std::erase(ProgramWatches, removed);
    std::erase(UserWatches, removed);
    RebuildRows();
}

void TfrmWatch::RemoveSelectedRows()
{
    std::vector<TWatch> removed;
    for (const QModelIndex& index : grdWatch->selectionModel()->selectedRows()) {
        removed.push_back(Rows[static_cast<std::size_t>(index.row())]);
    }
    for (const TWatch& watch : removed) {
        std::erase(ProgramWatches, watch);
        std::erase(UserWatches, watch);
    }
    RebuildRows();
}

void TfrmWatch::ReadRegisters(const CPicEmu& emu)
{
    TRegisterSnapshot snapshot{};
    for (int address = 0; address <= velostra::LastWatchAddress; ++address) {
        snapshot[static_cast<std::size_t>(address)] = emu.GetFileRegister(address);
    }
    Shown = snapshot;
}

void TfrmWatch::ShowValues(const CPicEmu& emu)
{
    ReadRegisters(emu);
    FillValues();
}

void TfrmWatch::MarkStop(const CPicEmu& emu)
{
    ReadRegisters(emu);
    StopBefore = LastStop;
    LastStop = Shown;
    FillValues();
}

void TfrmWatch::ShowStopwatch(long long instructions, double clockMHz)
{
    lblInstructions->setText(QStringLiteral("Instructions: %1").arg(instructions));
    lblTime->setText(QStringLiteral("Time: ") +
                     ToQString(velostra::StopwatchTimeText(instructions, clockMHz)));
}

int TfrmWatch::RowCount() const { return grdWatch->rowCount(); }

QString TfrmWatch::CellText(int row, TWatchColumn column) const
{
    const QTableWidgetItem* cell = grdWatch->item(row, ColumnIndex(column));
    return cell != nullptr ? cell->text() : QString();
}

bool TfrmWatch::IsRowChanged(int row) const
{
    if (row < 0 || row >= RowCount() || !LastStop || !StopBefore) {
        return false;
    }
    const auto address = static_cast<std::size_t>(Rows[static_cast<std::size_t>(row)].Address);
    return (*LastStop)[address] != (*StopBefore)[address];
}

void TfrmWatch::RebuildRows()
{
    Rows = ProgramWatches;
    for (const TWatch& watch : UserWatches) {
        if (std::find(Rows.begin(), Rows.end(), watch) == Rows.end()) {
            Rows.push_back(watch);
        }
    }
    grdWatch->clearSelection();
    grdWatch->setRowCount(static_cast<int>(Rows.size()));
    for (int row = 0; row < RowCount(); ++row) {
        const TWatch& watch = Rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < ColumnCount; ++column) {
            auto* cell = new QTableWidgetItem();
            cell->setTextAlignment(column == ColumnIndex(TWatchColumn::Name)
                                       ? Qt::AlignLeft | Qt::AlignVCenter
                                       : Qt::AlignRight | Qt::AlignVCenter);
            grdWatch->setItem(row, column, cell);
        }
        grdWatch->item(row, ColumnIndex(TWatchColumn::Name))->setText(watch.Name);
        grdWatch->item(row, ColumnIndex(TWatchColumn::Address))
            ->setText(ToQString(velostra::WatchAddressText(watch.Address)));
    }
    FillValues();
}

void TfrmWatch::FillValues()
{
    const auto setText = [this](int row, TWatchColumn column, const QString& text) {
        QTableWidgetItem* cell = grdWatch->item(row, ColumnIndex(column));
        if (cell->text() != text) {
            cell->setText(text);
        }
    };
    for (int row = 0; row < RowCount(); ++row) {
        if (Shown) {
            const int value =
                (*Shown)[static_cast<std::size_t>(Rows[static_cast<std::size_t>(row)].Address)];
            setText(row, TWatchColumn::Hex, ToQString(velostra::HexText(value, 2)));
            setText(row, TWatchColumn::Decimal, QString::number(value));
            setText(row, TWatchColumn::Binary, ToQString(velostra::BinaryText(value)));
            setText(row, TWatchColumn::Char, ToQString(velostra::CharText(value)));
        }
        const QBrush background =
            IsRowChanged(row) ? QBrush(velostra::ChangedWatchRowColor) : QBrush();
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem* cell = grdWatch->item(row, column);
            if (cell->background() != background) {
                cell->setBackground(background);
            }
        }
    }
}

void TfrmWatch::ShowAddError(const QString& text)
{
    lblAddError->setText(text);
    lblAddError->setVisible(!text.isEmpty());
}
