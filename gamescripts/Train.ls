; The demo railway's train: it cruises at 30, stops at two stations along the rails
; (60 and 150 units from the western end), braking 10 short of each, and waits 2 seconds
; at each station and at both ends of the rails.
{
    SPEED 30
    ENDTIME 2
    STOPDIST 10
    NUMSTOPS 2 at 60 150
}
