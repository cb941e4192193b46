/*
 * Ties a scene instance to an icon on the HUD's map. Update copies the instance's pose into the
 * beacon and on to the follower, and the icon refers to the beacon itself, so it moves with it.
 * AddMapIcon starts the following state; RemoveMapIconOnce and MarkHit end it, and the next Update
 * turns a removed icon's state into done.
 */
#include "gameplay/map/MapBeacon.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArchivePC.h"
#include "gameplay/hud/GSHud.h"
#include "scene/T_INSTANCE.h"

MapBeacon::~MapBeacon() {
    // The HUD's map holds a reference that clears itself; the icon record itself goes.
    if (m_State == FOLLOWING && GSHud::IsBuilt()) g_Hud.RemoveMapIcons(this);
}

void MapBeacon::Update() {
    if (m_Target) {
        m_Target->AdvanceAnim(0.0f);
        float world[16];
        m_Target->GetWorldMatrix(world);
        Matrix4 m;
        for (int i = 0; i < 16; ++i) m.m[i] = world[i];
        SetMatrix(m);
    }
    if (m_Follower) m_Follower->SetMatrix(GetMatrix());
    if (m_State == ICON_REMOVED || m_State == 3) m_State = DONE;
}

bool MapBeacon::Render() { return m_Target ? m_Target->IsEnabled() : true; }

void MapBeacon::AddMapIcon() {
    if (!GSHud::IsBuilt()) return;
    MapIcon icon;
    icon.object = this;
    Archive* archive = g_Hud.GetIconArchive();
    if (archive && archive->IsLoaded()) {
        icon.image = static_cast<Sprite2D*>(static_cast<ArchivePC*>(archive)->GetImage("IMG_MAPICON", false));
    }
    // Without a picture the icon keeps MapIcon's own default size and is still added.
    if (icon.image) {
        icon.width = icon.image->GetWidth();
        icon.height = icon.image->GetHeight();
    }
    g_Hud.GetMap().AddIcon(&icon);
    m_State = FOLLOWING;
}

// Leaves the state alone; RemoveMapIconOnce and MarkHit change it themselves.
void MapBeacon::RemoveMapIcon() {
    if (GSHud::IsBuilt()) g_Hud.RemoveMapIcons(this);
}

void MapBeacon::RemoveMapIconOnce() {
    if (m_State != FOLLOWING) return;
    RemoveMapIcon();
    m_State = ICON_REMOVED;
}

void MapBeacon::MarkHit() {
    if (m_State == FOLLOWING) RemoveMapIcon();
    if (m_State == NEW || m_State == FOLLOWING) m_State = ICON_REMOVED;
}

float MapBeacon::MeasureTo(const PositionedObject* object) {
    if (!object) {
        // Negative, which no squared length can be, so it cannot pass for a real distance.
        m_DistanceSq = kNotMeasured;
        return m_DistanceSq;
    }
    m_DistanceSq = (object->GetPosition() - GetPosition()).LengthSquared();
    return m_DistanceSq;
}
