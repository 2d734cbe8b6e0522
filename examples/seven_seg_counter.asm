; Seven-segment counter: shows 0, 1, ... 9 and starts again, about two digits a second at 4 MHz.
; Wire the 7-segment display's pins 0-7 (segments a-g and the point) to RB0-RB7.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        cblock  0x0C
        digit                           ; the digit shown, 0-9
        count1                          ; delay counters
        count2
        count3
        endc
DelayRounds equ D'250'                  ; middle delay loop: about 128000 instructions
DelayBlocks equ D'4'                    ; whole delay: about 514000 instructions

        org     0
        bsf     STATUS, RP0
        clrf    TRISB                   ; RB0-RB7 drive the segments
        bcf     STATUS, RP0
        clrf    digit
show:   movf    digit, w
        call    pattern                 ; W := segment pattern of the digit
        movwf   PORTB
        call    delay
        incf    digit, f
        movf    digit, w
        xorlw   D'10'                   ; past 9: back to 0
        btfsc   STATUS, Z
        clrf    digit
        goto    show

; Segment patterns, bit 0 = a ... bit 6 = g. The table stays inside the first 256 words, since
; the jump adds W to the low byte of the program counter.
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

delay:  movlw   DelayBlocks
        movwf   count3
block:  movlw   DelayRounds
        movwf   count1
outer:  clrf    count2                  ; 256 rounds of the inner loop
inner:  decfsz  count2, f
        goto    inner
        decfsz  count1, f
        goto    outer
        decfsz  count3, f
        goto    block
        return

        end
