#pragma once
// A one-line text panel that pops in (the text grows to 1.6 times its size and flashes
// white, then settles at its size and colour) and fades out. States: 0 hidden, 1 popping
// in, 2 shown, 3 fading out. Mission messages and the speed-camera bonus use it.

#include "core/LString.h"
#include "states/gui/GUIElement.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class GSSlidePanel : public GUIElement {
public:
    enum State : int32_t { HIDDEN = 0, POPPING = 1, SHOWN = 2, FADING = 3 };

    GSSlidePanel();
    void Update() override;
    void Draw() override;

    void Show(bool instant);
    void Hide(bool instant);
    bool IsVisible() const { return m_State != HIDDEN; }
    bool IsSlidingIn() const { return m_State == POPPING; }
    bool IsSlidingOut() const { return m_State == FADING; }
    void SetTextId(uint32_t id);
    // A text of the panel's own (a formatted one); kept until the next text is set.
    void SetText(const lstring& text);
    // ARGB words.
    void SetTextColour(uint32_t argb);
    void SetShadowColour(uint32_t argb);

    // The colour, shadow and scale the text is drawn with now.
    void Look(uint32_t* colour, uint32_t* shadow, float* scale) const;
    int32_t GetState() const { return m_State; }
    float GetProgress() const { return m_Progress.value; }
    const lstring* GetText() const { return m_Text; }

private:
    float m_TextColour[4] = {1, 1, 1, 1};
    float m_ShadowColour[4] = {0, 0, 0, 1};
    int32_t m_State = HIDDEN;
    ValueTween m_Progress;
    const lstring* m_Text = nullptr;
    lstring m_OwnText;
};
