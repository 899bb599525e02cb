#pragma once
// Cube scenes (scene types 1 to 3): the scene's pictures on the faces of a
// turning cube over the scene's backdrop. Type 1 stands the cube above its
// mirror image and a translucent floor, type 2 tilts it by 45 degrees so that
// all six faces pass, type 3 puts the viewer inside it. When there are more
// pictures than visible faces, each hidden photo exchanges one face's picture
// for a waiting one. The scene fades in over its first second and out over one
// second once StageFading is set.
//
// The timing and the picture exchange are plain functions of the scene state;
// the drawing issues them on the engine's current context.
#include "gl/SceneBackground.h"

#include <cstdint>

// Faces seen while the cube turns: 6 for type 2, 4 for the others (the top
// and bottom faces never show).
int CubeVisibleFaces(int sceneType);

// Takes a photo event: when there are more pictures than visible faces, a
// hiding event more than 1000 ms after the start whose key differs from the
// last exchanges picture c + 1 with picture c + 1 + V (c the cycle index, V
// the visible faces), pictures' sizes with them, and steps the cycle. True
// when pictures were exchanged.
bool ExchangeCubePictures(TqzSceneState& state, int sceneType, std::uint32_t now, int key, bool hiding);

// The cube's turn in degrees: (now - start) x spinSpeed / 1000, the product
// taken in 64 bits.
double CubeAngle(std::uint32_t now, std::int32_t startMs, std::int32_t spinSpeed);

// The picture (0-based) on face k (0 front, 1 left, 2 back, 3 right, 4 top, 5
// bottom) of a cube of n pictures: k mod n; -1 when there is none.
int CubeFacePicture(int face, int n);

// A photo event (showing or hiding: the exchange only) or the frame's call
// (both false: the exchange check, then the scene is drawn). The first frame
// whose fade-out opacity is 0 or less frees the scene.
void DrawSceneBackground(TqzSlideClass& engine, std::uint32_t now, int key, bool showing, bool hiding,
                         int sceneType);
// The six faces with their pictures; mirror flips the pictures upside down.
void DrawSceneCube(TqzSlideClass& engine, bool mirror);
