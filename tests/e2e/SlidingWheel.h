#pragma once
// A test wheel for the skid marks: it slides flat out (skid amount 255) at a physics
// level that marks, over the land point under where it is moved to.

#include "core/Maths.h"
#include "world/env/Skids.h"
#include "world/land/LandContact.h"

#include <cstdint>

class SlidingWheel : public SkidSource {
public:
    uint8_t GetSkidSlot() const override { return slot; }
    void SetSkidSlot(uint8_t s) override { slot = s; }
    uint8_t GetSkidAmount() const override { return 255; }
    Contact GetSkidContact() const override { return contact; }
    int32_t GetPhysicsDetail() const override { return 2; }
    uint32_t GetSkidColour() const override { return 0xFF808080u; }
    void MoveTo(const Vec3& p) {
        LandContact probe;
        contact.hit = probe.TestSegment(p + Vec3{0, 5, 0}, p - Vec3{0, 5, 0});
        contact.position = contact.hit ? probe.GetHitPoint() : p;
        if (contact.hit) contact.normal = Vec3{probe.GetPlane()[0], probe.GetPlane()[1], probe.GetPlane()[2]};
    }
    uint8_t slot = 0;
    Contact contact;
};
