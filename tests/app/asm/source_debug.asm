; Nested calls, a variable that counts and one the inner routine writes: the window's source,
; watch and stepping tests run this.
        list    p=16f84
        #include <p16f84.inc>

        cblock  0x0C
        tally                           ; counts the rounds of main
        scratch                         ; written by outer
        endc

        org     0
start:  clrf    tally
main:   call    outer                   ; 001
        incf    tally, f                ; 002
        goto    main                    ; 003

outer:  call    inner                   ; 004
        movlw   0x41                    ; 005
        movwf   scratch                 ; 006
        return                          ; 007

inner:  nop                             ; 008
        return                          ; 009

        end
