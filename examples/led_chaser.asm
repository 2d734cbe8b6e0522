; LED chaser: one lit LED runs from RB0 to RB7 and starts again at RB0.
; Wire eight LEDs to RB0-RB7 and run at 4 MHz: the light moves about ten places a second.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        cblock  0x0C
        count1                          ; delay counters in general-purpose RAM
        count2
        endc
DelayRounds equ D'200'                  ; outer delay loop: about 100000 instructions

        org     0
        bsf     STATUS, RP0
        clrf    TRISB                   ; RB0-RB7 drive the LEDs
        bcf     STATUS, RP0
start:  movlw   0x01                    ; light RB0 first
        movwf   PORTB
next:   call    delay
        bcf     STATUS, C
        rlf     PORTB, f                ; move the light up one pin
        btfsc   STATUS, C               ; shifted out past RB7: begin again
        goto    start
        goto    next

delay:  movlw   DelayRounds
        movwf   count1
outer:  clrf    count2                  ; 256 rounds of the inner loop
inner:  decfsz  count2, f
        goto    inner
        decfsz  count1, f
        goto    outer
        return

        end
