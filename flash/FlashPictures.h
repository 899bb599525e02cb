#pragma once
// The Flash wizard's rules for the pictures made from entries of its settings
// files (media/GeneratedPictures.h): automatic texts in its default font and
// words, pictures cut out by the masks of its own mask folder, saved under its
// own temporary names.
#include "flash/FlashSprinkleRcd.h"
#include "media/GeneratedPictures.h"

#include <QString>

// The Flash wizard's rules: "宋体", "小三", "文字特效/", "没有注释信息",
// "没有标题", "未知", times as "2008年5月7日 09:03:05", values trimmed, the
// text laid out in the whole document and cropped with a margin of 0, masks
// in "蒙板/", album photos as "相册中的相片" + one character + N, temporary
// names from NewTempFileName (never a name another running copy holds).
const TGeneratedPictureRules& FlashPictureRules();

// What an automatic text may name besides the album's photos.
struct TAutoTextContext {
    QString AlbumTitle;
    QString ProgramFolder;  // with a trailing "/"
    int DocWidth = 800;     // the document the text is laid out in
    int DocHeight = 600;
};

// An automatic-text entry of a settings file ("autotext:" text "$" options)
// made into a text picture: placeholders <memoN>, <titleN>, <pszN>,
// <pstimeN> (photo N from 1, values trimmed; the time as
// "2008年5月7日 09:03:05") and <albumtitle> filled in, "<br>" a line break,
// options size: ("小三"), font: ("宋体"), color:, style: ("文字特效/"),
// fontbold ... vertical. The picture's temporary file, or MustDeleteName when
// the text names a photo the album does not hold or nothing can be drawn.
QString CreateAutoText(const QString& entry, const TAutoTextContext& context);

// A masked-picture entry (file "|addmask:" mask name): the file, or album
// photo N for "相册中的相片" + one character + N, cut out by the mask
// program folder + "蒙板/" + name + ".bmp", shrunk by the record's zoom
// (below 1) and into 1,024 x 1,024, saved as a temporary BMP; the record's
// Ext, Size and zoom follow it. The text before "|addmask:" when the mask or
// the picture is missing.
QString CreateMaskBmp(const QString& entry, TFlashSprinkleRcd& rcd, const QString& programFolder);
