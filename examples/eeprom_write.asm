; EEPROM write: stores the text "HELLO" in data EEPROM bytes 0-4, then lights RB0 and stops.
; Open the EEPROM window to watch the bytes arrive; each write takes 30 instructions.
        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; bank 1 registers are reached with RP0 set

        cblock  0x0C
        index                           ; the EEPROM address being written
        endc

        org     0
        bsf     STATUS, RP0
        clrf    TRISB                   ; RB0 shows when all bytes are written
        bcf     STATUS, RP0
        clrf    PORTB
        clrf    index
write:  movf    index, w
        movwf   EEADR
        call    text                    ; W := character number index
        movwf   EEDATA
        bsf     STATUS, RP0
        bsf     EECON1, WREN            ; allow writes
        movlw   0x55                    ; the unlock sequence
        movwf   EECON2
        movlw   0xAA
        movwf   EECON2
        bsf     EECON1, WR              ; start the write
wait:   btfsc   EECON1, WR              ; WR clears when the byte is written
        goto    wait
        bcf     STATUS, RP0
        incf    index, f
        movf    index, w
        xorlw   D'5'
        btfss   STATUS, Z
        goto    write
        bsf     PORTB, 0                ; done
done:   goto    done

text:   addwf   PCL, f
        retlw   'H'
        retlw   'E'
        retlw   'L'
        retlw   'L'
        retlw   'O'

        end
