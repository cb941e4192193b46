// The help icon's polled load and unload of its archive, and its drawing.

#include "states/widgets/HelpIcon.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "scene/PCMaterial.h"

#include <cmath>

HelpIcon::~HelpIcon() {
    if (archive != nullptr) ReleaseArchive(&archive);
}

// Leaves the archive pointer alone, so a caller holding an archive releases it first. The flag
// makes Load answer true at once until Unload clears it.
void HelpIcon::Fail(const char* why) {
    DebugPrint("WARNING: HelpIcon: the archive %s %s; no icon\n", archiveName, why);
    failed = true;
}

// Needs a non-null archive. The count is read first because the release gives up our pointer.
void HelpIcon::Release() {
    othersHold = archive->GetRefCount() > 1;
    ReleaseArchive(&archive);
}

bool HelpIcon::Load() {
    if (failed) return true;
    if (archive == nullptr) {
        if (g_GraphicsBank == nullptr) {
            Fail("has no graphics bank to load into");
            return true;
        }
        // A missing file would never stream: give up now rather than retry forever.
        if (T_ARCBANK::SlotsForArchive(archiveName, g_GraphicsBank, false) < 1) {
            Fail("is not there");
            return true;
        }
        othersHold = false;
        // Null while the bank has no room: the next call tries again.
        archive = g_GraphicsBank->StreamArchive(archiveName, -1, -1, 0);
        return false;
    }
    if (archive->GetState() == ARCHIVE_FAILED) {
        Release();
        Fail("failed to load");
        return true;
    }
    if (!archive->IsLoaded()) return false;
    // The lookup runs once per load, even if a picture is missing; Draw then draws nothing.
    if (!fetched) {
        auto* pc = dynamic_cast<ArchivePC*>(archive);
        icon = pc ? static_cast<PCMaterial*>(pc->GetMaterial("HELPICON")) : nullptr;
        base = pc ? static_cast<PCMaterial*>(pc->GetMaterial("HELPBASE")) : nullptr;
        fetched = true;
    }
    return true;
}

bool HelpIcon::Unload() {
    // The pictures belong to the archive, so the pointers are dropped before it is released.
    icon = nullptr;
    base = nullptr;
    fetched = false;
    if (archive != nullptr) {
        Release();
        return false;
    }
    if (!othersHold && IsArchiveListed(archiveName)) return false;
    // Allows a later Load to try again after a failure.
    failed = false;
    return true;
}

void HelpIcon::SetShown(bool shown, float time) {
    // The step is per call, not per second, so the speed follows the frame rate. From 0, three
    // shown calls give 0.2, 0.36 and 0.488.
    shownFactor += ((shown ? 1.0f : 0.0f) - shownFactor) * 0.2f;
    // Swings between 0.8 and 1.2, once in about 1.57 seconds.
    bob = (std::sin(time * 4.0f) + 1.0f) * 0.2f + 0.8f;
}

void HelpIcon::Draw(const Rect& rect, uint32_t d) {
    if (icon == nullptr || base == nullptr) return;
    const int32_t ax = rect.x + rect.w, ay = rect.y - 25;
    const int32_t bw = int32_t(float(base->GetWidth()) * shownFactor);
    const int32_t bh = int32_t(float(base->GetHeight()) * shownFactor);
    // Only the icon takes the bob; the base follows the shown factor alone. Subtracting half the
    // scaled size keeps both centred on the same point.
    const int32_t iw = int32_t(float(icon->GetWidth()) * bob * shownFactor);
    const int32_t ih = int32_t(float(icon->GetHeight()) * bob * shownFactor);
    base->Draw2D(ax - bw / 2, ay - bh / 2, d - 2, bw, bh, 0xFFFFFFFFu, false);
    icon->Draw2D(ax - iw / 2, ay - ih / 2, d, iw, ih, 0xFFFFFFFFu, false);
}
