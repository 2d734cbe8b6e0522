// The Watch window: registers by name with their values in hex, decimal, binary and as a
// character, values that changed between the last two stops on yellow, addresses the user adds,
// and a stopwatch of instructions and simulated time with a Zero button.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CPicEmu;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velostra {
enum class TWatchColumn { Name = 0, Address = 1, Hex = 2, Decimal = 3, Binary = 4, Char = 5 };
inline const QColor ChangedWatchRowColor{255, 255, 128};
} // namespace velostra

class TfrmWatch : public QWidget {
public:
    explicit TfrmWatch(QWidget* parent);

    // Replaces the program's variables (name, raw register-file address), listed by address
    // (equal addresses in the given order); addresses outside 0x00-0xFE are left out. Rows the
    // user added stay after them. A new program starts afresh:
    // the stops seen so far are forgotten, so call MarkStop once with the reset chip.
    void SetVariables(const std::vector<std::pair<std::string, int>>& namedAddresses);
    // What the Add button does with the text: "0x20" is an address; otherwise a name
    // ResolveName knows; otherwise one to three hex digits (0C, 8C, 20h). Selects the row when
    // the same name and address is watched already. False, with the reason shown under the
    // line edit, for anything else.
    bool AddWatch(const QString& text);
    // Removes a row, the program's or the user's (a program variable comes back with the next
    // SetVariables).
    void RemoveRow(int row);

    // Reads every watched register from the chip and shows it.
    void ShowValues(const CPicEmu& emu);
    // A run stopped (Step, Pause, breakpoint): shows the values and puts on yellow every row
    // whose value differs from the previous stop, until the next stop.
    void MarkStop(const CPicEmu& emu);

    // "Instructions: N" and "Time: ..." at `clockMHz`, four clock periods an instruction.
    void ShowStopwatch(long long instructions, double clockMHz);

    int RowCount() const;
    QString CellText(int row, velostra::TWatchColumn column) const;
    bool IsRowChanged(int row) const;

    // Looks a typed name up (the program's symbols); none when unknown.
    std::function<std::optional<int>(const QString& name)> ResolveName;
    // The Zero button: the owner starts counting again and calls ShowStopwatch.
    std::function<void()> OnZero;

    QTableWidget* grdWatch = nullptr;
    QLineEdit* edtAddress = nullptr;
    QPushButton* btnAdd = nullptr;
    QLabel* lblAddError = nullptr;
    QLabel* lblInstructions = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* btnZero = nullptr;
    QAction* actRemove = nullptr;

private:
    struct TWatch {
        QString Name;
        int Address = 0;
        bool operator==(const TWatch&) const = default;
    };
    using TRegisterSnapshot = std::array<uint8_t, 256>;

    void ReadRegisters(const CPicEmu& emu);
    void RebuildRows();
    void FillValues();
    void ShowAddError(const QString& text);
    void RemoveSelectedRows();

    std::vector<TWatch> ProgramWatches;
    std::vector<TWatch> UserWatches;
    std::vector<TWatch> Rows; // the program's, then the user's that are not among them
    std::optional<TRegisterSnapshot> Shown;
    std::optional<TRegisterSnapshot> LastStop;
    std::optional<TRegisterSnapshot> StopBefore;
};
