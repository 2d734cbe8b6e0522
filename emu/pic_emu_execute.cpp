// CPicEmu execution: DecodeProgram turns the word texts into kinds and operands once per load;
// Step executes one pre-decoded instruction, advances PC and runs the per-step sequence.
#include "pic_decode.h"
#include "pic_emu.h"
#include "pic_emu_eeprom.h"
#include "pic_emu_registers.h"
#include "pic_emu_timer.h"
#include "pic_registers.h"

void CPicEmu::DecodeProgram(int count)
{
    const int decoded = count < 0 ? 0 : (count > ProgramSize ? ProgramSize : count);
    for (int address = 0; address < decoded; ++address) {
        const velostra::DecodedWord word =
            velostra::DecodeWordText(ProgramText[static_cast<std::size_t>(address)].data());
        ProgramKind[address] = word.Kind;
        // Operands a kind does not use keep what the tables held.
        if (velostra::KindUsesArg1(word.Kind)) {
            ProgramArg1[address] = word.Arg1;
        }
        if (velostra::KindUsesArg2(word.Kind)) {
            ProgramArg2[address] = word.Arg2;
        }
    }
    // Slots past the program, and the slot every out-of-range PC uses, run the erased word.
    for (int address = decoded; address < DecodedSlots; ++address) {
        ProgramKind[address] = velostra::ADDLW;
        ProgramArg1[address] = 0xFF;
    }
}

void CPicEmu::Step()
{
    using namespace velostra;
    const int slot =
        static_cast<unsigned>(PC) < static_cast<unsigned>(ProgramSize) ? PC : ErasedSlot;
    const int f = ProgramArg1[slot]; // f, k8 or k11, by kind
    const int d = ProgramArg2[slot]; // d or b, by kind
    const auto k = static_cast<uint8_t>(f & 0xFF);
    bool advance = true;

    // "Store": d = 1 writes the register, d = 0 writes W.
    const auto store = [this, f, d](uint8_t r) {
        if (d != 0) {
            WriteRegister(f, r);
        } else {
            W = r;
        }
    };

    switch (ProgramKind[slot]) {
    case ADDWF: { // ADDWF f,d     00 0111 dfff ffff   C Z
        const int sum = ReadRegister(f) + W;
        SetC(sum > 0xFF);
        const auto r = static_cast<uint8_t>(sum);
        store(r);
        SetZ(r == 0);
        break;
    }
    case ANDWF: { // ANDWF f,d     00 0101 dfff ffff   Z
        const auto r = static_cast<uint8_t>(ReadRegister(f) & W);
        store(r);
        SetZ(r == 0);
        break;
    }
    case CLRF: // CLRF f        00 0001 1fff ffff   Z
        WriteRegister(f, 0);
        SetZ(true);
        break;
    case CLRW: // CLRW          00 0001 0xxx xxxx   Z
        W = 0;
        SetZ(true);
        break;
    case COMF: { // COMF f,d      00 1001 dfff ffff   Z
        const auto r = static_cast<uint8_t>(~ReadRegister(f));
        store(r);
        SetZ(r == 0);
        break;
    }
    case DECF: { // DECF f,d      00 0011 dfff ffff   Z
        const auto r = static_cast<uint8_t>(ReadRegister(f) - 1);
        store(r);
        SetZ(r == 0);
        break;
    }
    case DECFSZ: { // DECFSZ f,d    00 1011 dfff ffff   -
        const auto r = static_cast<uint8_t>(ReadRegister(f) - 1);
        store(r);
        if (r == 0) {
            IncrementPC();
        }
        break;
    }
    case INCF: { // INCF f,d      00 1010 dfff ffff   Z
        const auto r = static_cast<uint8_t>(ReadRegister(f) + 1);
        store(r);
        SetZ(r == 0);
        break;
    }
    case INCFSZ: { // INCFSZ f,d    00 1111 dfff ffff   -
        const auto r = static_cast<uint8_t>(ReadRegister(f) + 1);
        store(r);
        if (r == 0) {
            IncrementPC();
        }
        break;
    }
    case IORWF: { // IORWF f,d     00 0100 dfff ffff   Z
        const auto r = static_cast<uint8_t>(ReadRegister(f) | W);
        store(r);
        SetZ(r == 0);
        break;
    }
    case MOVF: { // MOVF f,d      00 1000 dfff ffff   Z   (d = 1 writes nothing back)
        const uint8_t v = ReadRegister(f);
        if (d == 0) {
            W = v;
        }
        SetZ(v == 0);
        break;
    }
    case MOVWF: // MOVWF f       00 0000 1fff ffff   -
        WriteRegister(f, W);
        break;
    case NOP:    // NOP           00 0000 0xx0 0000   -
    case CLRWDT: // CLRWDT        00 0000 0110 0100   -   (no watchdog)
    case SLEEP:  // SLEEP         00 0000 0110 0011   -   (no sleep state)
        break;
    case RLF: { // RLF f,d       00 1101 dfff ffff   C
        const uint8_t v = ReadRegister(f);
        const bool oldC = GetC();
        SetC((v & 0x80) != 0);
        store(static_cast<uint8_t>((v << 1) | (oldC ? 0x01 : 0x00)));
        break;
    }
    case RRF: { // RRF f,d       00 1100 dfff ffff   C
        const uint8_t v = ReadRegister(f);
        const bool oldC = GetC();
        SetC((v & 0x01) != 0);
        store(static_cast<uint8_t>((v >> 1) | (oldC ? 0x80 : 0x00)));
        break;
    }
    case SUBWF: { // SUBWF f,d     00 0010 dfff ffff   C Z   (C = no borrow)
        const uint8_t v = ReadRegister(f);
        SetC(W <= v);
        const auto r = static_cast<uint8_t>(v - W);
        store(r);
        SetZ(r == 0);
        break;
    }
    case SWAPF: { // SWAPF f,d     00 1110 dfff ffff   -
        const uint8_t v = ReadRegister(f);
        store(static_cast<uint8_t>((v << 4) | (v >> 4)));
        break;
    }
    case XORWF: { // XORWF f,d     00 0110 dfff ffff   Z
        const auto r = static_cast<uint8_t>(ReadRegister(f) ^ W);
        store(r);
        SetZ(r == 0);
        break;
    }
    case BCF: // BCF f,b       01 00bb bfff ffff   -
        WriteRegister(f, static_cast<uint8_t>(ReadRegister(f) & ~(1u << d)));
        break;
    case BSF: // BSF f,b       01 01bb bfff ffff   -   (also the EECON1 RD and WR triggers)
        WriteRegister(f, static_cast<uint8_t>(ReadRegister(f) | (1u << d)));
        if ((f & 0x7F) == Reg::EeData && BankedAddress(Reg::EeData) == Reg::EeCon1) {
            OnEecon1BitSet(d);
        }
        break;
    case BTFSC: // BTFSC f,b     01 10bb bfff ffff   -
        if ((ReadRegister(f) & (1u << d)) == 0) {
            IncrementPC();
        }
        break;
    case BTFSS: // BTFSS f,b     01 11bb bfff ffff   -
        if ((ReadRegister(f) & (1u << d)) != 0) {
            IncrementPC();
        }
        break;
    case ADDLW: { // ADDLW k       11 111x kkkk kkkk   C Z
        const int sum = W + k;
        SetC(sum > 0xFF);
        W = static_cast<uint8_t>(sum);
        SetZ(W == 0);
        break;
    }
    case ANDLW: // ANDLW k       11 1001 kkkk kkkk   Z
        W = static_cast<uint8_t>(W & k);
        SetZ(W == 0);
        break;
    case IORLW: // IORLW k       11 1000 kkkk kkkk   Z
        W = static_cast<uint8_t>(W | k);
        SetZ(W == 0);
        break;
    case XORLW: // XORLW k       11 1010 kkkk kkkk   Z
        W = static_cast<uint8_t>(W ^ k);
        SetZ(W == 0);
        break;
    case MOVLW: // MOVLW k       11 00xx kkkk kkkk   -
        W = k;
        break;
    case SUBLW: { // SUBLW k       11 110x kkkk kkkk   C Z   (C = no borrow)
        SetC(W <= k);
        W = static_cast<uint8_t>(k - W);
        SetZ(W == 0);
        break;
    }
    case CALL: // CALL k        10 0kkk kkkk kkkk   -   (PCLATH not used)
        PC = ((PC & PcMask) + 1) & PcMask;
        PushPC();
        PC = f & 0x7FF;
        SetPCL(PC);
        advance = false;
        break;
    case GOTO: // GOTO k        10 1kkk kkkk kkkk   -   (PCLATH not used)
        PC = f & 0x7FF;
        SetPCL(PC);
        advance = false;
        break;
    case RETURN: // RETURN        00 0000 0000 1000   -
        PopPC();
        advance = false;
        break;
    case RETLW: // RETLW k       11 01xx kkkk kkkk   -
        W = k;
        PopPC();
        advance = false;
        break;
    case RETFIE: // RETFIE        00 0000 0000 1001   -   (sets GIE and its latch)
        PopPC();
        WriteRegister(Reg::Intcon,
                      static_cast<uint8_t>(ReadRegister(Reg::Intcon) | IntconBit::GIE));
        advance = false;
        break;
    case OPTION: // OPTION        00 0000 0110 0010   -   (OPTION := W)
        WriteOption(W);
        break;
    default: // not an instruction: a no-op that advances PC
        break;
    }

    if (advance) {
        IncrementPC();
    }
    FinishStep();
}
