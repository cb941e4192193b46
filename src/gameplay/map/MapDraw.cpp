// The map panel's drawing: the picture turned and scaled around the centre, then the
// centre's icon and every active icon, placed, pinned to the rim or left out, turned
// with their headings and drawn through the mask, their material or their picture.

#include "gameplay/map/Map.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "scene/PCMaterial.h"

#include <cmath>

namespace {

// Each channel of a times b / 255.
uint32_t Modulate(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
        // Adding 127 rounds to the nearest step: 128 times 127 is 63.75 after the division and
        // gives 64. A channel of 255 leaves the other unchanged.
        out |= ((ca * cb + 127u) / 255u) << shift;
    }
    return out;
}

void ToEx(const MapVertex quad[4], PCMaterial::ScreenVertexEx out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = PCMaterial::ScreenVertexEx{quad[i].x,      quad[i].y, quad[i].depth, quad[i].colour,
                                            quad[i].u,      quad[i].v, quad[i].maskU, quad[i].maskV};
    }
}

void DrawPlain(const MapVertex quad[4]) {
    GrScreenVertexWide plain[4];
    for (int i = 0; i < 4; ++i) {
        plain[i] = GrScreenVertexWide{quad[i].x, quad[i].y, quad[i].depth, quad[i].colour, {0, 0, 0, 0}};
    }
    GrDrawColouredQuadsWide(plain, 4);
}

void DrawWithSprite(Sprite2D* image, const MapVertex quad[4]) {
    SpriteVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // Sprite vertices take whole pixels, so positions are rounded here; the plain and masked
        // paths keep the fractions.
        v[i] = SpriteVertex{int32_t(std::lround(quad[i].x)), int32_t(std::lround(quad[i].y)), quad[i].depth,
                            quad[i].colour, quad[i].u, quad[i].v, {0, 0}};
    }
    image->DrawQuads(v, 4);
}

} // namespace

// Position comes from the matrix's fourth row and heading from its third. The heading's height
// part is dropped because the map is flat.
void Map::CentreFrame(Vec3* centre, float* fx, float* fz) {
    const Matrix4& m = m_Centre.CurrentMatrix();
    *centre = Vec3{m.m[12], m.m[13], m.m[14]};
    *fx = m.m[8];
    *fz = m.m[10];
}

// The quad itself stays fixed on the panel; only its picture coordinates move and turn. The
// divisions by dx and dz rely on the set-up having refused corners that span no area.
void Map::BuildPictureQuad(MapVertex quad[4], const Vec3& c, float fx, float fz, uint32_t colour) const {
    const float x = GetX(), y = GetY(), w = GetWidth(), h = GetHeight();
    const float corners[4][2] = {{x - w / 2, y - h / 2}, {x + w / 2, y - h / 2}, {x + w / 2, y + h / 2},
                                 {x - w / 2, y + h / 2}};
    const float mask[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Half the panel in world units: 200 pixels wide at zoom 2 gives a = 200, so the panel shows
    // 400 units across.
    const float a = w / 2 * m_Zoom, b = h / 2 * m_Zoom;
    const float dx = m_Max.x - m_Min.x, dz = m_Max.z - m_Min.z;
    float uv[4][2];
    if (!m_HeadingUp) {
        const float world[4][2] = {{c.x - a, c.z - b}, {c.x + a, c.z - b}, {c.x + a, c.z + b}, {c.x - a, c.z + b}};
        for (int i = 0; i < 4; ++i) {
            uv[i][0] = (world[i][0] - m_Min.x) / dx;
            uv[i][1] = (world[i][1] - m_Min.z) / dz;
        }
    } else {
        // Each corner is the centre plus or minus b along the heading and a across it, so the top
        // edge lies ahead. With heading (0, -1) this gives the same corners as the unturned case,
        // since z grows down the picture.
        const float uc = (c.x - m_Min.x) / dx, vc = (c.z - m_Min.z) / dz;
        uv[0][0] = uc + (b * fx + a * fz) / dx;
        uv[0][1] = vc + (b * fz - a * fx) / dz;
        uv[1][0] = uc + (b * fx - a * fz) / dx;
        uv[1][1] = vc + (b * fz + a * fx) / dz;
        uv[2][0] = uc - (b * fx + a * fz) / dx;
        uv[2][1] = vc - (b * fz - a * fx) / dz;
        uv[3][0] = uc - (b * fx - a * fz) / dx;
        uv[3][1] = vc - (b * fz + a * fx) / dz;
    }
    for (int i = 0; i < 4; ++i) {
        quad[i] = MapVertex{corners[i][0], corners[i][1], GetDepth(), colour, uv[i][0], uv[i][1], mask[i][0], mask[i][1]};
    }
}

void Map::Draw() {
    if (!m_SetUp || !m_Image) return;
    Vec3 c;
    float fx, fz;
    CentreFrame(&c, &fx, &fz);
    if (m_DrawPicture) {
        const uint32_t colour = (uint32_t(m_Alpha) << 24) | (uint32_t(m_Tint[0]) << 16) | (uint32_t(m_Tint[1]) << 8) |
                                uint32_t(m_Tint[2]);
        MapVertex quad[4];
        BuildPictureQuad(quad, c, fx, fz, colour);
        DrawQuad(quad);
    }
    DrawIcons();
}

void Map::DrawQuad(const MapVertex quad[4]) {
    if (m_Mask) {
        // Bound again on every draw, because EmitIconQuad points the same mask at icon pictures.
        m_Mask->SetImage(m_Image);
        MapVertex tinted[4];
        for (int i = 0; i < 4; ++i) {
            tinted[i] = quad[i];
            // The mask colour's alpha is forced to 255, so it tints the picture without changing
            // its opacity.
            tinted[i].colour = Modulate(quad[i].colour, m_MaskColour | 0xFF000000u);
        }
        PCMaterial::ScreenVertexEx v[4];
        ToEx(tinted, v);
        m_Mask->DrawVertices2DEx(v, 4);
    } else if (m_Image) {
        DrawWithSprite(m_Image, quad);
    }
}

// Depth offsets follow list order. With three icons the centre gets 4 and the list 3, 2, 1; if the
// second is on top it takes 5 and the third still gets 1, because the countdown runs for on-top
// icons too.
void Map::DrawIcons() {
    const int32_t n = m_Count;
    if (m_CentreSet) DrawIcon(&m_Centre, n + 1);
    int32_t normal = n, top = n + 2;
    for (MapIconEntry* e = m_Active; e; e = e->next, --normal) {
        DrawIcon(e, e->onTop ? top++ : normal);
    }
}

void Map::DrawIcon(MapIconEntry* e, int32_t depthOffset) {
    if (!e || e->visibility == 0 || e->visibility == 2) return;
    const float scale = e->scaled ? m_Pulse.value : 1.0f;
    const float hw = float(e->width) / 2 * scale, hh = float(e->height) / 2 * scale;
    // The record's own alpha byte is replaced by GetIconAlpha's result, whose 0 to 255 range keeps
    // the shift inside the top byte.
    const uint32_t colour = (e->colour & 0x00FFFFFFu) | (uint32_t(GetIconAlpha(e)) << 24);

    Vec3 c;
    float fx, fz;
    CentreFrame(&c, &fx, &fz);
    const Matrix4& m = e->CurrentMatrix();
    float dx = (m.m[12] - c.x) / m_Zoom, dy = (m.m[14] - c.z) / m_Zoom;
    if (m_HeadingUp) {
        // Turns the offset so that the heading points up the screen. With heading (1, 0) and zoom
        // 2, an object 20 units along x has dx = 10 and lands at (0, -10), ten pixels above the
        // centre. Both results are worked out before either input is overwritten.
        const float rx = -fz * dx + fx * dy, ry = -fx * dx - fz * dy;
        dx = rx;
        dy = ry;
    }
    bool atRim = false;
    if (e->pinned && GetDisplayMode() != 1) {
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > m_RimRadius) {
            // Shortens the offset but keeps its direction: with a rim radius of 50, (60, 80) has
            // length 100 and becomes (30, 40).
            dx *= m_RimRadius / length;
            dy *= m_RimRadius / length;
            atRim = true;
        }
    }
    const float x = GetX(), y = GetY(), w = GetWidth(), h = GetHeight();
    const float px = x + dx, py = y + dy;
    if (!e->pinned) {
        // Half the diagonal of a square of the icon's width, so the test holds however the icon is
        // turned: width 32 reaches about 22.6 pixels. The pulse scale is not counted.
        const float reach = float(e->width) * 0.7071f;
        if (px - reach < x - w / 2 || px + reach > x + w / 2 || py - reach < y - h / 2 || py + reach > y + h / 2) return;
    } else {
        depthOffset += 10;
    }
    // A callback replaces the quad but still gets the pinned position, and is not called for an
    // icon left out above. The screen array lives only for this call, so the callback must not
    // keep its pointer. The centre gets no heading when the map turns, as it then points up
    // anyway.
    if (e->drawCallback) {
        const float screen[2] = {px, py};
        const bool heading = e == &m_Centre ? e->rotates && !m_HeadingUp : e->rotates != 0;
        e->drawCallback(screen, heading ? &m.m[8] : nullptr, e->userData);
        return;
    }
    float cosA = 1.0f, sinA = 0.0f;
    if (e->rotates) {
        const Vec3 hd = e->Heading();
        if (!m_HeadingUp) {
            // Heading (0, -1) leaves the image upright; heading (1, 0) gives cosine 0 and sine 1,
            // which turns its top to the right.
            cosA = -hd.z;
            sinA = hd.x;
        } else {
            // Cosine and sine of the angle from the centre's heading to the icon's, so an icon
            // facing the same way as the centre stays upright. This relies on headings of length
            // 1.
            cosA = fx * hd.x + fz * hd.z;
            sinA = fx * hd.z - fz * hd.x;
        }
    }
    // The offset is added before the turn, so it swings round with the icon; the pulse scales the
    // half sizes but not the offset.
    const float corners[4][2] = {{e->offsetX - hw, e->offsetY - hh},
                                 {e->offsetX + hw, e->offsetY - hh},
                                 {e->offsetX + hw, e->offsetY + hh},
                                 {e->offsetX - hw, e->offsetY + hh}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t depth = uint32_t(int64_t(GetDepth()) + depthOffset);
    MapVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const float X = corners[i][0], Y = corners[i][1];
        const float sx = px + X * cosA - Y * sinA, sy = py + X * sinA + Y * cosA;
        // Mask coordinates come from the turned screen position, 0 at the panel's left or top edge
        // and 1 at the opposite one, so the mask stays still while icons move beneath it.
        quad[i] = MapVertex{sx, sy, depth, colour, uv[i][0], uv[i][1], (sx - (x - w / 2)) / w, (sy - (y - h / 2)) / h};
    }
    EmitIconQuad(*e, quad, m_Mask != nullptr && !e->pinned, atRim);
}

// When masked, the mask material does the drawing and the icon's material only lends its first
// layer's image, with the icon's own image as the fallback. Otherwise the material comes first,
// even at the rim, then the rim or normal image.
void Map::EmitIconQuad(const MapIconEntry& e, const MapVertex quad[4], bool masked, bool atRim) {
    Sprite2D* picture = atRim && e.rimImage ? e.rimImage : e.image;
    if (masked) {
        Sprite2D* bound = nullptr;
        if (e.material && e.material->FirstLayer()) bound = e.material->FirstLayer()->GetImage();
        if (!bound) bound = e.image;
        if (!bound) {
            // With no image to bind, the quad is drawn plain and the mask does not cut it.
            DrawPlain(quad);
            return;
        }
        m_Mask->SetImage(bound);
        PCMaterial::ScreenVertexEx v[4];
        ToEx(quad, v);
        m_Mask->DrawVertices2DEx(v, 4);
        return;
    }
    if (e.material) {
        PCMaterial::ScreenVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = PCMaterial::ScreenVertex{quad[i].x, quad[i].y, quad[i].depth, quad[i].colour, quad[i].u, quad[i].v};
        }
        e.material->DrawVertices2D(v, 4);
    } else if (picture) {
        DrawWithSprite(picture, quad);
    } else {
        DrawPlain(quad);
    }
}
