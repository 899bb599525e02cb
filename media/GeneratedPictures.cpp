#include "media/GeneratedPictures.h"

#include "album/AlbumModel.h"
#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "imaging/CutBitmap.h"
#include "imaging/Resample.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "media/BmpExReader.h"
#include "media/GifFrames.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/DelphiStrToInt.h"
#include "platform/FontSizeText.h"
#include "platform/JpegImage.h"
#include "platform/WriteFailure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QLatin1String MaskMarker("|addmask:");
constexpr int MaxMaskedSide = 1024;
constexpr int VerticalDocumentHeight = 1200;
// The most a side may grow by a layer's zoom before the picture is fitted
// into MaxMaskedSide (a zoom read from a file may be anything).
constexpr double MaxZoomedSide = 16384;

// The value of key in the entry: from after the key (found without regard to
// case) up to the first end character after it, or to the end; "" without
// the key.
QString OptionValue(const QString& entry, QLatin1String key, QChar end)
{
    const qsizetype p = entry.indexOf(key, 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    const qsizetype from = p + key.size();
    const qsizetype e = entry.indexOf(end, from);
    return entry.mid(from, e < 0 ? -1 : e - from);
}

bool HasFlag(const QString& entry, QLatin1String word)
{
    return entry.contains(word, Qt::CaseInsensitive);
}

enum class PhotoField { Memo, Title, Photographer, ShootTime };

QString PhotoValue(const TPhotoHeader1& photo, PhotoField field, const TGeneratedPictureRules& rules)
{
    QString value, empty;
    switch (field) {
    case PhotoField::Memo:
        value = photo.Description.Get();
        // A description ending in the display-time suffix ("$" and eight
        // digits) loses its last nine characters.
        if (value.contains(QLatin1Char('$')))
            value.chop(std::min<qsizetype>(9, value.size()));
        empty = rules.NoMemo;
        break;
    case PhotoField::Title:
        value = photo.Name.Get();
        empty = rules.NoName;
        break;
    case PhotoField::Photographer:
        value = photo.Photographer.Get();
        empty = rules.NoPhotographer;
        break;
    case PhotoField::ShootTime: {
        QDateTime t = DateTimeToQt(photo.ShootTime);
        if (!t.isValid())
            t = QDateTime::currentDateTime();
        return rules.TimeForm.arg(t.date().year(), 4, 10, QLatin1Char('0'))
            .arg(t.date().month())
            .arg(t.date().day())
            .arg(t.time().toString(QStringLiteral("hh:mm:ss")));
    }
    }
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return empty;
    return rules.TrimValues ? trimmed : value;
}

// Replaces the tags "<" + kind + n + ">" of one kind as a search of every
// number from 1 to MaxAutoTextPhoto would: numbers rising, each number's tags
// all at once, a value put in is searched again only for higher numbers.
// Only the numbers present are visited. False when a number present lies
// beyond the album.
bool FillPhotoTags(QString& text, QLatin1String kind, PhotoField field, const TGeneratedPictureRules& rules,
                   const TGeneratedPictureContext& context)
{
    const QRegularExpression tag(QStringLiteral("<") + kind + QStringLiteral("([1-9][0-9]{0,4})>"),
                                 QRegularExpression::CaseInsensitiveOption);
    const int photos = context.Photos ? std::min(context.PhotoCount, static_cast<int>(context.Photos->size())) : 0;
    int done = 0;
    for (;;) {
        int next = 0;
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const int n = it.next().captured(1).toInt();
            if (n > done && n <= MaxAutoTextPhoto && (next == 0 || n < next))
                next = n;
        }
        if (next == 0)
            return true;
        if (next > photos)
            return false;
        const QString value = PhotoValue((*context.Photos)[static_cast<std::size_t>(next - 1)], field, rules);
        text.replace(QStringLiteral("<") + kind + QString::number(next) + QLatin1Char('>'), value,
                     Qt::CaseInsensitive);
        done = next;
    }
}

bool SavePicture(const Bitmap& picture, const TGeneratedPictureRules& rules, QString& fileName)
{
    const QByteArray bytes = WriteBmpStream(picture, true);
    if (bytes.isEmpty() || !rules.NewTempName || !rules.NewTempName(QStringLiteral(".bmp"), fileName) ||
        fileName.isEmpty())
        return false;
    TOutputFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit(NoStop);
}

// Fits w x h into side x side keeping its proportions: the side that exceeds
// it more decides.
void FitInto(int w, int h, int side, int& tw, int& th)
{
    const double sx = double(w) / side, sy = double(h) / side;
    if (sx >= sy) {
        tw = side;
        th = std::max(1, static_cast<int>(DelphiRound(h / sx)));
    } else {
        tw = std::max(1, static_cast<int>(DelphiRound(w / sy)));
        th = side;
    }
}

// Resamples the picture to w x h: 24-bit pictures (8-bit ones made 24-bit
// first) with the rules' bicubic resampler, 32-bit ones keeping their alpha.
bool ScalePicture(Bitmap& picture, int w, int h, const TGeneratedPictureRules& rules)
{
    Bitmap scaled;
    if (picture.Format() == PixelFormat::pf32bit) {
        if (!ResampleBicubic32(picture, scaled, w, h))
            return false;
    } else {
        if (picture.Format() != PixelFormat::pf24bit)
            picture.SetPixelFormat(PixelFormat::pf24bit);
        const auto resample = rules.Resample24 ? rules.Resample24 : &ResampleBicubic24;
        if (!resample(picture, scaled, w, h))
            return false;
    }
    picture = std::move(scaled);
    return true;
}

}  // namespace

TGeneratedPictureContext OpenAlbumPictureContext(const QString& programFolder, int clientWidth, int clientHeight)
{
    TGeneratedPictureContext context;
    context.Photos = &Photos;
    context.PhotoCount = PhotoCount;
    context.AlbumTitle = AlbumHeader.Title.Get();
    context.ProgramFolder = programFolder;
    context.ClientWidth = clientWidth;
    context.ClientHeight = clientHeight;
    return context;
}

bool RenderTextPicture(const TTextLayerRcd& info, int docWidth, int docHeight, const QString& styleFile,
                       Bitmap& picture, int cropMargin)
{
    docWidth = std::max(docWidth, 1);
    docHeight = std::max(docHeight, 1);
    TkdImageVcl image;
    // The layer is measured first (nothing of it is drawn yet) and takes its
    // style; then only what the document shows of it is drawn, and as far
    // around as its effects reach, so that large text costs what shows.
    const QRect nothing;
    if (!image.NewImage(false, 0, 32, docWidth, docHeight) || !image.AddTextLayer(0, 0, info, &nothing))
        return false;
    const int layer = image.LayersCount - 1;
    TkdLayer& l = image.Layers[static_cast<std::size_t>(layer)];
    const QSize whole = LayerPartOf(l).Whole;
    l.Left = (docWidth - whole.width()) / 2;
    l.Top = (docHeight - whole.height()) / 2;
    const bool styled = !styleFile.isEmpty() && QFileInfo(styleFile).isFile() && image.LoadLayerStyle(layer, styleFile);
    const std::optional<QRect> shown = TextShownOnCanvas(l, docWidth, docHeight, styled);
    if (!image.RenderTextLayer(layer, shown ? &*shown : nullptr))
        return false;
    if (styled)
        image.RefreshLayerEffects(layer);
    image.Layers[0].Visible = false;
    Bitmap flat;
    if (!image.FlattenToBitmap(flat, false) || flat.IsEmpty())
        return false;
    CutBitmap(flat, cropMargin);
    picture = std::move(flat);
    return true;
}

bool ApplyMaskFile(const QString& maskFile, Bitmap& picture)
{
    Bitmap mask, sized;
    if (picture.IsEmpty() || !LoadBmpFile(maskFile, mask, BmpExMaxSide))
        return false;
    ApplyGrayPalette(mask);
    if (!Resample8BitBitmap(mask, sized, picture.Width(), picture.Height()) || sized.Width() != picture.Width() ||
        sized.Height() != picture.Height())
        return false;
    const bool hadAlpha = picture.Format() == PixelFormat::pf32bit;
    picture.SetPixelFormat(PixelFormat::pf32bit);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        const std::uint8_t* m = sized.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            std::uint8_t& a = p[std::size_t(x) * 4 + 3];
            a = hadAlpha ? static_cast<std::uint8_t>((a * m[x] + 127) / 255) : m[x];
        }
    }
    return true;
}

bool ExpandAutoText(const QString& entry, const TGeneratedPictureRules& rules, const TGeneratedPictureContext& context,
                    QString& text)
{
    text = OptionValue(entry, QLatin1String("autotext:"), QLatin1Char('$'));
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    static const std::array<std::pair<QLatin1String, PhotoField>, 4> Kinds = {{
        {QLatin1String("memo"), PhotoField::Memo},
        {QLatin1String("title"), PhotoField::Title},
        {QLatin1String("psz"), PhotoField::Photographer},
        {QLatin1String("pstime"), PhotoField::ShootTime},
    }};
    for (const auto& [kind, field] : Kinds)
        if (!FillPhotoTags(text, kind, field, rules, context))
            return false;
    text.replace(QStringLiteral("<albumtitle>"), context.AlbumTitle, Qt::CaseInsensitive);
    // A text layer holds no more; longer texts lose their end.
    text = CutLayerText(text);
    return true;
}

TTextLayerRcd AutoTextRecord(const QString& entry, const QString& text, const TGeneratedPictureRules& rules,
                             const TGeneratedPictureContext& context, QString& styleFile)
{
    TTextLayerRcd info{};
    SetRecordText(info, text);
    const QString font = OptionValue(entry, QLatin1String("font:"), QLatin1Char('@'));
    info.FontName.Set(font.isEmpty() ? rules.DefaultFont : font.left(100));
    const QString color = OptionValue(entry, QLatin1String("color:"), QLatin1Char('%')).trimmed();
    info.Color = color.isEmpty() ? RgbColor(255, 0, 0) : static_cast<TColor>(DelphiStrToIntDef(color, 255));
    const QString size = OptionValue(entry, QLatin1String("size:"), QLatin1Char('#'));
    info.Size = CapTextSize(GetFontSizeEx(size.trimmed().isEmpty() ? rules.DefaultSize : size));
    info.Bold = HasFlag(entry, QLatin1String("fontbold"));
    info.Italic = HasFlag(entry, QLatin1String("fontitalic"));
    info.Underline = HasFlag(entry, QLatin1String("fontunderline"));
    info.StrikeOut = HasFlag(entry, QLatin1String("fontstrikeout"));
    info.Layout = HasFlag(entry, QLatin1String("vertical")) ? 6 : 0;
    info.Smooth = 3;
    styleFile = OptionValue(entry, QLatin1String("style:"), QLatin1Char('|'));
    if (!styleFile.isEmpty() && !QFileInfo(styleFile).isFile())
        styleFile = context.ProgramFolder + rules.StyleFolder + styleFile + QStringLiteral(".style");
    return info;
}

QString MakeAutoTextPicture(const QString& entry, const TGeneratedPictureRules& rules,
                            const TGeneratedPictureContext& context)
{
    QString text;
    if (!ExpandAutoText(entry, rules, context, text))
        return MustDeleteName;
    QString styleFile;
    const TTextLayerRcd info = AutoTextRecord(entry, text, rules, context, styleFile);
    const int clientWidth = std::max(context.ClientWidth, 1);
    const int clientHeight = std::max(context.ClientHeight, 1);
    int docWidth = clientWidth, docHeight = rules.HalfDocument ? clientHeight / 2 : clientHeight;
    if (info.Layout == 6) {
        docWidth = rules.HalfDocument ? clientWidth / 2 : clientWidth;
        docHeight = VerticalDocumentHeight;
    }
    Bitmap picture;
    QString file;
    if (!RenderTextPicture(info, docWidth, docHeight, styleFile, picture, rules.CropMargin) ||
        !SavePicture(picture, rules, file))
        return MustDeleteName;
    return file;
}

QString MaskedPicturePart(const QString& entry)
{
    const qsizetype p = entry.indexOf(MaskMarker, 0, Qt::CaseInsensitive);
    return p < 0 ? entry : entry.left(p);
}

QString MakeMaskedPicture(const QString& entry, TMaskedLayerFields layer, const TGeneratedPictureRules& rules,
                          const TGeneratedPictureContext& context)
{
    const qsizetype p = entry.indexOf(MaskMarker, 0, Qt::CaseInsensitive);
    if (p < 0)
        return entry;
    const QString pictureName = entry.left(p);
    // The mask is a name in the mask folder; one that leads out of it counts
    // as missing.
    const QString maskFolder = QDir::cleanPath(context.ProgramFolder + rules.MaskFolder);
    const QString maskFile = QDir::cleanPath(maskFolder + QLatin1Char('/') + entry.mid(p + MaskMarker.size()) +
                                             QStringLiteral(".bmp"));
    if (!maskFile.startsWith(maskFolder + QLatin1Char('/')) || !QFileInfo(maskFile).isFile())
        return pictureName;

    // The picture is drawn shrunk by the layer's zoom when that is below 1,
    // then within MaxMaskedSide: only that much of a JPEG is decoded.
    const bool zooms = layer.ZoomX < 1.0f || layer.ZoomY < 1.0f;
    const auto zoomStep = [zooms, layer](QSize size) {
        const auto zoomed = [](int side, float zoom) {
            return std::max(1, static_cast<int>(DelphiRound(std::clamp(side * double(zoom), 0.0, MaxZoomedSide))));
        };
        return zooms ? QSize(zoomed(size.width(), layer.ZoomX), zoomed(size.height(), layer.ZoomY)) : size;
    };
    const auto fitStep = [](QSize size) {
        if (size.width() <= MaxMaskedSide && size.height() <= MaxMaskedSide)
            return size;
        int w = 0, h = 0;
        FitInto(size.width(), size.height(), MaxMaskedSide, w, h);
        return QSize(w, h);
    };
    const DrawnSizeOf drawn = [&](QSize size) { return fitStep(zoomStep(size)); };
    Bitmap picture;
    QSize stored;
    const PictureKind* kind = PictureKindTaken(pictureName);
    const int numberAt = static_cast<int>(rules.PhotoPrefix.size()) + rules.PhotoNumberSkip;
    if (!rules.PhotoPrefix.isEmpty() && pictureName.size() > numberAt && pictureName.startsWith(rules.PhotoPrefix)) {
        const int n = DelphiStrToIntDef(pictureName.mid(numberAt).trimmed(), 0);
        const int photos =
            context.Photos ? std::min(context.PhotoCount, static_cast<int>(context.Photos->size())) : 0;
        if (photos < 1 || n < 1)
            return pictureName;
        if (!DecodeJpegForDrawing((*context.Photos)[static_cast<std::size_t>((n - 1) % photos)].Photo, drawn, picture,
                                  JpegImage::Turn::Upright, &stored))
            return pictureName;
    } else if (kind && kind->Kind == PictureFileKind::Gif && GifRawFrameCount(pictureName) > 1) {
        // An animated GIF keeps its own file, its frames and no mask: a mask
        // would make a still of its first frame.
        return pictureName;
    } else if (kind && kind->Kind == PictureFileKind::Bmp) {
        // A picture by what its bytes are, whatever its name says.
        if (!ReadChosenBmp(pictureName, picture, BmpExMaxSide))
            return pictureName;
        stored = QSize(picture.Width(), picture.Height());
    } else if (kind) {
        // Upright, as every picture from outside stands.
        QImage image;
        if (!ReadChosenPicture(pictureName, ReducedOrWhole(drawn), image, nullptr, &stored))
            return pictureName;
        picture = Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    } else {
        return pictureName;
    }
    if (picture.IsEmpty())
        return pictureName;
    // A picture decoded reduced is at its drawn size already; one decoded
    // whole is brought there step by step.
    if (picture.Width() != stored.width() || picture.Height() != stored.height()) {
        layer.ZoomX = layer.ZoomY = 1.0f;
    } else {
        if (zooms) {
            const QSize size = zoomStep(stored);
            if (!ScalePicture(picture, size.width(), size.height(), rules))
                return pictureName;
            layer.ZoomX = layer.ZoomY = 1.0f;
        }
        const QSize fitted = fitStep(QSize(picture.Width(), picture.Height()));
        if (fitted != QSize(picture.Width(), picture.Height())) {
            if (!ScalePicture(picture, fitted.width(), fitted.height(), rules))
                return pictureName;
            layer.ZoomX = layer.ZoomY = 1.0f;
        }
    }
    QString file;
    if (!ApplyMaskFile(maskFile, picture) || !SavePicture(picture, rules, file))
        return pictureName;
    layer.Ext.Set(QStringLiteral(".bmp"));
    layer.Size = static_cast<std::int32_t>(std::min<qint64>(QFileInfo(file).size(), INT32_MAX));
    return file;
}
