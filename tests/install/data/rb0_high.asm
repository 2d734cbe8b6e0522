; Drives RB0 high and keeps it there: the program the minimal LED device is shown with.
    processor p16f84
    include <p16f84.inc>
    org 0
    bsf STATUS, RP0
    bcf TRISB, 0        ; RB0 is an output
    bcf STATUS, RP0
    bsf PORTB, 0
loop:
    goto loop
    end
