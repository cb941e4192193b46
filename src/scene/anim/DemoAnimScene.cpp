#include "scene/anim/DemoAnimScene.h"

#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/DemoFigure.h"
#include "shell/GameClock.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* kFigureArchive = "DEMOFIGURE";
constexpr const char* kFigureScript = "DemoFigure.txt";

// One archive and what was made from it: 0 waiting, 1 read, 2 left out.
struct Piece {
    Archive* archive = nullptr;
    int state = 0;
};

struct Scene {
    bool started = false;
    Piece figurePiece;
    std::unique_ptr<DemoFigure> figure;
};

Scene& S() {
    static Scene scene;
    return scene;
}

// Opens the named script packed in the archive and skips its leading label word.
bool OpenPacked(Archive* archive, const char* name, const char* label, ScriptReader& reader) {
    int32_t size = 0;
    void* text = archive->GetFile(name, &size, false);
    if (text == nullptr || size <= 0 || !reader.OpenBuffer(text, size, name)) {
        DebugPrint("ERROR: %s has no script %s; it is left out\n", archive->GetFileName(), name);
        return false;
    }
    if (strcmp(reader.NextToken(), label) != 0) {
        DebugPrint("ERROR: script %s does not start with %s; it is left out\n", name, label);
        return false;
    }
    return true;
}

// 0 while the archive streams; -1 (logged, the piece left out) when it failed or was
// never listed; 1 once it is in.
int Poll(Piece& piece, const char* name) {
    if (piece.state != 0) {
        return piece.state == 1 ? 1 : -1;
    }
    if (piece.archive == nullptr || piece.archive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: demo archive %s did not load; its animated pieces are left out\n", name);
        piece.state = 2;
        return -1;
    }
    return piece.archive->IsLoaded() ? 1 : 0;
}

void ReadFigure(Scene& s) {
    if (Poll(s.figurePiece, kFigureArchive) != 1 || s.figurePiece.state != 0) {
        return;
    }
    s.figurePiece.state = 2;
    auto* model = static_cast<T_INSTANCE*>(s.figurePiece.archive->FindModelAfter(kFigureArchive, true));
    ScriptReader reader;
    if (model == nullptr || !OpenPacked(s.figurePiece.archive, kFigureScript, "FIGUREGRAPH", reader)) {
        return;
    }
    auto figure = std::make_unique<DemoFigure>();
    if (figure->Read(reader, model, s.figurePiece.archive)) {
        s.figure = std::move(figure);
        s.figurePiece.state = 1;
    }
}

} // namespace

namespace DemoAnimScene {

void Start() {
    Scene& s = S();
    if (s.started) {
        return;
    }
    s = Scene{};
    s.started = true;
    s.figurePiece.archive = StreamArchive(kFigureArchive, -1);
}

void Step() {
    Scene& s = S();
    if (!s.started) {
        return;
    }
    ReadFigure(s);
    if (g_SceneAnimFrozen) {
        return;
    }
    if (s.figure) {
        s.figure->Step(g_StepTime);
    }
}

void Stop() {
    Scene& s = S();
    if (!s.started) {
        return;
    }
    // The graph gives its pooled nodes back before the archive (and the pool) go.
    s.figure.reset();
    if (s.figurePiece.archive != nullptr) {
        ReleaseArchive(&s.figurePiece.archive);
    }
    s = Scene{};
}

bool IsRunning() { return S().started; }
DemoFigure* GetFigure() { return S().figure.get(); }

} // namespace DemoAnimScene
