#pragma once
// One stage of a state's own stage machine. Stages belong to the state that created
// them (usually as members of the derived state); the engine never deletes them.

#include <cstdint>

namespace States {

class BaseState;

class GSStage {
public:
    enum : uint8_t { NoStage = 255 };

    GSStage() = default;
    virtual ~GSStage() {}

    // Every tick before the state's own Update, while this stage is current.
    virtual void Update() {}
    // After the state's Draw.
    virtual void Draw() {}
    // When the running state is asked to leave.
    virtual void OnLeaveRequested() {}
    // When the stage becomes current through an event.
    virtual void Enter() {}

    bool IsExit() const { return isExit; }
    BaseState* GetOwner() const { return owner; }
    const char* GetName() const { return name ? name : ""; }
    uint8_t GetIndex() const { return index; }
    uint8_t GetDefaultTarget() const { return defaultTarget; }

private:
    friend class BaseState;

    bool isExit = false;
    BaseState* owner = nullptr; // not owning
    const char* name = nullptr; // not copied
    uint8_t index = NoStage;
    uint8_t distance = NoStage; // validation scratch: steps from the initial stage
    uint8_t defaultTarget = NoStage;
};

// One cell of the transition table: the cell of (from, to) lies at to * stageCount + from.
struct StageTransition {
    uint8_t target = GSStage::NoStage; // 255: empty cell
    uint8_t priority = 255;            // lower number = more urgent
    uint16_t event = 0xFFFF;           // 65535: none
};

} // namespace States
