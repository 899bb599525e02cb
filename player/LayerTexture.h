#pragma once
// The steps that turn a layer's picture sheet into the raw texture file the
// engine loads: the mask and the opacity applied per pixel, the canvas
// enlarged to the texture size, the raw file written. The album renderer and
// the embellishment preview both build their textures through these.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// Applies an 8-bit mask (already sized to one frame) to every frame of the
// sheet, mask pixel (x mod width, y mod height): a 32-bit sheet has its alpha
// scaled by mask / 255, a 24-bit one becomes 32-bit with alpha := mask.
void ApplyLayerMask(Bitmap& sheet, const Bitmap& mask);

// Applies an opacity in percent below 100 (blend factor pair srcMode,
// dstMode): a 32-bit sheet has its alpha scaled; a 24-bit sheet under an
// additive pair (770, 1) or (768, 769) keeps 24 bits with its colours scaled;
// any other 24-bit sheet becomes 32-bit with alpha round(f x 255).
void ApplyLayerOpacity(Bitmap& sheet, int alphaPercent, int srcMode, int dstMode);

// Enlarges the sheet's canvas to texWidth x texHeight, the picture at the top
// left and the rest zero; false when the canvas cannot be made.
bool PadLayerSheet(Bitmap& sheet, int texWidth, int texHeight);

// Writes a picture as a raw texture file: rows bottom first, 3 or 4 bytes a
// pixel, no padding.
bool SaveTexData(const Bitmap& picture, const QString& fileName);

// What an album photo layer's texture file is made from: the photo, the
// layer's zoom (factors of 0 or less count as 1), its mask when one is used,
// its opacity and blend pair, and the making's own settings (memory saving,
// photo area, texture side limit). Layers with equal keys get byte-identical
// files.
struct TPhotoLayerInputs {
    int Photo = 0;
    float ZoomX = 1;
    float ZoomY = 1;
    bool UseMask = false;
    QByteArray Mask;
    int AlphaPercent = 100;
    int SrcMode = 0;
    int DstMode = 0;
    bool MemorySaving = false;
    int AreaWidth = 0;
    int AreaHeight = 0;
    int MaxTexSide = 0;
};
QByteArray PhotoLayerTextureKey(const TPhotoLayerInputs& in);

// A layer's picture from its media bytes, by extension, no larger than it is
// drawn: a JPEG decoded reduced so that each of its frames (frame, in stored
// pixels; the whole picture when not valid) still covers its drawn size
// within maxSide; any other picture only when its announced size can be
// drawn (drawableSide) and held. stored gets its size as stored. Empty when
// it does not decode.
Bitmap DecodeLayerPicture(const QByteArray& media, const QString& ext, QSize frame, int maxSide, int drawableSide,
                          QSize& stored);
