// Steps per second of CPicEmu: a typical program (a main loop that counts and writes both ports,
// with Timer0 running through the prescaler and its interrupt handled by a short ISR) and a pure
// ALU loop, each one Step at a time and in long runs.
#include "pic_emu.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The program, as gpasm would assemble it:
//   000  GOTO   start
//   004  BCF    INTCON,T0IF     ; isr
//   005  INCF   0x22,F
//   006  RETFIE
//   007  start: BSF STATUS,RP0
//   008  CLRF   TRISB            ; PORTB all outputs
//   009  CLRF   TRISA
//   00A  MOVLW  0x00             ; prescaler 1:2 on Timer0
//   00B  MOVWF  OPTION_REG
//   00C  BCF    STATUS,RP0
//   00D  MOVLW  0xA0             ; GIE | T0IE
//   00E  MOVWF  INTCON
//   00F  loop: INCF 0x20,F
//   010  MOVF   0x20,W
//   011  MOVWF  PORTB
//   012  DECFSZ 0x21,F
//   013  GOTO   loop
//   014  COMF   PORTA,F
//   015  GOTO   loop
const std::vector<const char*> PortTimerProgram = {
    "2807", "3FFF", "3FFF", "3FFF", "110B", "0AA2", "0009", "1683", "0186", "0185", "3000",
    "0081", "1283", "30A0", "008B", "0AA0", "0820", "0086", "0BA1", "280F", "0985", "280F"};

// Register and W arithmetic only; Timer0 counts, no interrupt is enabled:
//   000  loop: MOVF 0x20,W
//   001  ADDWF  0x21,F
//   002  RLF    0x22,F
//   003  XORLW  0x5A
//   004  IORWF  0x23,F
//   005  SUBWF  0x24,W
//   006  DECFSZ 0x25,F
//   007  GOTO   loop
//   008  INCF   0x20,F
//   009  GOTO   loop
const std::vector<const char*> AluProgram = {"0820", "07A1", "0DA2", "3A5A", "04A3",
                                             "0224", "0BA5", "2800", "0AA0", "2800"};

// As the HEX loader does it: every word, then DecodeProgram, then Reset.
void LoadProgram(CPicEmu& emu, const std::vector<const char*>& program)
{
    for (std::size_t i = 0; i < program.size(); ++i) {
        emu.SetProgramWord(program[i], static_cast<int>(i));
    }
    emu.DecodeProgram(static_cast<int>(program.size()));
    emu.Reset();
}

// The ISR counts its runs in 0x22: make sure the measured program took interrupts.
void CheckInterruptsRan(benchmark::State& state, const CPicEmu& emu)
{
    if (emu.GetFileRegister(0x22) == 0) {
        state.SkipWithError("Timer0 interrupt never ran");
    }
}

void BM_StepPortLoopWithTimer0Interrupt(benchmark::State& state)
{
    CPicEmu emu;
    LoadProgram(emu, PortTimerProgram);
    constexpr int StepsPerIteration = 1000;
    for (auto _ : state) {
        for (int i = 0; i < StepsPerIteration; ++i) {
            emu.Step();
        }
        benchmark::DoNotOptimize(emu.GetPortB());
    }
    state.SetItemsProcessed(state.iterations() * StepsPerIteration);
    CheckInterruptsRan(state, emu);
}
BENCHMARK(BM_StepPortLoopWithTimer0Interrupt);

// Runs of 125000 steps, a 10 MHz tick's batch, with no port check (no devices joined).
constexpr int StepsPerRun = 125000;

void BM_RunPortLoopWithTimer0Interrupt(benchmark::State& state)
{
    CPicEmu emu;
    LoadProgram(emu, PortTimerProgram);
    for (auto _ : state) {
        benchmark::DoNotOptimize(emu.Run(StepsPerRun));
    }
    state.SetItemsProcessed(state.iterations() * StepsPerRun);
    CheckInterruptsRan(state, emu);
}
BENCHMARK(BM_RunPortLoopWithTimer0Interrupt)->Unit(benchmark::kMicrosecond);

// The same program in the silicon model, in runs of 125000 instruction cycles: what a 500 kHz
// clock's 50 ms tick asks for (two-cycle GOTOs and skips, the two-cycle interrupt entries).
void BM_RunPortLoopWithTimer0InterruptSilicon(benchmark::State& state)
{
    CPicEmu emu;
    emu.SetModel(velostra::TChipModel::Silicon);
    emu.SetConfigWord(0x3FF1); // XT, no watchdog: the loop never clears it
    LoadProgram(emu, PortTimerProgram);
    int64_t cycles = 0;
    for (auto _ : state) {
        cycles += emu.Run(StepsPerRun);
    }
    state.SetItemsProcessed(cycles);
    CheckInterruptsRan(state, emu);
}
BENCHMARK(BM_RunPortLoopWithTimer0InterruptSilicon)->Unit(benchmark::kMicrosecond);

void BM_StepAluLoop(benchmark::State& state)
{
    CPicEmu emu;
    LoadProgram(emu, AluProgram);
    constexpr int StepsPerIteration = 1000;
    for (auto _ : state) {
        for (int i = 0; i < StepsPerIteration; ++i) {
            emu.Step();
        }
        benchmark::DoNotOptimize(emu.GetW());
    }
    state.SetItemsProcessed(state.iterations() * StepsPerIteration);
}
BENCHMARK(BM_StepAluLoop);

void BM_RunAluLoop(benchmark::State& state)
{
    CPicEmu emu;
    LoadProgram(emu, AluProgram);
    for (auto _ : state) {
        benchmark::DoNotOptimize(emu.Run(StepsPerRun));
    }
    state.SetItemsProcessed(state.iterations() * StepsPerRun);
}
BENCHMARK(BM_RunAluLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
