/*
 * Binds the shared picture maker to the Flash wizard's own fonts, words and folders. Both creating
 * functions open the album's context, add the one shared rule set and hand the entry on to the
 * common code, which draws the text or cuts out the masked picture.
 */
#include "flash/FlashPictures.h"

#include "media/TempFiles.h"

#include "album/Settings.h"
#include "imaging/Resample.h"

#include <QFileInfo>

const TGeneratedPictureRules& FlashPictureRules()
{
    // Built once, on the first call, and shared from then on by reference, so callers must not
    // expect rules of their own.
    static const TGeneratedPictureRules rules = [] {
        TGeneratedPictureRules r;
        r.DefaultFont = QStringLiteral("宋体");
        r.DefaultSize = QStringLiteral("小三");
        r.StyleFolder = QStringLiteral("文字特效/");
        r.NoMemo = QStringLiteral("没有注释信息");
        r.NoName = QStringLiteral("没有标题");
        r.NoPhotographer = QStringLiteral("未知");
        r.TimeForm = QStringLiteral("%1年%2月%3日 %4");
        r.TrimValues = true;
        r.HalfDocument = false;
        r.CropMargin = 0;
        r.MaskFolder = QStringLiteral("蒙板/");
        r.PhotoPrefix = QStringLiteral("相册中的相片");
        r.PhotoNumberSkip = 1;
        r.Resample24 = &ShrinkBicubic24;
        r.NewTempName = NewTempFileName;
        return r;
    }();
    return rules;
}

QString CreateAutoText(const QString& entry, const TAutoTextContext& context)
{
    TGeneratedPictureContext album =
        OpenAlbumPictureContext(context.ProgramFolder, context.DocWidth, context.DocHeight);
    // The title is not part of the opened context and has to be set before the picture is made.
    album.AlbumTitle = context.AlbumTitle;
    return MakeAutoTextPicture(entry, FlashPictureRules(), album);
}

QString CreateMaskBmp(const QString& entry, TFlashSprinkleRcd& rcd, const QString& programFolder)
{
    // No text is laid out for a masked picture, so the document size is passed as 0 x 0.
    return MakeMaskedPicture(entry, {rcd.Ext, rcd.Size, rcd.ZoomX, rcd.ZoomY}, FlashPictureRules(),
                             OpenAlbumPictureContext(programFolder, 0, 0));
}
