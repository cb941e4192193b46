// The buy tab's price chart.
#include "trading/towns/PriceGraph.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/LString.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"
#include "states/menu/ResourceIcons.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>

namespace {
// Compares the price at one trader with predicted sell prices elsewhere, as an animated bar chart.
// Build collects the traders and prices, and Layout turns them into rows with scaled bars. Show
// and Hide only set targets and start the row counters; Update then moves the values that Draw
// reads. Layout also sets rowCount, which bounds the row loops of the animation and the drawing,
// so it has to run before they have rows to work on. After Hide, Update must keep running until
// IsGone reports true.
constexpr int32_t kTop = 116;
constexpr int32_t kRowStep = 26;
constexpr int32_t kLabelX = 213;
constexpr int32_t kBarX = 233;

uint32_t Scale255(float f) { return StoreUi::AlphaOf(std::clamp(f, 0.0f, 1.0f)); }

// The min and max stop the scale exactly at the target, so it can't swing around it. At speed 4,
// going from 0 to 1 takes 0.25 s.
void StepImage(PriceGraphImage& image, float dt) {
    if (image.scale < image.target) {
        image.scale = std::min(image.target, image.scale + dt * PriceGraph::kSpeed);
    } else if (image.scale > image.target) {
        image.scale = std::max(image.target, image.scale - dt * PriceGraph::kSpeed);
    }
}

void DrawImage(const PriceGraphImage& image, float opacity) {
    if (image.scale <= 0.0f) return;
    const uint32_t colour = StoreUi::WithAlpha(0xFFFFFF, Scale255(opacity));
    if (image.image != nullptr) {
        const int32_t w = int32_t(float(image.image->GetWidth()) * image.scale);
        const int32_t h = int32_t(float(image.image->GetHeight()) * image.scale);
        image.image->DrawSized(image.x - w / 2, image.y - h / 2, image.depth, w, h, colour);
    } else if (image.material != nullptr) {
        // Half the side of the square: at scale 1 the quad is 64 by 64 pixels around the image's
        // place.
        const float half = 32.0f * image.scale;
        DrawMenuQuad(image.material, float(image.x) - half, float(image.y) - half, float(image.x) + half,
                     float(image.y) + half, 0.0f, 0.0f, 1.0f, 1.0f, image.depth, colour);
    }
}
} // namespace

void PriceGraph::Build(const ResourceDef* resource, const Trader* trader, Archive* storeArchive) {
    const int32_t priceHere = trader != nullptr ? trader->GetBuyPrice(resource) : 0;
    Trader* listed[kRows] = {};
    const int32_t count = g_GameWorld->ListTradersBuying(listed, kRows, resource);
    int32_t predicted[kRows] = {};
    for (int32_t i = 0; i < count; ++i) {
        predicted[i] = listed[i] != nullptr ? listed[i]->PredictSellPrice(resource) : 0;
    }
    Layout(listed, predicted, count, trader, priceHere);
    // The three images start with scale and target both 0, so they stay invisible until Show
    // raises the target.
    icon = PriceGraphImage{nullptr, ResourceIcons::GetIconFor(resource), 142, 60, 65423, 0.0f, 0.0f};
    resourceBg = PriceGraphImage{StoreUi::Image(storeArchive, "RESOURCEBG"), nullptr, 142, 60, 65421, 0.0f, 0.0f};
    logo = PriceGraphImage{StoreUi::Image(storeArchive, "GRAPHLOGO"), nullptr, 249, 51, 65419, 0.0f, 0.0f};
}

void PriceGraph::Layout(const Trader* const* traders, const int32_t* predicted, int32_t count, const Trader* here,
                        int32_t priceHere) {
    for (int32_t i = 0; i < kRows; ++i) {
        labels[i] = PriceGraphLabel{};
        bars[i] = PriceGraphBar{};
    }
    rowCount = 0;
    // Without listed traders the chart stays empty: not even the row for this trader is made.
    if (traders == nullptr || predicted == nullptr || count <= 0) {
        return;
    }
    // Callers may pass more traders than there are rows; the cut keeps the writes below inside the
    // fixed arrays.
    count = std::min(count, kRows);
    const Trader* rows[kRows] = {};
    int32_t prices[kRows] = {};
    int32_t hereIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        rows[i] = traders[i];
        prices[i] = predicted[i];
        if (traders[i] == here) hereIndex = i;
    }
    if (hereIndex < 0) {
        // Example: for listed traders A, B, C without this one, it is added at index 3 and count
        // becomes 4. The swap below then gives the order here, B, C, A.
        if (count < kRows) {
            rows[count] = here;
            prices[count] = 0;
            hereIndex = count++;
        } else {
            // A full list without this trader: its price replaces the last row.
            hereIndex = kRows - 1;
            rows[hereIndex] = here;
        }
    }
    std::swap(rows[0], rows[hereIndex]);
    std::swap(prices[0], prices[hereIndex]);
    rowCount = count;

    // Starting from priceHere keeps the bar of row 0 within kFullLength even when no other trader
    // pays as much.
    int32_t max = priceHere;
    for (int32_t i = 0; i < count; ++i) {
        max = std::max(max, prices[i]);
    }
    // A maximum of 0 (or below) draws zero-length bars.
    auto lengthOf = [max](int32_t value) {
        // Also prevents a division by zero when no price is above 0.
        if (max <= 0 || value <= 0) return 0;
        // The 64-bit product is needed because value * 250 would overflow 32 bits from about 8.6
        // million. The result is cut to whole pixels: 30 against a maximum of 40 gives 7500 / 40 =
        // 187.5, so 187.
        const int64_t product = int64_t(value) * kFullLength;
        return int32_t(double(product) / double(max));
    };
    for (int32_t i = 0; i < count; ++i) {
        PriceGraphLabel& label = labels[i];
        // Labels leave Layout at full size while their bars have reveal 0. ResetRows(false) brings
        // both to 0, which a row-by-row reveal needs to start from nothing.
        label.scale = 1.0f;
        // Only a pointer to the location's name is kept, so the location must outlive the drawing
        // of this row. A trader without a location gets a null text, and Draw leaves the label
        // out.
        label.text = rows[i] != nullptr && rows[i]->m_CurrLocation != nullptr ? &rows[i]->m_CurrLocation->GetNameText()
                                                                             : nullptr;
        label.x = kLabelX;
        label.y = kTop + kRowStep * i;
        PriceGraphBar& bar = bars[i];
        bar.x = kBarX;
        bar.y = kTop + kRowStep * i;
        bar.value = prices[i];
        bar.length = lengthOf(prices[i]);
        // Only rows that reach the maximum show their number, including ties. With 40 paid here
        // and predictions of 30 and 55, the maximum is 55: the 55 bar is 250 pixels long with its
        // number, and the 30 bar is 136 pixels without one.
        bar.showValue = prices[i] >= max;
        bar.colour = prices[i] < priceHere ? kBelow : (prices[i] == priceHere ? kEqual : kAbove);
    }
    // Must follow the loop, which filled row 0 from its prices entry. Here the row gets the price
    // paid at this trader, its own colour and a number regardless of the maximum.
    bars[0].value = priceHere;
    bars[0].length = lengthOf(priceHere);
    bars[0].showValue = true;
    bars[0].colour = kHere;
}

void PriceGraph::ResetRows(bool grow) {
    for (int32_t i = 0; i < rowCount; ++i) {
        bars[i].reveal = 0.0f;
        labels[i].scale = 0.0f;
        labels[i].baseScale = 0.0f;
        bars[i].state = 0;
        labels[i].state = 0;
        if (grow) RevealRow(i);
    }
    // Ends a row-by-row reveal that is under way, as all rows have just been set growing.
    if (grow) nextReveal = -1;
}

void PriceGraph::RevealRow(int32_t i) {
    bars[i].state = 1;
    labels[i].baseScale = 1.0f;
    // A label below full size grows past 1 and then settles back to baseScale; one already at 1 or
    // more goes straight to settling.
    labels[i].state = labels[i].scale >= 1.0f ? 2 : 1;
}

void PriceGraph::HideRow(int32_t i) {
    bars[i].state = 2;
    labels[i].baseScale = 0.0f;
    // A label at full size first swells to 1.2 and then shrinks to the base scale of 0. One that
    // is still smaller skips the swell and shrinks at once.
    labels[i].state = labels[i].scale < 1.0f ? 2 : 1;
}

void PriceGraph::Show() {
    revealTimer = 0.0f;
    nextReveal = 0;
    // Cancels a hide in progress, so the two counters don't work against each other. Hide does the
    // same to nextReveal.
    nextHide = -1;
    backdropState = 1;
    for (PriceGraphImage* image : {&icon, &resourceBg, &logo}) image->target = 1.0f;
}

void PriceGraph::Hide() {
    revealTimer = 0.0f;
    nextHide = 0;
    nextReveal = -1;
    backdropState = 2;
    backdropDelay = kBackdropDelay;
    for (PriceGraphImage* image : {&icon, &resourceBg, &logo}) image->target = 0.0f;
}

void PriceGraph::Update(float dt) {
    revealTimer += dt;
    // A long step catches up on several rows: from a timer of 0, a dt of 0.12 handles two rows and
    // leaves 0.02 for the next call.
    while (revealTimer > kRevealStep) {
        revealTimer -= kRevealStep;
        if (nextReveal >= 0) {
            if (nextReveal < rowCount) RevealRow(nextReveal);
            // Falls to -1 after the last row, which switches the counter off until the next Show.
            nextReveal = nextReveal + 1 < rowCount ? nextReveal + 1 : -1;
        }
        if (nextHide >= 0) {
            if (nextHide < rowCount) HideRow(nextHide);
            nextHide = nextHide + 1 < rowCount ? nextHide + 1 : -1;
        }
    }
    const float step = dt * kSpeed;
    for (int32_t i = 0; i < rowCount; ++i) {
        PriceGraphBar& bar = bars[i];
        if (bar.state == 1) {
            bar.reveal = std::min(1.0f, bar.reveal + step);
            if (bar.reveal >= 1.0f) bar.state = 0;
        } else if (bar.state == 2) {
            bar.reveal = std::max(0.0f, bar.reveal - step);
            if (bar.reveal <= 0.0f) bar.state = 0;
        }
        PriceGraphLabel& label = labels[i];
        if (label.state == 1) {
            label.scale += step;
            // The overshoot limit: from 0 a label needs 0.3 s to reach 1.2, then 0.05 s to settle
            // at a base scale of 1.
            if (label.scale >= 1.2f) {
                label.scale = 1.2f;
                label.state = 2;
            }
        } else if (label.state == 2) {
            label.scale -= step;
            if (label.scale <= label.baseScale) {
                label.scale = label.baseScale;
                label.state = 0;
            }
        }
    }
    if (backdropState == 1) {
        backdropReveal = std::min(1.0f, backdropReveal + step);
    } else if (backdropState == 2) {
        // The delay runs out first, and the backdrop shrinks only in later steps. backdropState
        // stays 2 at the end because IsGone tests for it.
        if (backdropDelay > 0.0f) {
            backdropDelay -= dt;
        } else {
            backdropReveal = std::max(0.0f, backdropReveal - step);
        }
    }
    for (PriceGraphImage* image : {&icon, &resourceBg, &logo}) StepImage(*image, dt);
}

bool PriceGraph::IsGone() const {
    for (int32_t i = 0; i < rowCount; ++i) {
        // baseScale is tested too, so a row just set to grow, with its scale still 0, counts as
        // present. Bars need no test: a full bar shrinks in 0.25 s, while its label takes about
        // 0.35 s with the swell.
        if (labels[i].scale != 0.0f || labels[i].baseScale != 0.0f) return false;
    }
    return backdropState == 2 && backdropReveal <= 0.0f;
}

void PriceGraph::Draw(float opacity) const {
    const uint32_t depth = 65425;
    // The backdrop behind everything: a box that grows from the screen's edges.
    const float r = backdropReveal;
    if (r > 0.0f) {
        // Near r = 0 the box is 640 by 480, and at r = 1 it is 480 by 311 with its corner at (80,
        // 82). The two strips and the frame are derived from the same x, y, w and h, so they keep
        // meeting as it moves: the top strip then ends at 52, where the frame starts.
        const int32_t w = int32_t((1.0f - r) * 160.0f + 480.0f);
        const int32_t h = int32_t((1.0f - r) * 169.0f + 311.0f);
        const int32_t x = 320 - w / 2;
        const int32_t y = 237 - h / 2;
        const uint32_t alpha = Scale255(r * 150.0f / 255.0f * opacity);
        StoreUi::FillRect(0, 0, 640, y - 30, depth - 12, StoreUi::WithAlpha(0x1D3F43, alpha));
        StoreUi::FillRect(0, y + h + 30, 640, 480 - (y + h + 30), depth - 12, StoreUi::WithAlpha(0x1D3F43, alpha));
        StoreUi::FillRect(x - 50, y - 30, w + 100, h + 60, depth - 11, StoreUi::WithAlpha(0x315659, alpha));
        StoreUi::FillRect(x, y, w, h, depth - 10, StoreUi::WithAlpha(0x618D8F, alpha));
    }
    TextPrinter* font = StoreUi::MenuFont("smallFont");
    for (int32_t i = 0; i < rowCount; ++i) {
        const PriceGraphBar& bar = bars[i];
        if (bar.reveal > 0.0f) {
            const int32_t length = int32_t(float(bar.length) * bar.reveal);
            // The top byte of the colour is its own alpha, 0x96 or 150 for the row colours; at
            // half reveal and full opacity the bar gets 75.
            const uint32_t barAlpha = uint32_t(float(bar.colour >> 24) * bar.reveal * opacity);
            // The black edge extends 3 pixels on each side, so a bar of length 0 still shows as a
            // 6-pixel mark.
            StoreUi::FillRect(bar.x - 3, bar.y - 8 - 3, length + 6, 17 + 6, depth,
                              StoreUi::WithAlpha(0x000000, barAlpha));
            StoreUi::FillRect(bar.x, bar.y - 8, length, 17, depth + 1, StoreUi::WithAlpha(bar.colour, barAlpha));
            if (bar.showValue) {
                StoreUi::DrawText(font, GSMenuGraphics::FormatCash(bar.value),
                                  Rect{bar.x + length + 15, bar.y - 10, 120, 20}, depth + 2,
                                  StoreUi::WithAlpha(0xFFFFFF, Scale255(bar.reveal * opacity)), 1.0f, 0);
            }
        }
        const PriceGraphLabel& label = labels[i];
        if (label.text != nullptr && label.scale > 0.0f) {
            // Only the size follows the swell to 1.2; the opacity is capped at 1.
            StoreUi::DrawText(font, *label.text, Rect{label.x - 100, label.y - 10, 200, 20}, depth + 2,
                              StoreUi::WithAlpha(0xFFFFFF, Scale255(std::min(label.scale, 1.0f) * opacity)),
                              label.scale, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
        }
    }
    DrawImage(logo, opacity);
    DrawImage(resourceBg, opacity);
    DrawImage(icon, opacity);
}
