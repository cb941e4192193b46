SMASHABLE_DATA { fence 5 { SOUND crack OTHER } shed 6 { } again 5 { SOUND boom } none 0 { } }
LANDBLOCK_SMASHABLE_DATA { rock 9 { SOUND } wide 70000 { } a 1 { } b 2 { } c 3 { } d 4 { } e 7 { } f 8 { } }
SMASHABLE_DATA { unclosed 11 SOUND x
