; Button counter: every press of a spring switch on RB0/INT raises an interrupt that counts it;
; the count's low four bits are shown on four LEDs on RA0-RA3 (RA0 the least significant).
; Wire a spring switch to RB0 and four LEDs to RA0-RA3.
; The interrupt sees only the edge itself: a press while the previous one is still being
; counted (GIE is clear inside the handler) is not counted.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        cblock  0x0C
        count                           ; presses counted so far
        w_save                          ; W and STATUS while the handler runs
        s_save
        endc

        org     0
        goto    start

        org     4                       ; interrupt vector
        movwf   w_save
        swapf   STATUS, w               ; SWAPF leaves the flags alone
        movwf   s_save
        bcf     INTCON, INTF
        incf    count, f
        movf    count, w
        andlw   0x0F
        movwf   PORTA                   ; show the count
        swapf   s_save, w
        movwf   STATUS
        swapf   w_save, f
        swapf   w_save, w               ; restore W without touching the flags
        retfie

start:  bsf     STATUS, RP0
        clrf    TRISA                   ; RA0-RA4 drive the LEDs
        movlw   0x01
        movwf   TRISB                   ; RB0 reads the switch
        movlw   B'11000000'             ; INTEDG = 1: a press (rising edge) interrupts
        movwf   OPTION_REG
        bcf     STATUS, RP0
        clrf    count
        clrf    PORTA
        movlw   B'10010000'             ; GIE and INTE
        movwf   INTCON
idle:   goto    idle                    ; all the work is in the handler

        end
