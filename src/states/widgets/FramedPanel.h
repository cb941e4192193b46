#pragma once
// The hint panel of the load screens: a framed box with a heading and a body text from
// a fixed table of fourteen hints, a button-style plate behind the texts, a picture
// beside the heading and three pictures along the bottom edge. The panel sizes itself
// to the hint's texts when it is shown.
//
// The owner places the panel (SetX, SetY, SetDepth), sets the picture beside the
// heading, then calls ShowHint; SetValues gives the three bottom pictures. Hint 12's
// body (text 509) names two controller buttons by their glyphs: without a controller
// it is left out.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "states/menu/MenuFrame.h"
#include "states/menu/MenuQuad.h"

#include <cstdint>

class Sprite2D;
class lstring;

class FramedPanel : public MenuFrame {
public:
    static constexpr int32_t kHintCount = 14;
    static const int32_t kHints[kHintCount];
    // The body that shows two button glyphs, and the buttons it names.
    static constexpr int32_t kGlyphBody = 509;
    static constexpr int32_t kGlyphButtons[2] = {78, 79};
    static constexpr uint32_t kHeadingColour = 0xFFFFFF00u; // the standard palette's yellow
    static constexpr uint32_t kBodyColour = 0xFFFFFFFFu;    // and its white
    static constexpr uint32_t kOutlineColour = 0xFF000000u;

    FramedPanel();
    // The frame, the plate, the texts and the pictures.
    void Draw() override;

    // Hint n (0..13; anything else: hint 0): its texts, the standard outline and the
    // layout.
    void ShowHint(int32_t n);
    void SetValues(Sprite2D* left, Sprite2D* middle, Sprite2D* right);
    // The text drawer (the small outlined one unless set).
    void SetFont(TextPrinter* printer) { font = printer; }

    int32_t GetHeadingId() const { return headingId; }
    int32_t GetBodyId() const { return bodyId; }
    MenuQuad& Plate() { return plate; }
    TextStyle& Style() { return style; }
    Sprite2D* picture = nullptr;

private:
    void Layout();
    // The body text, with the glyphs filled in for the glyph body; false when there
    // is none to show.
    bool BodyText(lstring* out) const;

    int32_t headingId = 0;
    int32_t bodyId = 0;
    MenuQuad plate;
    Sprite2D* leftPicture = nullptr;
    Sprite2D* middlePicture = nullptr;
    Sprite2D* rightPicture = nullptr;
    TextPrinter* font = nullptr;
    TextStyle style;
};
