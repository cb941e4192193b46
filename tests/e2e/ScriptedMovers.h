#pragma once
// A mover made by the game's character factory from a demo script in its script
// archive, as a mover manager makes one: the type's keyword picks the class, its scopes
// are read, and it joins the game's world. Null when the archive, the script, the class
// or a world slot is missing. And the "cop" node that the demo trailer (which has no
// model of its own) lacks, where the helicopter's officer lands.

#include "core/Archive.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "gameplay/ingame/GameFactories.h"
#include "scene/T_NODE.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <cstdint>

template <class T> T* MakeFromScript(const char* archiveName, const char* file) {
    Archive* archive = LoadArchive(archiveName);
    int32_t size = 0;
    void* data = archive ? archive->GetFile(file, &size) : nullptr;
    T* made = nullptr;
    if (data != nullptr) {
        ScriptReader reader;
        reader.OpenBuffer(data, size, file);
        reader.NextToken(); // MOVER
        reader.NextToken(); // {
        reader.NextToken(); // MOVER-TYPE
        char type[64];
        StrCopyCut(type, sizeof type, reader.NextToken());
        reader.NextToken(); // {
        reader.NextToken(); // MOVER
        Object* object = GSCreateCharacter(type, 0, 0);
        made = static_cast<T*>(object);
        if (made != nullptr && g_World.AddMover(made)) {
            made->ReadScript(reader);
        } else {
            delete object;
            made = nullptr;
        }
        reader.CloseAll();
    }
    if (archive) ReleaseArchive(&archive);
    return made;
}

// The trailer's "cop" node, 1.6 above its middle.
class TrailerPin : public T_NODE {
public:
    explicit TrailerPin(const Mover* trailer) : m_Trailer(trailer) {}
    const char* GetName() override { return "cop"; }
    void GetWorldPosition(Vec3* p) override { *p = m_Trailer->GetPosition() + m_Trailer->ToWorld(Vec3{0.0f, 1.6f, 0.0f}); }

private:
    const Mover* m_Trailer;
};
