#pragma once
// The buy tab's price chart: for one resource, what the player pays here (row 0) against
// what each trader that buys the resource would pay after one journey, as bars of up to
// 250 pixels scaled to the highest price. Rows grow in one every 0.05 s from the top and
// shrink away the same way; the backdrop waits 0.45 s before it shrinks.

#include <cstdint>

class Archive;
class PCMaterial;
class Sprite2D;
class ResourceDef;
class Trader;
class lstring;

struct PriceGraphLabel {
    int32_t state = 0; // 0 idle, 1 growing, 2 shrinking
    float scale = 0.0f;
    float baseScale = 0.0f;
    const lstring* text = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

struct PriceGraphBar {
    int32_t state = 0; // 0 idle, 1 growing, 2 shrinking
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    int32_t length = 0; // pixels at full size
    bool showValue = false;
    float reveal = 0.0f;
    uint32_t colour = 0;
};

// One of the chart's pictures, centred on its place, scaling in and out.
struct PriceGraphImage {
    Sprite2D* image = nullptr;
    PCMaterial* material = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t depth = 0;
    float scale = 0.0f;
    float target = 0.0f;
};

class PriceGraph {
public:
    static constexpr int32_t kRows = 11;
    static constexpr int32_t kFullLength = 250;
    static constexpr float kRevealStep = 0.05f;
    static constexpr float kBackdropDelay = 0.45f;
    static constexpr float kSpeed = 4.0f;
    static constexpr uint32_t kBelow = 0x96DA5F2Bu;
    static constexpr uint32_t kEqual = 0x96C8C800u;
    static constexpr uint32_t kAbove = 0x961DD011u;
    static constexpr uint32_t kHere = 0x967E71E3u;

    // Rows for the resource at the trader (the traders that buy it, this trader first),
    // and the three images from the store archive.
    void Build(const ResourceDef* resource, const Trader* trader, Archive* storeArchive);
    // The rows from the listed traders (table order) and their predicted sell prices:
    // no rows without any; this trader appended when missing and swapped into row 0,
    // whose bar shows the price here.
    void Layout(const Trader* const* traders, const int32_t* predicted, int32_t count, const Trader* here,
                int32_t priceHere);
    void Show();
    void Hide();
    // One step of dt seconds.
    void Update(float dt);
    void Draw(float opacity) const;
    // Every label and its base scale at 0, the backdrop shrinking with its reveal at 0.
    bool IsGone() const;
    // Rows reset to hidden; with `grow` all set growing at once.
    void ResetRows(bool grow);

    int32_t GetRowCount() const { return rowCount; }
    const PriceGraphBar& GetBar(int32_t i) const { return bars[i]; }
    const PriceGraphLabel& GetLabel(int32_t i) const { return labels[i]; }
    float GetBackdropReveal() const { return backdropReveal; }
    int32_t GetBackdropState() const { return backdropState; }

private:
    void RevealRow(int32_t i);
    void HideRow(int32_t i);

    PriceGraphLabel labels[kRows];
    PriceGraphBar bars[kRows];
    int32_t backdropState = 1;
    float backdropReveal = 0.0f;
    float backdropDelay = 0.0f;
    PriceGraphImage icon;
    PriceGraphImage resourceBg;
    PriceGraphImage logo;
    float revealTimer = 0.0f;
    int32_t rowCount = 0;
    int32_t nextReveal = -1;
    int32_t nextHide = -1;
};
