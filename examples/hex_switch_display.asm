; Hex switch to seven segments: the value set on the hex switch (RA0-RA3) is shown as one
; hexadecimal digit, 0-9 and A, b, C, d, E, F, on the seven-segment display (RB0-RB7).
; Wire the hex switch's pins 0-3 to RA0-RA3 and the display's pins 0-7 to RB0-RB7.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        org     0
        bsf     STATUS, RP0
        movlw   0x1F
        movwf   TRISA                   ; RA0-RA4 are inputs
        clrf    TRISB                   ; RB0-RB7 drive the segments
        bcf     STATUS, RP0
show:   movf    PORTA, w
        andlw   0x0F                    ; the switch value, 0-15
        call    pattern                 ; W := its segment pattern
        movwf   PORTB
        goto    show

; Segment patterns, bit 0 = a ... bit 6 = g, bit 7 = the point (unused). The jump adds W to the
; low byte of the program counter only, so the table must stay inside the first 256 words.
pattern:
        addwf   PCL, f
        retlw   0x3F                    ; 0
        retlw   0x06                    ; 1
        retlw   0x5B                    ; 2
        retlw   0x4F                    ; 3
        retlw   0x66                    ; 4
        retlw   0x6D                    ; 5
        retlw   0x7D                    ; 6
        retlw   0x07                    ; 7
        retlw   0x7F                    ; 8
        retlw   0x6F                    ; 9
        retlw   0x77                    ; A
        retlw   0x7C                    ; b
        retlw   0x39                    ; C
        retlw   0x5E                    ; d
        retlw   0x79                    ; E
        retlw   0x71                    ; F

        end
