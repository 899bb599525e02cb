#pragma once
// The pictures the scene dialogs show for a scene: its 128 x 128 icon and its
// preview picture, read from the material beside the program.
#include <QImage>
#include <QSize>
#include <QString>

inline constexpr int SceneIconSize = 128;

// The icon of scene index: "scene/icon/<index>.jpg" of programFolder stretched
// over a white 128 x 128 picture; without the file, "Scene <index>" centred in
// blue. Index -1 is the simple-template icon ("templet/SimpleTemplate-1.jpg",
// else "Scene -1" in larger letters). A picture that does not decode leaves
// the white tile.
QImage DrawSceneIcon(int index, const QString& programFolder);

// The preview picture of scene index at size: "scene/preview/<index>.jpg"
// stretched over it for 1 <= index <= 37; otherwise (always for scene 0) the
// button-face colour.
QImage LoadScenePreview(int index, const QString& programFolder, QSize size);
