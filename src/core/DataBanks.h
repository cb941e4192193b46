#pragma once
// The program's archive banks by role. The front end makes them while it loads
// (CreateMemoryBanks) and releases them when it unloads or at exit; until then (and in
// tests that make none) they are null.

class T_ARCBANK;

extern T_ARCBANK* g_StaticDataBank;     // "Static Data": the root data bank
extern T_ARCBANK* g_DataBank;           // "Data": data archives such as the trading world's
extern T_ARCBANK* g_StaticGraphicsBank; // "Static Graphics": the root of the graphics banks
extern T_ARCBANK* g_GraphicsBank;       // "Graphics": menu screens' and icons' archives
extern T_ARCBANK* g_StaticSoundBank;    // "Static Sound": the root sound bank (sample archives)
extern T_ARCBANK* g_SoundBank;          // "Sound": screens' sample archives
extern T_ARCBANK* g_LandPhysicsBank;    // "Land Physics": four land blocks' physics
extern T_ARCBANK* g_LandGraphicsBank;   // "Land Graphics": four land blocks' models
extern T_ARCBANK* g_LandSoundBank;      // "Land Sound": four land blocks' sounds
extern T_ARCBANK* g_LandAnimsBank;      // "Land Anims": four land blocks' animations
extern T_ARCBANK* g_FiddlerBank;        // "Fiddler": the global physics archive
