// The picture widgets' drawing: one screen quad of their material, straight, centred
// and rotated, or mirrored.

#include "scene/PCMaterial.h"
#include "states/widgets/MenuImage.h"

// A null material leaves the current one in place, yet sizeToImage still applies:
// SetImage(nullptr, true) fits the element to the picture it already has.
void MenuImage::SetImage(PCMaterial* material, bool sizeToImage) {
    if (material != nullptr) {
        m_Material = material;
    }
    if (sizeToImage && m_Material != nullptr) {
        SetHeight(m_Material->GetHeight(), true);
        SetWidth(m_Material->GetWidth(), true);
    }
}

void MenuImage::Draw() {
    if (m_Material == nullptr) {
        return;
    }
    const Rect client = GetClientRect();
    m_Material->Draw2D(client.x, client.y, GetDepth(), int32_t(GetWidth()), int32_t(GetHeight()), GetColourARGB(), false);
}

void MenuAnimImage::Draw() { DrawRotated(m_Angle); }

void MenuAnimImage::DrawAtAngle(int32_t degrees) { DrawRotated(float(degrees)); }

// Shared by Draw, which passes the stored angle, and DrawAtAngle, which passes its own and leaves
// the stored one alone. The material gets the centre of the client area, so scaling grows the
// picture evenly around it: 64 pixels wide at scale 1.25 gives 80, and at scale 0 gives 0.
void MenuAnimImage::DrawRotated(float angle) {
    if (m_Material == nullptr) {
        return;
    }
    const Rect client = GetClientRect();
    const int32_t centreX = client.x + client.w / 2;
    const int32_t centreY = client.y + client.h / 2;
    const int32_t width = int32_t(float(int32_t(GetWidth())) * scaleX);
    const int32_t height = int32_t(float(int32_t(GetHeight())) * scaleY);
    m_Material->Draw2DRotated(centreX, centreY, GetDepth(), width, height, angle, m_CurrentColour);
}

void MenuAnimImage::DrawMirrored() {
    if (m_Material == nullptr) {
        return;
    }
    const Rect client = GetClientRect();
    const int32_t centreX = client.x + client.w / 2;
    const int32_t centreY = client.y + client.h / 2;
    const int32_t width = int32_t(float(int32_t(GetWidth())) * scaleX);
    const int32_t height = int32_t(float(int32_t(GetHeight())) * scaleY);
    // Each half is a whole-number division, so both sides lie equally far from the centre.
    const float left = float(centreX - width / 2), right = float(centreX + width / 2);
    const float top = float(centreY - height / 2), bottom = float(centreY + height / 2);
    const uint32_t depth = GetDepth();
    // Mirroring is done in the texture coordinates alone: u is 1 at the left corners and 0 at the
    // right ones, while the positions stay in normal order.
    const PCMaterial::ScreenVertex quad[4] = {
        {left, top, depth, m_CurrentColour, 1.0f, 0.0f},
        {right, top, depth, m_CurrentColour, 0.0f, 0.0f},
        {right, bottom, depth, m_CurrentColour, 0.0f, 1.0f},
        {left, bottom, depth, m_CurrentColour, 1.0f, 1.0f},
    };
    m_Material->DrawVertices2D(quad, 4);
}
