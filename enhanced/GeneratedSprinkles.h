#pragma once
// The enhanced wizard's generated embellishments: the template reader meets
// layers whose media entry is a recipe rather than a file, and makes them
// into pictures here (media/GeneratedPictures.h does the making):
//  - an automatic text, "autotext:" + text + "$" + options, worded from the
//    album (tags <memoN>, <titleN>, <pszN>, <pstimeN>, <albumtitle>, <br>) and
//    drawn in Tahoma 16 red unless the options say otherwise, with a layer
//    style from the program's "Text effects/" folder or a named file;
//  - a masked picture, a picture file or "Photo #" + N, then "|addmask:" and
//    the name of a mask of the program's "Mask/" folder.
// No widgets: the wizard hands in its client size.
#include "enhanced/EnhancedRecords.h"
#include "media/GeneratedPictures.h"

#include <QString>

// The rules of the enhanced wizard: Tahoma, size 16, "Text effects/",
// "No memo", "No name", "unknow", times as "2008/5/7 09:03:05", values as
// stored, the text laid out in half the client area and cropped with a
// margin of 6, masks in "Mask/", album photos as "Photo #" + N, the
// wizard's counted temporary names (NewTempFileName).
const TGeneratedPictureRules& EnhancedPictureRules();

// The path of the 32-bit BMP with alpha made of an automatic-text entry in
// the temporary folder, or MustDeleteName ("<mustdelete>") when its text
// names a photo beyond the album or nothing can be drawn or saved.
QString CreateAutoText(const QString& spec, const TGeneratedPictureContext& context);

// The path of the masked picture a masked-picture entry makes, with layer's
// Ext (".bmp"), Size and zoom following it; the picture part of spec when no
// mask can be applied.
QString CreateMaskBmp(const QString& spec, TSprinkleRcd& layer, const TGeneratedPictureContext& context);
