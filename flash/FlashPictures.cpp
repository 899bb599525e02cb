#include "flash/FlashPictures.h"

#include "album/Settings.h"
#include "imaging/Resample.h"

#include <QFileInfo>

const TGeneratedPictureRules& FlashPictureRules()
{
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
        r.NewTempName = [](const QString& ext, QString& fileName) {
            fileName = NewFlashTempFileName(ext);
            return !fileName.isEmpty();
        };
        return r;
    }();
    return rules;
}

QString NewFlashTempFileName(const QString& ext)
{
    QString folder;
    GetTempFolder(folder);
    for (int n = 0; n <= 1000; ++n) {
        const QString name = folder + QStringLiteral("~tmp%1").arg(n) + ext;
        if (!QFileInfo::exists(name)) {
            RegisterTempFile(name);
            return name;
        }
    }
    return folder + QStringLiteral("~tmp0") + ext;
}

QString CreateAutoText(const QString& entry, const TAutoTextContext& context)
{
    TGeneratedPictureContext album =
        OpenAlbumPictureContext(context.ProgramFolder, context.DocWidth, context.DocHeight);
    album.AlbumTitle = context.AlbumTitle;
    return MakeAutoTextPicture(entry, FlashPictureRules(), album);
}

QString CreateMaskBmp(const QString& entry, TFlashSprinkleRcd& rcd, const QString& programFolder)
{
    return MakeMaskedPicture(entry, {rcd.Ext, rcd.Size, rcd.ZoomX, rcd.ZoomY}, FlashPictureRules(),
                             OpenAlbumPictureContext(programFolder, 0, 0));
}
