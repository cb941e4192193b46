#pragma once
// What both voice pools share: the block of voices with the array of pointers that
// orders them, and the cocktail sort over that array.

#include "core/DebugPrint.h"

template <class Voice>
struct VoicePool {
    int count = 0;
    Voice* voices = nullptr;
    Voice** sorted = nullptr;

    // The voices in their construction state, the array in voice order.
    bool Create(int voiceCount) {
        Free();
        if (voiceCount <= 0) {
            return false;
        }
        voices = new Voice[static_cast<size_t>(voiceCount)];
        sorted = new Voice*[static_cast<size_t>(voiceCount)];
        if (voices == nullptr || sorted == nullptr) {
            DebugPrint("ERROR: no memory for %d sound voices\n", voiceCount);
            Free();
            return false;
        }
        count = voiceCount;
        for (int i = 0; i < count; ++i) {
            sorted[i] = &voices[i];
        }
        return true;
    }
    void Free() {
        delete[] voices;
        delete[] sorted;
        voices = nullptr;
        sorted = nullptr;
        count = 0;
    }
    Voice* Sorted(int position) const { return (position >= 0 && position < count) ? sorted[position] : nullptr; }
};

// The cocktail sort both pools use on their arrays of voice pointers.
//
// Mode bit 1 runs the forward part (compares entries i and i+1), bit 2 the backward
// part (entries count-i-2 and count-i-1); both run interleaved in one loop over i
// from the low bound to the high bound. After a pass the high bound drops by one
// for the forward part and the low bound rises by one for the backward part. Without
// bit 4 the sort makes one pass; with it, passes repeat over the narrowed bounds
// until one swaps nothing or the bounds meet. `shouldSwap(a, b)` is asked for a pair
// with a in front of b.
template <class Voice, class ShouldSwap>
void CocktailSortVoices(Voice** voices, int count, int mode, ShouldSwap shouldSwap) {
    if (voices == nullptr || count < 2 || (mode & 3) == 0) {
        return;
    }
    int low = 0;
    int high = count - 1;
    for (;;) {
        bool swapped = false;
        for (int i = low; i < high; ++i) {
            if (mode & 1) {
                if (shouldSwap(*voices[i], *voices[i + 1])) {
                    Voice* t = voices[i];
                    voices[i] = voices[i + 1];
                    voices[i + 1] = t;
                    swapped = true;
                }
            }
            if (mode & 2) {
                const int j = count - i - 2;
                if (shouldSwap(*voices[j], *voices[j + 1])) {
                    Voice* t = voices[j];
                    voices[j] = voices[j + 1];
                    voices[j + 1] = t;
                    swapped = true;
                }
            }
        }
        if (mode & 1) {
            --high;
        }
        if (mode & 2) {
            ++low;
        }
        if (!(mode & 4) || !swapped || low >= high) {
            return;
        }
    }
}
