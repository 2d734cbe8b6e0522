// Steps per second of CPicEmu on a typical program: a main loop that counts and writes both
// ports, with Timer0 running through the prescaler and its interrupt handled by a short ISR.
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
const std::vector<const char*> Program = {
    "2807", "3FFF", "3FFF", "3FFF", "110B", "0AA2", "0009", "1683", "0186", "0185", "3000",
    "0081", "1283", "30A0", "008B", "0AA0", "0820", "0086", "0BA1", "280F", "0985", "280F"};

// As the HEX loader does it: every word, then DecodeProgram, then Reset.
void LoadProgram(CPicEmu& emu)
{
    for (std::size_t i = 0; i < Program.size(); ++i) {
        emu.SetProgramWord(Program[i], static_cast<int>(i));
    }
    emu.DecodeProgram(static_cast<int>(Program.size()));
    emu.Reset();
}

void BM_StepPortLoopWithTimer0Interrupt(benchmark::State& state)
{
    CPicEmu emu;
    LoadProgram(emu);
    constexpr int StepsPerIteration = 1000;
    for (auto _ : state) {
        for (int i = 0; i < StepsPerIteration; ++i) {
            emu.Step();
        }
        benchmark::DoNotOptimize(emu.GetPortB());
    }
    state.SetItemsProcessed(state.iterations() * StepsPerIteration);
    // The ISR counts its runs in 0x22: make sure the measured program took interrupts.
    if (emu.GetFileRegister(0x22) == 0) {
        state.SkipWithError("Timer0 interrupt never ran");
    }
}
BENCHMARK(BM_StepPortLoopWithTimer0Interrupt);

} // namespace

BENCHMARK_MAIN();
