// PIC16F84 register addresses and named bits, as the core models them. Addresses 0x80-0xFE are
// the bank-1 storage bytes; the program reaches them through RP0 redirection of 01/05/06/08/09.
#pragma once

#include <array>
#include <cstdint>

namespace velostra {

namespace Reg {
constexpr int Indf = 0x00;
constexpr int Tmr0 = 0x01;
constexpr int Pcl = 0x02;
constexpr int Status = 0x03;
constexpr int Fsr = 0x04;
constexpr int PortA = 0x05;
constexpr int PortB = 0x06;
constexpr int Unimplemented = 0x07;
constexpr int EeData = 0x08;
constexpr int EeAdr = 0x09;
constexpr int Pclath = 0x0A;
constexpr int Intcon = 0x0B;
constexpr int GeneralFirst = 0x0C;
constexpr int GeneralLast = 0x4F;
constexpr int Bank1 = 0x80; // offset of the bank-1 copy or bank-1 register
constexpr int Option = 0x81;
constexpr int TrisA = 0x85;
constexpr int TrisB = 0x86;
constexpr int EeCon1 = 0x88;
constexpr int EeCon2 = 0x89;
constexpr int UnreachableFirst = 0x8C; // bank-1 bytes no instruction can address
constexpr int UnreachableLast = 0xCF;
} // namespace Reg

// STATUS  | IRP | RP1 | RP0 | /TO | /PD |  Z  | DC  |  C  |
namespace StatusBit {
constexpr uint8_t C = 1u << 0;
constexpr uint8_t DC = 1u << 1;
constexpr uint8_t Z = 1u << 2;
constexpr uint8_t PD = 1u << 3;
constexpr uint8_t TO = 1u << 4;
constexpr uint8_t RP0 = 1u << 5;
constexpr uint8_t RP1 = 1u << 6;
constexpr uint8_t IRP = 1u << 7;
constexpr uint8_t Flags = C | DC | Z; // set by the arithmetic, not by a store into STATUS
} // namespace StatusBit

// INTCON  | GIE | EEIE | T0IE | INTE | RBIE | T0IF | INTF | RBIF |
namespace IntconBit {
constexpr uint8_t RBIF = 1u << 0;
constexpr uint8_t INTF = 1u << 1;
constexpr uint8_t T0IF = 1u << 2;
constexpr uint8_t RBIE = 1u << 3;
constexpr uint8_t INTE = 1u << 4;
constexpr uint8_t T0IE = 1u << 5;
constexpr uint8_t EEIE = 1u << 6;
constexpr uint8_t GIE = 1u << 7;
} // namespace IntconBit

// OPTION  | /RBPU | INTEDG | T0CS | T0SE | PSA | PS2 | PS1 | PS0 |
namespace OptionBit {
constexpr uint8_t PS = 0x07; // prescaler select, bits 2-0
constexpr uint8_t PSA = 1u << 3;
constexpr uint8_t T0SE = 1u << 4;
constexpr uint8_t T0CS = 1u << 5;
constexpr uint8_t INTEDG = 1u << 6;
constexpr uint8_t RBPU = 1u << 7;
} // namespace OptionBit

// EECON1  |  -  |  -  |  -  | EEIF | WRERR | WREN | WR  | RD  |
namespace EeCon1Bit {
constexpr int RdNumber = 0;
constexpr int WrNumber = 1;
constexpr uint8_t RD = 1u << RdNumber;
constexpr uint8_t WR = 1u << WrNumber;
constexpr uint8_t WREN = 1u << 2;
constexpr uint8_t WRERR = 1u << 3;
constexpr uint8_t EEIF = 1u << 4;
constexpr uint8_t Implemented = 0x1F; // bits 7-5 read 0 on the chip
} // namespace EeCon1Bit

// PCLATH  |  -  |  -  |  -  | PC12 PC11 PC10 PC9 PC8 |  (5 bits; 7-5 read 0 on the chip)
namespace PclathBit {
constexpr uint8_t Implemented = 0x1F;
constexpr uint8_t GotoPage = 0x18; // bits 4-3 give PC<12:11> to GOTO and CALL
} // namespace PclathBit

// The configuration word at program address 0x2007 (14 bits; erased = 3FFF).
// CONFIG  | CP 13-4 | /PWRTE | WDTE | FOSC1 FOSC0 |
namespace ConfigBit {
constexpr uint16_t FOSC = 0x0003; // 00 LP, 01 XT, 10 HS, 11 RC
constexpr uint16_t WDTE = 1u << 2;
constexpr uint16_t PWRTE = 1u << 3;
} // namespace ConfigBit
constexpr uint16_t ConfigWordErased = 0x3FFF;
constexpr int ConfigWordAddress = 0x2007;
constexpr uint16_t OscillatorRc = 0x0003;

// Timer0 prescaler divisor by OPTION bits 2-0; all powers of two.
constexpr std::array<uint16_t, 8> PrescaleDivisors = {2, 4, 8, 16, 32, 64, 128, 256};

constexpr int InterruptVector = 0x004;
constexpr int PcMask = 0x1FFF;            // the chip's 13-bit program counter
constexpr int ProgramMemoryMask = 0x3FF;  // 1K words: higher addresses wrap onto them
constexpr int FileAddressMask = 0x7F;     // f within a bank; bit 7 of a data address is the bank
constexpr uint8_t PortAPins = 0x1F;       // RA4-RA0
constexpr uint8_t Ra4T0ckiPin = 1u << 4;  // RA4/T0CKI, Timer0's counter input
constexpr uint8_t Rb0IntPin = 1u << 0;    // RB0/INT, the external interrupt
constexpr uint8_t PortBChangePins = 0xF0; // RB7-RB4, the interrupt-on-change pins
constexpr int PrescalerMask = 0xFF;       // the shared prescaler counts 8 bits
constexpr int EepromAddressMask = 0x3F;
constexpr int EepromWriteSteps = 30;
constexpr uint8_t EepromUnlock1 = 0x55;
constexpr uint8_t EepromUnlock2 = 0xAA;

// Time the chip measures in real time (typical data-sheet values), in microseconds.
constexpr long long WatchdogPeriodUs = 18000; // the watchdog without prescaler
constexpr long long EepromWriteTimeUs = 4000; // one data EEPROM byte
constexpr int OscillatorStartupTosc = 1024;   // XT, HS and LP after waking from SLEEP
constexpr long long DefaultClockHz = 4000000;

// Values the reset puts into the registers it sets.
constexpr uint8_t StatusAtReset = 0x1F;
constexpr uint8_t OptionAtReset = 0xFF;
constexpr uint8_t TrisAAtReset = 0x1F;
constexpr uint8_t TrisBAtReset = 0xFF;
constexpr uint8_t StatusAtPowerOn = 0x18; // /TO and /PD set; Z, DC and C (unknown) taken as 0

} // namespace velostra
