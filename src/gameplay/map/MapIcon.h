#pragma once
// The icons of the map panel: MapIcon, the descriptor a caller fills and hands to
// Map::AddIcon or Map::SetCentre, and MapIconEntry, the map's own record of an icon.
//
// An icon follows an object (the translation row of its matrix places it, the rows and
// the local heading turn it); without an object, a provider writes the matrix into the
// record each time it is wanted; with neither, the record's own matrix (the identity
// when added) places it. The record follows its object through a weak reference, so an
// object destroyed without removing its icons leaves the icon where it was last seen.

#include "core/Maths.h"
#include "core/Object.h"

#include <cstdint>

class PCMaterial;
class Sprite2D;

// Writes the world matrix of an icon that follows no object.
class MapIconProvider {
public:
    virtual void GetIconMatrix(Matrix4* out) = 0;

protected:
    ~MapIconProvider() = default;
};

// Draws an icon in place of its quad: the icon's place on the screen (x, y), the
// heading row of its matrix (or null) and the icon's user data.
using MapIconDrawCallback = void (*)(const float* screen, const float* heading, uint32_t userData);

struct MapIcon {
    MapIconDrawCallback drawCallback = nullptr;
    uint32_t userData = 0;
    PositionedObject* object = nullptr;
    MapIconProvider* provider = nullptr;
    Vec3 localHeading{0.0f, 0.0f, 1.0f};
    uint32_t colour = 0xFFFFFFFFu; // ARGB; its alpha byte is the icon's own alpha
    Sprite2D* image = nullptr;
    Sprite2D* rimImage = nullptr;
    PCMaterial* material = nullptr;
    int32_t visibility = 1; // 0 and 2 are not drawn
    int32_t width = 10;
    int32_t height = 10;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    uint8_t rotates = 0;
    uint8_t pinned = 0;
    uint8_t scaled = 0;
    uint8_t onTop = 0;
    uint8_t group = 0;
};

struct MapIconEntry {
    Matrix4 matrix = Matrix4::Identity();
    MapIconDrawCallback drawCallback = nullptr;
    uint32_t userData = 0;
    ObjectRef object; // a PositionedObject (or one of the map's hold slots)
    Vec3 localHeading{0.0f, 0.0f, 1.0f};
    MapIconProvider* provider = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    Sprite2D* image = nullptr;
    Sprite2D* rimImage = nullptr;
    PCMaterial* material = nullptr;
    int32_t visibility = 1;
    int32_t width = 10;
    int32_t height = 10;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // Fade: negative fades in while it rises to 0, positive fades out while it rises to
    // the icon's alpha; 0 (or the alpha) at rest.
    int16_t fade = 0;
    uint8_t rotates = 0;
    uint8_t pinned = 0;
    uint8_t scaled = 0;
    uint8_t held = 0; // it follows one of the map's hold slots
    uint8_t onTop = 0;
    uint8_t group = 0;
    uint8_t free = 1;
    MapIconEntry* prev = nullptr;
    MapIconEntry* next = nullptr;

    PositionedObject* GetObject() const { return static_cast<PositionedObject*>(object.Get()); }
    // The icon's alpha byte.
    int32_t Alpha() const { return int32_t(colour >> 24); }
    // The world matrix: the object's, else the provider's (kept in the record), else the
    // record's own.
    const Matrix4& CurrentMatrix();
    // The heading: the local heading through the matrix's three axis rows, normalised.
    Vec3 Heading();
    // Every field but the links from another record.
    void CopyFrom(const MapIconEntry& other);
};
