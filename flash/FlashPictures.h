#pragma once
// Pictures the Flash wizard makes that exist as no file of their own: text
// pictures (the title, automatic texts of a settings file) and pictures cut
// out by a mask, each saved as a temporary 32-bit BMP where a file is needed.
#include "flash/FlashSprinkleRcd.h"
#include "imaging/kdLayerRecords.h"
#include "platform/Bitmap.h"

#include <QString>

// A text drawn as a text layer of a layered document of docWidth x docHeight,
// centred, with the layer style of styleFile when that exists, flattened over
// a transparent background and cropped to its visible pixels (32-bit). False
// when nothing can be drawn.
bool RenderTextPicture(const TTextLayerRcd& info, int docWidth, int docHeight, const QString& styleFile,
                       Bitmap& picture);

// Cuts picture out by the grey levels of an 8-bit mask file resampled to its
// size: a 32-bit picture has its alpha scaled by the mask, any other becomes
// 32-bit with the mask as alpha. False (picture unchanged) when the mask
// cannot be read.
bool ApplyMaskFile(const QString& maskFile, Bitmap& picture);

// A free name "~tmp" + n + ext in the temporary folder (n from 0 to 1000),
// registered for deletion at exit; "~tmp0" + ext, not registered, when all
// are taken.
QString NewFlashTempFileName(const QString& ext);

// What an automatic text may name: the album's title and photos.
struct TAutoTextContext {
    QString AlbumTitle;
    QString ProgramFolder;  // with a trailing "/"
    int DocWidth = 800;     // the document the text is laid out in
    int DocHeight = 600;
};

// Marks an entry that cannot be made: its row is dropped.
inline const QString MustDeleteName = QStringLiteral("<mustdelete>");

// An automatic-text entry of a settings file ("autotext:" text "$" options)
// made into a text picture: placeholders <memoN>, <titleN>, <pszN>,
// <pstimeN> (photo N from 1) and <albumtitle> filled in, "<br>" a line
// break, options size:, font:, color:, style:, fontbold ... vertical. The
// picture's temporary file, or MustDeleteName when the text names a photo
// the album does not hold or nothing can be drawn.
QString CreateAutoText(const QString& entry, const TAutoTextContext& context);

// A masked-picture entry (file "|addmask:" mask name): the file, or album
// photo N for "相册中的相片" + one character + N, cut out by the mask
// program folder + "蒙板/" + name + ".bmp", shrunk by the record's zoom
// (below 1) and into 1,024 x 1,024, saved as a temporary BMP; the record's
// Ext, Size and zoom follow it. The text before "|addmask:" when the mask or
// the picture is missing.
QString CreateMaskBmp(const QString& entry, TFlashSprinkleRcd& rcd, const QString& programFolder);
