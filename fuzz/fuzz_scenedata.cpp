// Scene data files (a cube scene of types 1 to 3 or a stage of types 4 to 12):
// their record, medium and pictures loaded by the engine on an offscreen
// target, each input as a cube scene and as a stage. A file must load or be
// refused with the reason; either way the scene is freed again.
#include "fuzz/FuzzSupport.h"
#include "gl/EglOffscreenTarget.h"
#include "gl/SceneBackground.h"
#include "gl/qzSlideClass.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One engine for every input, as a player keeps one for every scene.
    static EglOffscreenTarget target(320, 240);
    static TqzSlideClass engine;
    static const bool ready = target.IsValid() && engine.InitRender(target);
    if (!ready)
        std::abort();
    const QString path = FuzzFile(data, size, QStringLiteral("input.dat"));
    for (const bool stage : {false, true}) {
        const bool loaded = stage ? LoadStageBackground(engine, path, 0) : LoadSceneBackground(engine, path, 0);
        if (!loaded && engine.ErrorText.isEmpty())
            std::abort();
        FreeSceneBackground(engine);
    }
    return 0;
}
