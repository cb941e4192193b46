#pragma once
// Four taps of a blur pass: each a weight and an offset in texels of the source.

struct ConvolutionKernel {
    struct Tap {
        float weight;
        float du;
        float dv;
    } taps[4];
};

// One pass of either spreads each texel over five with 1/12, 1/4, 1/3, 1/4, 1/12 (the
// taps fall halfway between texel centres and linear filtering averages the pairs).
inline constexpr ConvolutionKernel kHorizontalBlurKernel{
    {{1.0f / 6.0f, -1.5f, 0.0f}, {1.0f / 3.0f, -0.5f, 0.0f}, {1.0f / 3.0f, 0.5f, 0.0f}, {1.0f / 6.0f, 1.5f, 0.0f}}};
inline constexpr ConvolutionKernel kVerticalBlurKernel{
    {{1.0f / 6.0f, 0.0f, -1.5f}, {1.0f / 3.0f, 0.0f, -0.5f}, {1.0f / 3.0f, 0.0f, 0.5f}, {1.0f / 6.0f, 0.0f, 1.5f}}};
