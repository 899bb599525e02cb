#pragma once
// The pictures the scene dialogs show for each ready-made scene: a small
// drawing of what the scene does (its photos, frame, flowers, bubbles, cube,
// wall or room), as the scene's icon and, larger, as its preview picture.
#include <QImage>
#include <QSize>

// The picture of scene (0 to 37) at size, opaque.
QImage DrawSceneTile(int scene, QSize size);
