// The mover's queries: an overlapping vehicle near a point, the box of a model tree, the
// action point it stands on, its blended condition, and the request to swap its type's
// animation scripts.

#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "world/managers/ManagerBanks.h"
#include "world/damage/Damage2.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <algorithm>

namespace {

// The instance's own box turned and moved by its world matrix, widening [min, max].
void WidenByWorldBox(T_INSTANCE* instance, Vec3* min, Vec3* max) {
    // The range is only widened and never reset, so the caller must have filled min and max before
    // the first call.
    Vec3 lo, hi;
    // An instance that reports no box leaves the range exactly as it was.
    if (!instance->GetBounds(&lo, &hi)) return;
    float m[16];
    instance->GetWorldMatrix(m);
    for (int corner = 0; corner < 2; ++corner) {
        const Vec3& c = corner ? hi : lo;
        const Vec3 w{c.x * m[0] + c.y * m[4] + c.z * m[8] + m[12], c.x * m[1] + c.y * m[5] + c.z * m[9] + m[13],
                     c.x * m[2] + c.y * m[6] + c.z * m[10] + m[14]};
        *min = Vec3{std::min(min->x, w.x), std::min(min->y, w.y), std::min(min->z, w.z)};
        *max = Vec3{std::max(max->x, w.x), std::max(max->y, w.y), std::max(max->z, w.z)};
    }
}

// The enabled children of a node: a leaf gives its world box; a node with children gives
// its children and, below the top level, its own world box.
void WidenByChildren(T_INSTANCE* node, Vec3* min, Vec3* max) {
    const int32_t count = node->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        T_INSTANCE* child = node->GetChild(i);
        // A disabled child is skipped together with its whole subtree, because the recursion below
        // is not reached for it.
        if (child == nullptr || !child->IsEnabled()) continue;
        WidenByWorldBox(child, min, max);
        if (child->GetChildCount() > 0) WidenByChildren(child, min, max);
    }
}

} // namespace

// Looks through the point's own cell and its eight neighbours in each loaded block and returns the
// first match, which need not be the nearest one. The distance is measured from the point, while
// this mover supplies only its radius.
Mover* Mover::FindOverlappingVehicle(const Vec3& point, float margin) const {
    int32_t cx = 0, cz = 0;
    Land::GetCellIndex(point, &cx, &cz);
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        LandBlock* block = Land::GetLoadedBlock(entry);
        if (block == nullptr) continue;
        for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                LandCell* cell = block->GetCell(cx + dx, cz + dz);
                if (cell == nullptr) continue;
                for (MoverCellLink* link = cell->FirstMover(); link; link = cell->NextMover(link)) {
                    Mover* m = link->mover;
                    if (m == nullptr || m == this || !m->IsVehicle()) continue;
                    // With radii 2 and 3 and a margin of 1 the reach is 6: a vehicle 5 away
                    // matches since 25 < 36, one exactly 6 away does not. Comparing squares avoids
                    // a square root.
                    const float reach = m->m_BoundingRadius + m_BoundingRadius + margin;
                    if ((m->GetPosition() - point).LengthSquared() < reach * reach) return m;
                }
            }
        }
    }
    return nullptr;
}

// A null instance leaves min and max untouched. The instance's own box has to be fetched first, as
// the children can only widen a range that is already set.
void Mover::ComputeInstanceBounds(T_INSTANCE* instance, Vec3* min, Vec3* max) {
    if (instance == nullptr) return;
    instance->GetBounds(min, max);
    if (instance->GetChildCount() > 0) WidenByChildren(instance, min, max);
}

// Follows the stored placement from block to cell to action point, checking each index on the way.
// A negative index, an absent block or an index past the end of its list gives null, so callers
// must test the result.
UserData* Mover::GetActionPoint() const {
    if (m_PlacementIndex < 0) return nullptr;
    const LandBlock* block = Land::GetBlockRecord(m_PlacementBlock);
    if (block == nullptr || m_PlacementGroup < 0 || m_PlacementGroup >= static_cast<int32_t>(block->m_Cells.size())) {
        return nullptr;
    }
    const LandCell* cell = block->m_Cells[static_cast<size_t>(m_PlacementGroup)];
    if (m_PlacementIndex >= static_cast<int32_t>(cell->m_ActionPoints.size())) return nullptr;
    return cell->m_ActionPoints[static_cast<size_t>(m_PlacementIndex)];
}

// Weight 0 gives the part's health alone and weight 1 the mover's own. A part at 0.4, m_Health at
// 0.8 and a weight of 0.25 give 0.3 + 0.2 = 0.5. Without a damage model both arguments are
// ignored.
float Mover::GetCondition(int32_t part, float weight) const {
    if (m_DamageModel == nullptr) return m_Health;
    return m_DamageModel->GetHealth(part) * (1.0f - weight) + m_Health * weight;
}

bool Mover::SetAnimation(const char* script, const char* animation, const char* secondAnimation,
                         const char* secondScript, bool thisMoverOnly) {
    DebugPrint(" Request Set Animation on mover %s addr %p ", m_Name, static_cast<void*>(this));
    if (ManagerBanks::ReplaceTypeScripts(this, static_cast<uint16_t>(m_TypeNumber), script, animation, secondAnimation, secondScript,
                                         thisMoverOnly)) {
        // Only an accepted request disables and locks the mover; a refused one returns false
        // without either call.
        Disable();
        SetLocked(true);
        return true;
    }
    DebugPrint(" ***********************   Can't change animations on this mover %s ", m_Name);
    return false;
}
