; The sky of sky region 0 (the western block's, a pale blue): the archive "skySSC.arc" with its model
; "skySSC" (MODEL0), its instance "e_skySSC", its clouds and its gradient dome material "grad".
SKY skySSC
{
    MODEL0 skySSC
    MODEL1
    CLOUD-INSTANCE CLOUDS_skySSC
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
