/*
 * Binds the enhanced wizard's fixed rules to the shared picture makers: both creators pass on the
 * spec and the caller's context together with one common rules object.
 */
#include "enhanced/GeneratedSprinkles.h"

#include "imaging/Resample.h"
#include "media/TempFiles.h"

const TGeneratedPictureRules& EnhancedPictureRules()
{
    // The lambda fills the rules on the first call only; later calls return the same object, so
    // the reference stays valid until the program ends.
    static const TGeneratedPictureRules rules = [] {
        TGeneratedPictureRules r;
        r.DefaultFont = QStringLiteral("Tahoma");
        r.DefaultSize = QStringLiteral("16");
        r.StyleFolder = QStringLiteral("Text effects/");
        r.NoMemo = QStringLiteral("No memo");
        r.NoName = QStringLiteral("No name");
        r.NoPhotographer = QStringLiteral("unknow");
        r.TimeForm = QStringLiteral("%1/%2/%3 %4");
        r.TrimValues = false;
        r.HalfDocument = true;
        r.CropMargin = 6;
        r.MaskFolder = QStringLiteral("Mask/");
        r.PhotoPrefix = QStringLiteral("Photo #");
        r.PhotoNumberSkip = 0;
        r.Resample24 = &ResampleBicubic24;
        r.NewTempName = &NewTempFileName;
        return r;
    }();
    return rules;
}

QString CreateAutoText(const QString& spec, const TGeneratedPictureContext& context)
{
    return MakeAutoTextPicture(spec, EnhancedPictureRules(), context);
}

QString CreateMaskBmp(const QString& spec, TSprinkleRcd& layer, const TGeneratedPictureContext& context)
{
    // Only these four fields of layer are handed over, so the rest of the record stays as the
    // caller set it.
    return MakeMaskedPicture(spec, {layer.Ext, layer.Size, layer.ZoomX, layer.ZoomY}, EnhancedPictureRules(),
                             context);
}
