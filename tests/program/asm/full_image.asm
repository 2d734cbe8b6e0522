; A complete assembler image: ID locations, configuration word, EEPROM data and a program with
; a gap between 0x005 and 0x00F. The loader keeps the program and the eight ID items and
; ignores the EEPROM data.
        list    p=16f84
        __config 0x3FF1
        __idlocs 0x1234

        org     0
        bsf     0x03, 5
        clrf    0x06
        bcf     0x03, 5
        movlw   0x55
        goto    main

        org     0x10
main:   movwf   0x06
        addwf   0x20, f
        call    sub
sub:    return

        org     0x2100
        de      1, 2, 3
        end
