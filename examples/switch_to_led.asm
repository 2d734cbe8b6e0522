; Switches to LEDs: the levels on RA0-RA3 are copied to RB0-RB3 over and over.
; Wire four switches to RA0-RA3 and four LEDs to RB0-RB3; each LED follows its switch.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        org     0
        bsf     STATUS, RP0
        movlw   0x1F
        movwf   TRISA                   ; RA0-RA4 are inputs
        clrf    TRISB                   ; RB0-RB7 are outputs
        bcf     STATUS, RP0
        clrf    PORTB
copy:   movf    PORTA, w
        andlw   0x0F                    ; keep RA0-RA3
        movwf   PORTB
        goto    copy

        end
