/*
 * Draws the wizard's caption into a bitmap of its own. The settings become a text record and a
 * style file, which are rendered into a text layer of a temporary image; that image is flattened
 * without its background and passed through CutBitmap. If a drawing step fails, the result is an
 * empty Bitmap.
 */
#include "enhanced/CaptionPicture.h"

#include "enhanced/WizardPreviewRules.h"
#include "enhanced/WizardSettings.h"
#include "imaging/CutBitmap.h"
#include "imaging/kdImageVcl.h"
#include "platform/FontSizeText.h"

TTextLayerRcd CaptionTextRecord(const TWizardSettings& s)
{
    return CaptionTextRecord(s.Edit1, s.Cb1.Text, s.CorBox1, GetFontSizeEx(s.Cb2.Text), s.Ck2, s.Ck3, s.Ck4, s.Ck5);
}

QString CaptionStyleFile(const TWizardSettings& s, const QString& programFolder, const QString& editorFolder)
{
    // The effects are listed afresh on each call, so the count matches what the two folders hold
    // now.
    const int count = static_cast<int>(TextEffectItems(programFolder, editorFolder).size());
    return TextEffectStyleFile(s.Cb3.ItemIndex, count, s.Cb3.Text, s.Cb3Hint, programFolder, editorFolder);
}

Bitmap CaptionPicture(const TWizardSettings& s, const QString& programFolder, const QString& editorFolder)
{
    TkdImageVcl image;
    // The background only gives the text layer its place; it is left out of
    // the picture.
    if (!image.NewImage(true, 0xFFFFFF, 24, CaptionViewWidth, CaptionViewHeight) ||
        !image.AddTextLayer(0, 0, CaptionTextRecord(QStringLiteral(" "), QStringLiteral("Tahoma"), 0, 18, false,
                                                    false, false, false)) ||
        !RenderCaptionLayer(image, CaptionTextRecord(s), CaptionStyleFile(s, programFolder, editorFolder),
                            CaptionViewWidth, CaptionViewHeight))
        return Bitmap();
    // Hidden only after the caption is rendered and before flattening, so that the white
    // background does not end up in the result.
    image.Layers[0].Visible = false;
    Bitmap caption;
    if (!image.FlattenToBitmap(caption, false))
        return Bitmap();
    CutBitmap(caption, 0);
    return caption;
}
