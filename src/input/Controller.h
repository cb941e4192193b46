#pragma once
// The controller interface through which gameplay, menus and the state machine read
// the player's input, and the two small tables that travel with it.
//
// Game buttons are small integers (0 to 85) naming actions. A button is pressed on the
// step it goes down, released on the step it comes up, and has an analog value (0
// while up). Controllers are read once per fixed step (Controllers::ReadAll) before
// the states update, so every state sees the same edges during a step.

#include "platform/win32/Win32Types.h"

#include <cstdint>

// The player's binding table: 110 pairs of words (both -1: unbound) and a count. The
// six table operations are supplied by the controller that embeds the table.
class ControllerBindings {
public:
    static constexpr int PAIR_COUNT = 110;
    // FindFirst searches this many pairs and answers it when nothing matches.
    static constexpr int SEARCHED_PAIRS = 73;

    ControllerBindings();
    virtual ~ControllerBindings() = default;

    virtual void SetCount(int32_t count) = 0;
    virtual void SetPair(int index, int32_t first, int32_t second) = 0;
    virtual int FindFirst(int32_t value) const = 0;
    virtual int32_t GetFirst(int index) const = 0;
    virtual int32_t GetSecond(int index) const = 0;
    virtual void Reserved() = 0;

    // Every pair to (-1, -1).
    void Clear();
    void CopyFrom(const ControllerBindings& other);
    // Writes the 110 pairs (220 words) into `pairs`; returns 110.
    int Export(int32_t* pairs) const;
    void Import(const int32_t* pairs);
    // True only when the first words of pairs 1, 7, 8, 9, 11, 13, 15, 16 and 17 are all bound.
    bool HasEssentialBindings() const;
    int32_t GetCount() const { return m_Count; }

protected:
    int32_t m_Pairs[PAIR_COUNT][2];
    int32_t m_Count;
};

// The binding table a controller embeds.
class EmbeddedControllerBindings final : public ControllerBindings {
public:
    void SetCount(int32_t count) override { m_Count = count; }
    void SetPair(int index, int32_t first, int32_t second) override;
    int FindFirst(int32_t value) const override;
    int32_t GetFirst(int index) const override;
    int32_t GetSecond(int index) const override;
    void Reserved() override {}
};

// Names of controller types: up to MAXCONTROLLERTYPES entries {name, type}.
class ControllerNameTable {
public:
    static constexpr int MAXCONTROLLERTYPES = 8;
    ControllerNameTable() { Clear(); }
    void Clear();
    // Takes the first free entry; false (logged) when the table is full.
    bool Add(const char* name, int32_t type);
    // The name of a type, or null.
    const char* Find(int32_t type) const;

private:
    struct Entry {
        const char* name;
        int32_t type;
    };
    Entry m_Entries[MAXCONTROLLERTYPES];
};

// A player's controller. The base answers every query with nothing; while the input
// gate is negative a derived controller reports every button up and every value 0.
class Controller {
public:
    static constexpr int BUTTON_COUNT = 86;

    Controller();
    virtual ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Reads the devices once per step.
    virtual void Update() = 0;
    virtual bool IsAnalog(int button) = 0;
    // True on the step the button comes up / goes down.
    virtual bool IsReleased(int button) = 0;
    virtual bool IsPressed(int button) = 0;
    // The button's value (0 while up).
    virtual float GetValue(int button) = 0;
    // Ignores every button until the next Update.
    virtual void ClearInput() = 0;
    virtual void StopEffects() {}
    virtual void StartEffects() {}
    // The pointer on the 640 x 480 screen; the base writes (0, 0).
    virtual void GetPointer(POINT* point, bool always);
    virtual bool HasDirectSteering() { return false; }
    // A collision felt through the controller: direction (x, y, z), the mass and a
    // word that is not used.
    virtual void SetConstantForce(float x, float y, float z, float mass, int32_t unused);
    // Force requests of the player's vehicle, sent every step; the base and the PC
    // controller give them no effect.
    virtual void SetSurfaceEffect(int32_t material, float frequency, int32_t speed);
    virtual void SetCentringForce(float magnitude, float unused, float directionDegrees, int32_t unusedWord);
    virtual void SetDamper(float strength);
    virtual void SetRumble(float level, float unused);
    virtual void PlayJolt(int32_t strength);
    // A periodic rumble of `strength` (0 to 0.5 for full strength).
    virtual void SetRumble(float strength);
    // The text id that names the button's input in on-screen prompts; the base answers 32.
    virtual uint32_t GetTextCode(int button);
    // Controllers of another kind than the PC's: whether this is one (the profile's
    // settings then take the second vibration flag), the selection of one of its fixed
    // layouts, its effect strength (1.0 full) and its request to stop the effects. The
    // base, and the PC controller, answer no and do nothing.
    virtual bool IsAlternateKind() { return false; }
    virtual void SelectConfiguration(int32_t /*configuration*/) {}
    virtual void SetEffectStrength(float /*strength*/) {}
    virtual void RequestEffectsStop() {}

    ControllerBindings* GetBindings() const { return m_Bindings; }
    int32_t GetInputGate() const { return m_InputGate; }
    void SetInputGate(int32_t gate) { m_InputGate = gate; }

protected:
    ControllerBindings* m_Bindings; // the table embedded in the derived controller
    int32_t m_InputGate;            // 0 after construction; negative: report nothing
};
