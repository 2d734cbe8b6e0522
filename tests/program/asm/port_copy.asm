; Copies PORTB into file register 0x20 in a loop; for the runner's poke, until and trace tests.
; Steps 0-4 set up the ports, step 5 is the first read of PORTB (address 005).
        list    p=16f84
        org     0
        bsf     0x03, 5         ; 000 bank 1
        movlw   0xFF            ; 001
        movwf   0x06            ; 002 TRISB: all inputs
        clrf    0x05            ; 003 TRISA: all outputs
        bcf     0x03, 5         ; 004 bank 0
loop:   movf    0x06, w         ; 005 read PORTB
        movwf   0x20            ; 006 keep it
        goto    loop            ; 007
        end
