#pragma once
// DirectSound's axes are left-handed (x right, y up, z into the screen); OpenAL's are
// right-handed (z out of the screen). Every position, velocity and direction crosses
// between them through this one change of sign.

struct DsAlVector {
    float x;
    float y;
    float z;
};

inline DsAlVector DsToAl(float x, float y, float z) { return DsAlVector{x, y, -z}; }
inline DsAlVector AlToDs(float x, float y, float z) { return DsAlVector{x, y, -z}; }
