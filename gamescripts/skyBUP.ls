; The sky of sky region 1 (the eastern block's, a warm amber): the archive "skyBUP.arc" with its model
; "skyBUP" (MODEL0), its instance "e_skyBUP", its clouds and its gradient dome material "grad".
SKY skyBUP
{
    MODEL0 skyBUP
    MODEL1
    CLOUD-INSTANCE CLOUDS_skyBUP
    ROTATE0 0
    FOG0 112 168 220 255
    SUNANGLE -50 30
    AMBIENT-COLOUR 120 120 130
    LIGHT-COLOUR 230 225 210
    USER-COLOUR 0 0 0
    USER2-COLOUR 0 0 0
    SHADOW-DIR 50 30
    SHADOW-INTENSITY 0.5
    TIME 0
}
