#pragma once
// The program's archive banks by role. The front end makes them at start-up and
// releases them at exit; until then (and in tests that make none) they are null.

class T_ARCBANK;

extern T_ARCBANK* g_StaticDataBank;     // "Static Data": the root data bank
extern T_ARCBANK* g_DataBank;           // "Data": data archives such as the trading world's
extern T_ARCBANK* g_StaticGraphicsBank; // "Static Graphics": the root of the graphics banks
extern T_ARCBANK* g_GraphicsBank;       // "Graphics": menu screens' and icons' archives
extern T_ARCBANK* g_StaticSoundBank;    // "Static Sound": the root sound bank (sample archives)
