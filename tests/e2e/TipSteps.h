#pragma once
// Tips as a player meets them in the runs: a tip's window opens over the screen the
// first time something is met, and the player reads it and closes it with select.
// `CloseTips` adds a step that, for a number of frames, closes every tip that opens (a
// run whose tips were all seen before simply waits those frames out); `ClosingTips`
// wraps a wait's condition so that the tips that open while it waits are closed too.

#include "GameLoop.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "VirtualPad.h"

#include "frontend/TipStates.h"

#include <SDL.h>

#include <cstdint>
#include <utility>

namespace tipsteps {

// One frame of closing tips: select goes down on a frame with a tip up and ready for
// it, and comes up on the next; a tip that has not gone 10 frames after a press is
// pressed again. True while a tip is there (opening, up or closing) or a press is under
// way.
struct TipCloser {
    int closed = 0;
    bool down = false;
    int wait = 0;
    bool Frame() {
        if (down) {
            PushKey(SDL_SCANCODE_RETURN, false);
            down = false;
            return true;
        }
        TipDialogState* tip = Find<TipDialogState>();
        if (tip == nullptr) {
            wait = 0;
            return false;
        }
        if (wait > 0) {
            --wait;
            return true;
        }
        if (tip->GetPhase() == States::BaseState::PhaseRunning && tip->GetChoiceItemId(0) != 0) {
            PushKey(SDL_SCANCODE_RETURN, true);
            down = true;
            wait = 10;
            ++closed;
        }
        return true;
    }
};

// For `frames` frames, closes every tip that opens; `closed` (when given) counts the
// presses.
inline ScriptedRun& CloseTips(ScriptedRun& run, uint32_t frames, const char* name = "tips", int* closed = nullptr) {
    return run.Wait(
        [closer = TipCloser(), frames, closed, n = uint32_t(0)]() mutable {
            const bool busy = closer.Frame();
            if (closed != nullptr) *closed = closer.closed;
            return ++n >= frames && !busy;
        },
        name, frames + 600);
}

// The condition of a wait that closes the tips opening meanwhile: it holds only with no
// tip up.
inline ScriptedRun::Condition ClosingTips(ScriptedRun::Condition done) {
    return [done = std::move(done), closer = TipCloser()]() mutable { return !closer.Frame() && done(); };
}

} // namespace tipsteps
