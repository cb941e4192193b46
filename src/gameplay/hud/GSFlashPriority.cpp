/*
 * Picks one winner a step among the clips that ask: UpdatePriority keeps the best request in m_Top
 * and pauses or resumes each dialog against m_Shown, and EndFrame closes the round, so a clip must
 * ask again every step to keep playing.
 */
#include "gameplay/hud/GSFlashPriority.h"

#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "states/flash/FlashDialog.h"

#include <algorithm>

GSFlashPriority::GSFlashPriority() {
    for (int32_t i = 0; i < kCount; ++i) m_Priorities[i] = i;
}

void GSFlashPriority::UpdatePriority(int32_t index, FlashDialog* dialog) {
    if (dialog == nullptr) {
        DebugPrint("WARNING: PASSED NULL DIALOG INTO GSFlashPriority::UpdatePriority()\n");
        return;
    }
    if (!GSHud::IsShowing()) {
        dialog->SetPaused(true);
        return;
    }
    if (index < 0 || index >= kCount) {
        DebugPrint("WARNING: GSFlashPriority::UpdatePriority: no priority index %d\n", index);
        return;
    }
    const int32_t p = m_Priorities[index];
    m_Highest = std::max(m_Highest, p);
    if (p > m_Top) {
        // A new winner: it shows at once when something of no higher priority was
        // showing, else from the next step.
        m_Top = p;
        if (m_Shown != -1 && m_Shown <= p) {
            dialog->SetPaused(false);
            m_Shown = m_Top;
        } else {
            dialog->SetPaused(true);
        }
    } else if (p == m_Top) {
        dialog->SetPaused(false);
        m_Shown = m_Top;
    } else {
        if (p == 1 || p == 4) dialog->Stop();
        dialog->SetPaused(true);
    }
}

void GSFlashPriority::EndFrame() {
    // The waiting candidate stopped asking; dropping it lets a lower one win.
    if (m_Shown == -1 && m_Top > m_Highest) m_Top = -1;
    // With 9 showing and only 6 asking, 6 < 9 clears m_Shown but keeps m_Top at 6, so 6 plays next
    // step.
    if (m_Top < m_Shown) {
        m_Shown = -1;
        m_Highest = -1;
        return;
    }
    if (m_Top == m_Shown) m_Top = -1;
    m_Highest = -1;
}
