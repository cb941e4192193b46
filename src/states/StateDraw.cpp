// The two drawing passes over the state tree, once per rendered frame: the pre-draw
// pass and the draw pass. Neither changes the tree.

#include "core/DebugPrint.h"
#include "states/BaseState.h"
#include "states/StateServices.h"

namespace States {

// Walks the tree like Render, but a state that is not running or is reloading cuts off everything
// below it.
void BaseState::PreRender() {
    if (phase != PhaseRunning || (flags & Reloading)) {
        return;
    }
    // A state with drawWhenMinimised set never receives PreDraw.
    bool visible = !(flags & (Minimised | Minimising)) && !drawWhenMinimised && !(child && (flags & DrawInhibitor));
    // Sub-states are visited only together with a visible state, while the child below is visited
    // either way. A hidden parent therefore does not hide its child.
    if (visible && !drawAfterChild) {
        PreDraw();
        for (BaseState* sub : subStates) {
            if (sub) {
                sub->PreRender();
            }
        }
    }
    if (child) {
        child->PreRender();
    }
    if (visible && drawAfterChild) {
        PreDraw();
        for (BaseState* sub : subStates) {
            if (sub) {
                sub->PreRender();
            }
        }
    }
}

// With noBrackets the begin and end calls are both left out, so they stay paired. Reloading is
// tested first and wins over the phase.
void BaseState::DrawSelf(bool noBrackets, bool withStage) {
    if (!noBrackets) {
        BeginStateDraw();
    }
    if (flags & Reloading) {
        DrawReload();
    } else if (phase == PhaseStarting) {
        DrawLoad();
    } else if (phase == PhaseRunning) {
        Draw();
    } else if (phase == PhaseLeaving) {
        DrawUnload();
    }
    if (withStage && machineValid) {
        if (GSStage* stage = CurrentStageObject()) {
            stage->Draw();
        }
    }
    if (!noBrackets) {
        EndStateDraw();
    }
}

// Counts consecutive renders in which the inhibitor flag was changed; one render without a change
// starts again at 0. From the 32nd in a row the warning appears on each render, and the counter
// stops at 255 instead of wrapping.
void BaseState::CountDrawInhibitorChange() {
    if (flags & DrawInhibitorChanged) {
        if (drawInhibitorChanges < 255) {
            ++drawInhibitorChanges;
        }
    } else {
        drawInhibitorChanges = 0;
    }
    flags &= ~DrawInhibitorChanged;
    if (drawInhibitorChanges >= 32) {
        DebugPrint("STATE WARNING : Exccessive calls to draw inhibitor for %s\n", name);
    }
}

// While starting, a state draws only itself, and not before its setup is done. Later phases also
// draw sub-states and child.
void BaseState::Render(bool noBrackets) {
    if (phase == PhaseStarting) {
        if (!(flags & SetupDue) && !((flags & Minimised) && !drawWhenMinimised)) {
            DrawSelf(noBrackets, false);
        }
    } else if (phase == PhaseRunning || phase == PhaseLeaving) {
        bool hidden = ((flags & (Minimised | Minimising)) && !drawWhenMinimised) || (child && (flags & DrawInhibitor));
        bool drawsSelf = !hidden;
        // A hidden state still draws its sub-states unless SubStatesFollowInhibitors is set.
        bool visitSubs = drawsSelf || !(flags & SubStatesFollowInhibitors);
        auto drawSubs = [&]() {
            if (!visitSubs) {
                return;
            }
            for (BaseState* sub : subStates) {
                if (sub) {
                    sub->Render(noBrackets);
                }
            }
        };
        auto drawChild = [&]() {
            if (child) {
                child->Render(noBrackets);
            }
        };
        if (phase == PhaseRunning) {
            if (!drawAfterChild) {
                if (drawsSelf) {
                    // The one call that also draws the current stage; the other orders and phases
                    // pass false.
                    DrawSelf(noBrackets, true);
                }
                drawSubs();
                drawChild();
            } else {
                drawSubs();
                drawChild();
                if (drawsSelf) {
                    DrawSelf(noBrackets, false);
                }
            }
        } else {
            if (!drawAfterChild) {
                if (drawsSelf) {
                    DrawSelf(noBrackets, false);
                }
                drawSubs();
                drawChild();
            } else {
                // Leaving differs from running here: the state is drawn between child and
                // sub-states rather than last.
                drawChild();
                if (drawsSelf) {
                    DrawSelf(noBrackets, false);
                }
                drawSubs();
            }
        }
    }
    // Runs even when nothing was drawn, so the changed flag is cleared on every render.
    CountDrawInhibitorChange();
}

} // namespace States
