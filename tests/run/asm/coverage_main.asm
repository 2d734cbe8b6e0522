; Coverage fixture: the main loop calls bump three times and never calls dead (in the included
; file); every instruction's line has a count the program's logic fixes. Neither the
; configuration word nor the EEPROM data are instructions.
        list    p=16f84
        #include <p16f84.inc>
        __config _CP_OFF & _WDT_OFF & _XT_OSC

tally   equ     0x0C                    ; an equ names a register
        cblock  0x0D                    ; a cblock names one too
        rounds
        endc

        org     0
start:  clrf    tally
        movlw   3
        movwf   rounds
again:  call    bump
        decfsz  rounds, f
        goto    again
done:   goto    done

bump:   incf    tally, f
        return

        #include "coverage_routines.inc"

        org     0x2100
        de      1, 2
        end
