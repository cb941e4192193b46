#pragma once
// A view straight down for the tests that draw the world and read the frame back: screen
// x is world x and screen up is world z, at `scale` clip units per world unit, moved by
// (`offsetX`, `offsetY`) in clip units; heights become depth, the highest nearest (the
// eye `eye` units above the ground). No perspective; the flat projection serves the
// tests' other views too.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

// The projection without perspective: `scale` clip units a view unit across and up, moved
// by (`offsetX`, `offsetY`) clip units; view depths 0 to 100 fill the depth range.
inline void SetFlatProjection(float scale, float offsetX, float offsetY) {
    D3DMATRIX flat{};
    flat.m[0][0] = flat.m[1][1] = scale;
    flat.m[2][2] = 0.01f;
    flat.m[3][0] = offsetX;
    flat.m[3][1] = offsetY;
    flat.m[3][3] = 1.0f;
    GameRendererImpl::getInstance()->setProjectionMatrix(flat);
}

inline void SetTopView(float scale, float offsetX, float offsetY, float eye) {
    D3DMATRIX view{};
    view.m[0][0] = 1.0f;  // x stays x
    view.m[1][2] = -1.0f; // height becomes depth, the top nearest
    view.m[2][1] = 1.0f;  // z becomes screen up
    view.m[3][2] = eye;
    view.m[3][3] = 1.0f;
    GameRendererImpl::getInstance()->setViewMatrix(view);
    SetFlatProjection(scale, offsetX, offsetY);
}
