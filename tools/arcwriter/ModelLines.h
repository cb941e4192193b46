#pragma once
// Solid model lines of the archive manifest: a lit mesh put together from boxes,
// cylinders and flat panels, for the demo's vehicles and props. They are replaced by
// index, vertex, mesh, group and list lines before the manifest is read, as the ground
// line is.
//
//   model NAME                 starts the mesh NAME (type 9), made of the part lines
//                              that follow up to "endmodel". Its vertices are of the lit
//                              layout (36 bytes: position, normal, colour, texture
//                              coordinates), so its materials take vertex shader 1.
//                              Each material the parts name becomes one group, in the
//                              order first named, with its own index and vertex lines
//                              ("NAME_I0", "NAME_V0", ...).
//   cuboid MATERIAL X0,Y0,Z0,X1,Y1,Z1 COLOUR [top=A,B,C,D] [skip=FACES]
//                              a box between the two corners; top= draws its top face
//                              in by A at the low-x side, B at the high-x side, C at
//                              the low-z side and D at the high-z side (a sloping
//                              windscreen, a car's glasshouse; negative values push it
//                              out); skip= leaves out faces, any of the letters
//                              "tbxXzZ" (top, bottom, low x, high x, low z, high z)
//   cylinder MATERIAL AXIS CX,CY,CZ RADIUS LENGTH SIDES COLOUR [radius2=R] [ends=COLOUR]
//                              [open]
//                              a cylinder (AXIS x, y or z) LENGTH long centred on the
//                              point, of SIDES sides (3-64) with smooth normals;
//                              radius2= makes the end at +AXIS that wide (a cone when
//                              0); its two ends are flat discs in their own colour
//                              (ends=, else COLOUR), left out with "open"
//   panel MATERIAL X,Y,Z,X,Y,Z,X,Y,Z,X,Y,Z COLOUR [both]
//                              a flat quad of four corners; its front is the side
//                              from which (corner 2 - corner 1) x (corner 3 - corner 1)
//                              points, and with "both" it is drawn from both sides
//   endmodel
//
// COLOUR is an ARGB word ("0xFF808080"); the lit shader doubles it, so 0x80 per
// channel shows the material's texture at its own brightness in full light. The faces
// of boxes and panels map the whole texture (0..1 each way); a cylinder's side maps u
// round it and v along it.
//
// A mesh-instance line (meshinst, keymesh) whose mesh= names a model and that gives no
// box= gets the model's bounds as its box.

#include <string>

namespace arcwriter {

// Replaces the model lines of `text` (and completes the boxes described above); false
// with a reason naming the model and its line on a bad part.
bool ExpandModelLines(const std::string& text, std::string* out, std::string* error);

} // namespace arcwriter
