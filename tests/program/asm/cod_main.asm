; Source-level debugging fixture: an include file with a routine and a macro, cblock variables,
; equ constants, a set variable, an org gap, a routine nobody calls and a three-word data line.
        list    p=16f84

LIMIT   equ     .10             ; a constant
PORTB   equ     0x06            ; a register named by equ
        cblock  0x0C
        counter                 ; 0x0C
        pair:2                  ; 0x0D, 0x0E
        flags                   ; 0x0F
        endc
step    set     1               ; an assembler variable
step    set     step + 1

        org     0
        goto    start
        #include "cod_include.inc"

        org     0x10            ; the words up to 0x00F stay empty
start:  clrf    counter
loop:   bump    counter         ; the macro makes two words

        movf    counter, w
        xorlw   LIMIT
        btfss   0x03, 2
        goto    loop
        call    clear_pair      ; the routine in the include file
done:   goto    done

unused: movlw   step            ; never called
        movwf   flags
        return
table:  dw      0x0123, 0x0456, 0x0789
        end                     ; no code after this
