; Timer0 square wave: a Timer0 interrupt every 500 instructions toggles RB0, so RB0 carries a
; square wave of one period per 1000 instructions: 1000 Hz at 4 MHz, 2500 Hz at 10 MHz.
; Wire a frequency display and an LED to RB0; change the clock and watch the reading follow.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        cblock  0x0C
        w_save                          ; W and STATUS while the handler runs
        s_save
        endc
Reload  equ     D'6'                    ; 256 - 6 = 250 ticks of 2 instructions between overflows

        org     0
        goto    start

        org     4                       ; interrupt vector
        movwf   w_save
        swapf   STATUS, w
        movwf   s_save
        movlw   Reload
        addwf   TMR0, f                 ; add, not load: ticks since the overflow are kept
        bcf     INTCON, T0IF
        movlw   0x01
        xorwf   PORTB, f                ; toggle RB0
        swapf   s_save, w
        movwf   STATUS
        swapf   w_save, f
        swapf   w_save, w
        retfie

start:  bsf     STATUS, RP0
        clrf    TRISB                   ; RB0-RB7 are outputs
        movlw   B'10000000'             ; prescaler on Timer0, divide by 2
        movwf   OPTION_REG
        bcf     STATUS, RP0
        clrf    PORTB
        movlw   Reload
        movwf   TMR0
        movlw   B'10100000'             ; GIE and T0IE
        movwf   INTCON
idle:   goto    idle                    ; all the work is in the handler

        end
