// Force feedback over SDL: a game controller's haptic device where it offers the
// effect, else the joystick's rumble motors.
#include "platform/dinput/DInputInternal.h"

#include "core/DebugPrint.h"
#include "platform/win32/LeakCheck.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dinput {

// Plays DirectInput effects on a game controller, through SDL haptic effects where the device
// offers the kind and through the two rumble motors otherwise. CreateEffectObject builds an
// Effect, hands it its parameters and only then opens it, so that the haptic effect is uploaded
// with real values. From then on m_HapticId picks the path: zero or more drives the haptic effect,
// a negative value goes through ForceFeedback::SetMotor. Effects of one kind share one motor, and
// the last level set on it counts. The ForceFeedback and its joystick must outlive the effects,
// which reach them through plain pointers.
ForceFeedback::ForceFeedback(SDL_Joystick* joystick, bool hapticSubsystem) : m_Joystick(joystick) {
    const int axes = std::min(SDL_JoystickNumAxes(joystick), 2);
    if (hapticSubsystem && SDL_JoystickIsHaptic(joystick) == 1) {
        ScopedLeakCheckOff systemLibraries;
        m_Haptic = SDL_HapticOpenFromJoystick(joystick);
    }
    if (m_Haptic) {
        m_HapticFeatures = SDL_HapticQuery(m_Haptic);
        // A haptic device with neither effect kind is closed again, so that the actuator count
        // below comes from the joystick's axes and rumble.
        if (!(m_HapticFeatures & (SDL_HAPTIC_CONSTANT | SDL_HAPTIC_TRIANGLE))) {
            SDL_HapticClose(m_Haptic);
            m_Haptic = nullptr;
            m_HapticFeatures = 0;
        }
    }
    m_Rumble = SDL_JoystickHasRumble(joystick) == SDL_TRUE;
    if (m_Haptic) {
        // The smaller axis count wins: 3 haptic axes on a stick with 6 axes (cut to 2 above) give
        // 2. SDL reports errors as negative counts, which become 0.
        m_Actuators = std::max(0, std::min(SDL_HapticNumAxes(m_Haptic), axes));
    } else if (m_Rumble) {
        m_Actuators = std::max(0, axes);
    }
}

ForceFeedback::~ForceFeedback() {
    if (m_Haptic) {
        SDL_HapticClose(m_Haptic);
    }
    // A level stays set after its end tick has passed, so this may stop motors that are already
    // still. The joystick must still be open here.
    if (m_Rumble && (m_Level[0] || m_Level[1])) {
        SDL_JoystickRumble(m_Joystick, 0, 0, 0);
    }
}

bool ForceFeedback::supports(unsigned int sdlEffect) const { return m_Haptic && (m_HapticFeatures & sdlEffect); }

// Sets one motor and sends both again, since SDL's rumble call replaces the levels of both.
// `motor` must be 0 or 1; it is not checked.
void ForceFeedback::SetMotor(int motor, uint16_t level, uint32_t endTick) {
    m_Level[motor] = level;
    m_End[motor] = endTick;
    ApplyMotors(GetTickCount());
}

bool ForceFeedback::MotorPlaying(int motor, uint32_t now) const {
    // The signed difference survives the tick counter's wrap: with now 0xFFFFFFF0 and an end of
    // 0x10, 32 ms are left. It holds only for ends less than 2^31 ms ahead.
    return m_Level[motor] != 0 && static_cast<int32_t>(m_End[motor] - now) > 0;
}

void ForceFeedback::ApplyMotors(uint32_t now) {
    uint16_t level[2] = {0, 0};
    uint32_t length = 0;
    for (int m = 0; m < 2; ++m) {
        if (MotorPlaying(m, now)) {
            level[m] = m_Level[m];
            // SDL takes a single duration for both motors, so the longest remaining time is
            // passed. With no motor playing, levels and length stay 0 and the rumble stops.
            length = std::max(length, m_End[m] - now);
        }
    }
    SDL_JoystickRumble(m_Joystick, level[0], level[1], length);
}

// The list takes no reference; an effect removes itself in its destructor. A full list ignores the
// effect, which is why CreateEffectObject checks the count first.
void ForceFeedback::AddEffect(IDirectInputEffect* effect) {
    if (m_EffectCount < MAX_EFFECTS) {
        m_Effects[m_EffectCount++] = effect;
    }
}

void ForceFeedback::RemoveEffect(IDirectInputEffect* effect) {
    for (int i = 0; i < m_EffectCount; ++i) {
        if (m_Effects[i] == effect) {
            // Closing the gap keeps the order of creation: removing the first of three moves two
            // pointers down.
            memmove(&m_Effects[i], &m_Effects[i + 1], sizeof(m_Effects[0]) * (m_EffectCount - i - 1));
            --m_EffectCount;
            return;
        }
    }
}

namespace {

// Scales -10000..10000 to SDL's signed range: 10000 gives 32767 and 5000 gives 16383, the fraction
// being cut. Stronger values are held at the ends.
int16_t ToSdlLevel(double nominal) {
    return static_cast<int16_t>(std::clamp(nominal * 32767.0 / DI_FFNOMINALMAX, -32767.0, 32767.0));
}

// Whole milliseconds, rounded down: 1500000 gives 1500 and anything under 1000 gives 0. The
// endless value is mapped separately, as dividing it would make it finite.
uint32_t MsFromUs(DWORD us) { return us == INFINITE ? SDL_HAPTIC_INFINITY : us / 1000; }

class Effect : public ComObject<IDirectInputEffect> {
public:
    // Registers the effect but makes nothing in SDL yet; that waits for Open. The reference on the
    // owner is given back in the destructor.
    Effect(IUnknown* owner, ForceFeedback* feedback, const GUID& kind)
        : m_Owner(owner), m_Feedback(feedback), m_Kind(kind), m_Constant(kind == GUID_ConstantForce) {
        m_Owner->AddRef();
        m_Feedback->AddEffect(this);
    }

    // Creates the haptic effect when the device offers this kind; false when it
    // offers neither it nor rumble.
    bool Open() {
        const unsigned sdlKind = m_Constant ? SDL_HAPTIC_CONSTANT : SDL_HAPTIC_TRIANGLE;
        if (m_Feedback->supports(sdlKind)) {
            SDL_HapticEffect e = ToSdl();
            m_HapticId = SDL_HapticNewEffect(m_Feedback->haptic(), &e);
            // When creation fails the id stays negative, so the effect falls back to rumble if the
            // joystick has it.
            if (m_HapticId >= 0) {
                return true;
            }
            DebugPrint("DirectInput: haptic effect not created: %s\n", SDL_GetError());
        }
        return m_Feedback->hasRumble();
    }

    HRESULT GetEffectGuid(GUID* guid) override {
        if (!guid) {
            return DIERR_INVALIDPARAM;
        }
        *guid = m_Kind;
        return DI_OK;
    }

    // Stores the parameters named by `flags`, then updates the haptic effect if there is one. On
    // the rumble path the new values reach the motor at the next Start.
    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) override {
        if (!effect || effect->dwSize != sizeof(DIEFFECT)) {
            return DIERR_INVALIDPARAM;
        }
        if (flags & DIEP_DURATION) {
            m_Duration = effect->dwDuration;
        }
        if (flags & DIEP_GAIN) {
            m_Gain = std::min<DWORD>(effect->dwGain, DI_FFNOMINALMAX);
        }
        if (flags & DIEP_AXES) {
            m_Axes = std::min<DWORD>(effect->cAxes, 2);
        }
        if (flags & DIEP_DIRECTION) {
            // The direction array is read by the caller's own axis count, so it may be null only
            // when that count is 0.
            if (effect->cAxes > 0 && !effect->rglDirection) {
                return DIERR_INVALIDPARAM;
            }
            m_Direction[0] = effect->cAxes > 0 ? effect->rglDirection[0] : 0;
            m_Direction[1] = effect->cAxes > 1 ? effect->rglDirection[1] : 0;
        }
        if (flags & DIEP_TYPESPECIFICPARAMS) {
            if (!effect->lpvTypeSpecificParams) {
                return DIERR_INVALIDPARAM;
            }
            if (m_Constant) {
                // The size must match the structure of this effect's kind before the untyped
                // pointer is read as that structure.
                if (effect->cbTypeSpecificParams != sizeof(DICONSTANTFORCE)) {
                    return DIERR_INVALIDPARAM;
                }
                m_Magnitude = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams)->lMagnitude;
            } else {
                if (effect->cbTypeSpecificParams != sizeof(DIPERIODIC)) {
                    return DIERR_INVALIDPARAM;
                }
                m_Periodic = *static_cast<const DIPERIODIC*>(effect->lpvTypeSpecificParams);
            }
        }
        // False while CreateEffectObject sets the first parameters, because Open has not run yet.
        if (m_HapticId >= 0) {
            SDL_HapticEffect e = ToSdl();
            if (SDL_HapticUpdateEffect(m_Feedback->haptic(), m_HapticId, &e) < 0) {
                return DIERR_GENERIC;
            }
        }
        // DIEP_ALLPARAMS does not contain this flag, so creating an effect does not start it.
        if (flags & DIEP_START) {
            return Start(1, 0);
        }
        return DI_OK;
    }

    HRESULT Start(DWORD iterations, DWORD) override {
        if (iterations == 0) {
            return DIERR_INVALIDPARAM;
        }
        const uint32_t now = GetTickCount();
        // The product is taken in 64 bits and capped at 0x7FFFFFFF, the longest time the signed
        // tick comparison can tell from the past. A duration of 1500000 microseconds run twice
        // gives 3000 ms; endless effects get the cap.
        const uint32_t length = m_Duration == INFINITE || iterations == INFINITE
                                    ? 0x7FFFFFFFu
                                    : static_cast<uint32_t>(std::min<uint64_t>(
                                          static_cast<uint64_t>(m_Duration / 1000) * iterations, 0x7FFFFFFFu));
        m_End = now + length;
        m_Started = true;
        // The end tick above is recorded for haptic effects too, since GetEffectStatus falls back
        // on it.
        if (m_HapticId >= 0) {
            const Uint32 runs = iterations == INFINITE ? SDL_HAPTIC_INFINITY : iterations;
            return SDL_HapticRunEffect(m_Feedback->haptic(), m_HapticId, runs) == 0 ? DI_OK : DIERR_GENERIC;
        }
        m_Feedback->SetMotor(Motor(), RumbleLevel(), m_End);
        return DI_OK;
    }

    HRESULT Stop() override {
        m_Started = false;
        if (m_HapticId >= 0) {
            return SDL_HapticStopEffect(m_Feedback->haptic(), m_HapticId) == 0 ? DI_OK : DIERR_GENERIC;
        }
        // Level 0 silences this motor only; the other is sent again with its remaining time.
        m_Feedback->SetMotor(Motor(), 0, GetTickCount());
        return DI_OK;
    }

    HRESULT GetEffectStatus(DWORD* status) override {
        if (!status) {
            return DIERR_INVALIDPARAM;
        }
        bool playing;
        // Devices without the status feature cannot be asked, so playing is then worked out from
        // the start flag and the end tick.
        if (m_HapticId >= 0 && (SDL_HapticQuery(m_Feedback->haptic()) & SDL_HAPTIC_STATUS)) {
            playing = SDL_HapticGetEffectStatus(m_Feedback->haptic(), m_HapticId) == 1;
        } else {
            playing = m_Started && static_cast<int32_t>(m_End - GetTickCount()) > 0;
        }
        *status = playing ? DIEGES_PLAYING : 0;
        return DI_OK;
    }

private:
    // Runs from the last Release. The owner is released last, because that may destroy the device
    // whose force feedback the lines before still use.
    ~Effect() override {
        if (m_HapticId >= 0) {
            SDL_HapticDestroyEffect(m_Feedback->haptic(), m_HapticId);
        } else if (m_Started) {
            m_Feedback->SetMotor(Motor(), 0, GetTickCount());
        }
        m_Feedback->RemoveEffect(this);
        m_Owner->Release();
    }

    // The constant force drives the low-frequency motor, periodic effects the other.
    int Motor() const { return m_Constant ? 0 : 1; }

    // 0..65535 from the nominal 0..10000 strength and the gain.
    uint16_t RumbleLevel() const {
        // A motor has no direction, so the sign is dropped. A periodic effect counts with its
        // peak: magnitude 8000 and offset -4000 make 12000, capped to 10000 before the gain
        // applies.
        const double strength = m_Constant ? std::abs(static_cast<double>(m_Magnitude))
                                           : static_cast<double>(m_Periodic.dwMagnitude) + std::abs(m_Periodic.lOffset);
        const double nominal = std::min(strength, static_cast<double>(DI_FFNOMINALMAX)) * m_Gain / DI_FFNOMINALMAX;
        // Adding 0.5 rounds to the nearest level: strength 5000 at full gain gives 32768.
        return static_cast<uint16_t>(nominal * 65535.0 / DI_FFNOMINALMAX + 0.5);
    }

    SDL_HapticEffect ToSdl() const {
        SDL_HapticEffect e;
        // SDL_HapticEffect is a union, and fields not set below, such as delay and envelope, must
        // read as 0.
        memset(&e, 0, sizeof(e));
        SDL_HapticDirection direction;
        memset(&direction, 0, sizeof(direction));
        direction.type = SDL_HAPTIC_CARTESIAN;
        direction.dir[0] = m_Axes > 0 ? m_Direction[0] : 0;
        direction.dir[1] = m_Axes > 1 ? m_Direction[1] : 0;
        const double gain = static_cast<double>(m_Gain) / DI_FFNOMINALMAX;
        if (m_Constant) {
            e.type = SDL_HAPTIC_CONSTANT;
            e.constant.direction = direction;
            e.constant.length = MsFromUs(m_Duration);
            e.constant.level = ToSdlLevel(m_Magnitude * gain);
        } else {
            e.type = SDL_HAPTIC_TRIANGLE;
            e.periodic.direction = direction;
            e.periodic.length = MsFromUs(m_Duration);
            // SDL wants a 16-bit period in milliseconds. Periods under 1 ms become 1, so that it
            // is never 0.
            e.periodic.period = static_cast<Uint16>(std::clamp<DWORD>(m_Periodic.dwPeriod / 1000, 1, 65535));
            e.periodic.magnitude = ToSdlLevel(m_Periodic.dwMagnitude * gain);
            e.periodic.offset = ToSdlLevel(m_Periodic.lOffset * gain);
            // Whole turns are removed so that the phase fits 16 bits: 45000 becomes 9000, a
            // quarter turn.
            e.periodic.phase = static_cast<Uint16>(m_Periodic.dwPhase % 36000);
        }
        return e;
    }

    IUnknown* m_Owner;
    ForceFeedback* m_Feedback;
    GUID m_Kind;
    bool m_Constant;
    // Negative means no haptic effect exists and the rumble path is used.
    int m_HapticId = -1;
    // These defaults, one second at full gain with zero strength, hold when an effect is created
    // without parameters.
    DWORD m_Duration = DI_SECONDS;
    DWORD m_Gain = DI_FFNOMINALMAX;
    DWORD m_Axes = 0;
    LONG m_Direction[2] = {0, 0};
    LONG m_Magnitude = 0;
    DIPERIODIC m_Periodic = {0, 0, 0, 0};
    bool m_Started = false;
    uint32_t m_End = 0;
};

} // namespace

HRESULT CreateEffectObject(IUnknown* owner, ForceFeedback* feedback, const GUID& kind, const DIEFFECT* parameters,
                           IDirectInputEffect** out) {
    *out = nullptr;
    if (!(kind == GUID_ConstantForce) && !(kind == GUID_Triangle)) {
        return DIERR_UNSUPPORTED;
    }
    if (feedback->EffectCount() >= ForceFeedback::MAX_EFFECTS) {
        return DIERR_OUTOFMEMORY;
    }
    Effect* effect = new Effect(owner, feedback, kind);
    if (!effect) {
        return DIERR_OUTOFMEMORY;
    }
    if (parameters) {
        const HRESULT hr = effect->SetParameters(parameters, DIEP_ALLPARAMS);
        if (FAILED(hr)) {
            // Drops the only reference, so the destructor takes the effect off the list and
            // releases the owner.
            effect->Release();
            return hr;
        }
    }
    if (!effect->Open()) {
        effect->Release();
        return DIERR_UNSUPPORTED;
    }
    *out = effect;
    return DI_OK;
}

} // namespace dinput
