#include "flash/FlashPictures.h"

#include "app/AlbumModel.h"
#include "app/Settings.h"
#include "flash/BmpEx.h"
#include "imaging/CutBitmap.h"
#include "imaging/kdImageText.h"
#include "imaging/Resample.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/DelphiStrToInt.h"
#include "platform/FontSizeText.h"
#include "platform/JpegImage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString AlbumPhotoPrefix = QStringLiteral("相册中的相片");
constexpr int MaxMaskedSide = 1024;
constexpr int MaxPlaceholderPhoto = 20000;

bool SaveBmp(const Bitmap& picture, const QString& fileName)
{
    const QByteArray bytes = WriteBmpStream(picture);
    QSaveFile file(fileName);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The value of key in the entry: from after the key (found in the lower-case
// text) up to the first end character after it, or to the end.
QString OptionValue(const QString& entry, const QString& lower, const QString& key, QChar end)
{
    const int p = lower.indexOf(key);
    if (p < 0)
        return QString();
    const int from = p + static_cast<int>(key.size());
    const int e = entry.indexOf(end, from);
    return entry.mid(from, e < 0 ? -1 : e - from);
}

QString PhotoText(int n, int field)
{
    const TPhotoHeader1& p = Photos[static_cast<std::size_t>(n - 1)];
    QString text;
    switch (field) {
    case 0: {
        text = p.Description.Get();
        if (text.contains(QLatin1Char('$')))
            text.chop(std::min<qsizetype>(9, text.size()));
        text = text.trimmed();
        return text.isEmpty() ? QStringLiteral("没有注释信息") : text;
    }
    case 1:
        text = p.Name.Get().trimmed();
        return text.isEmpty() ? QStringLiteral("没有标题") : text;
    case 2:
        text = p.Photographer.Get().trimmed();
        return text.isEmpty() ? QStringLiteral("未知") : text;
    default: {
        QDateTime t = DateTimeToQt(p.ShootTime);
        if (!t.isValid())
            t = QDateTime::currentDateTime();
        return QStringLiteral("%1年%2月%3日 %4")
            .arg(t.date().year())
            .arg(t.date().month())
            .arg(t.date().day())
            .arg(t.time().toString(QStringLiteral("hh:mm:ss")));
    }
    }
}

// Fills the photo placeholders; false when one names a photo the album lacks.
bool FillPlaceholders(QString& text)
{
    static const char* const Names[] = {"memo", "title", "psz", "pstime"};
    for (int field = 0; field < 4; ++field) {
        const QRegularExpression re(QStringLiteral("<") + QString::fromLatin1(Names[field]) + QStringLiteral("(\\d+)>"),
                                    QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            bool ok = false;
            const int n = m.captured(1).toInt(&ok);
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            if (!ok || n < 1 || n > MaxPlaceholderPhoto) {
                out += m.captured(0);
                continue;
            }
            if (n > PhotoCount || n > static_cast<int>(Photos.size()))
                return false;
            out += PhotoText(n, field);
        }
        text = out + text.mid(last);
    }
    return true;
}

// Fits w x h into side x side keeping its proportions.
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

}  // namespace

bool RenderTextPicture(const TTextLayerRcd& info, int docWidth, int docHeight, const QString& styleFile,
                       Bitmap& picture)
{
    TkdImageVcl image;
    if (!image.NewImage(false, 0, 32, std::max(docWidth, 1), std::max(docHeight, 1)) ||
        !image.AddTextLayer(0, 0, info))
        return false;
    const int layer = image.LayersCount - 1;
    if (!image.RenderTextLayer(layer))
        return false;
    if (!styleFile.isEmpty() && QFileInfo(styleFile).isFile())
        image.LoadLayerStyle(layer, styleFile);
    TkdLayer& l = image.Layers[static_cast<std::size_t>(layer)];
    if (l.Bitmap) {
        l.Left = (std::max(docWidth, 1) - l.Bitmap->Width()) / 2;
        l.Top = (std::max(docHeight, 1) - l.Bitmap->Height()) / 2;
    }
    image.Layers[0].Visible = false;
    Bitmap flat;
    if (!image.FlattenToBitmap(flat, false) || flat.IsEmpty())
        return false;
    CutBitmap(flat);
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
    const QString lower = entry.toLower();
    QString text = OptionValue(entry, lower, QStringLiteral("autotext:"), QLatin1Char('$'));
    text.replace(QRegularExpression(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\r\n"));
    if (!FillPlaceholders(text))
        return MustDeleteName;
    text.replace(QRegularExpression(QStringLiteral("<albumtitle>"), QRegularExpression::CaseInsensitiveOption),
                 context.AlbumTitle);

    TTextLayerRcd info{};
    SetRecordText(info, text);
    const QString font = OptionValue(entry, lower, QStringLiteral("font:"), QLatin1Char('@'));
    info.FontName.Set(font.isEmpty() ? QStringLiteral("宋体") : font.left(100));
    const QString color = OptionValue(entry, lower, QStringLiteral("color:"), QLatin1Char('%'));
    info.Color = color.isEmpty() ? RgbColor(255, 0, 0) : static_cast<TColor>(DelphiStrToIntDef(color.trimmed(), 255));
    const QString size = OptionValue(entry, lower, QStringLiteral("size:"), QLatin1Char('#'));
    info.Size = CapTextSize(GetFontSizeEx(size.isEmpty() ? QStringLiteral("小三") : size));
    info.Bold = lower.contains(QLatin1String("fontbold"));
    info.Italic = lower.contains(QLatin1String("fontitalic"));
    info.Underline = lower.contains(QLatin1String("fontunderline"));
    info.StrikeOut = lower.contains(QLatin1String("fontstrikeout"));
    const bool vertical = lower.contains(QLatin1String("vertical"));
    info.Layout = vertical ? 6 : 0;
    info.Smooth = 3;
    QString style = OptionValue(entry, lower, QStringLiteral("style:"), QLatin1Char('|'));
    if (!style.isEmpty() && !QFileInfo(style).isFile())
        style = context.ProgramFolder + QStringLiteral("文字特效/") + style + QStringLiteral(".style");

    Bitmap picture;
    if (!RenderTextPicture(info, context.DocWidth, vertical ? 1200 : context.DocHeight, style, picture))
        return MustDeleteName;
    const QString file = NewFlashTempFileName(QStringLiteral(".bmp"));
    return SaveBmp(picture, file) ? file : MustDeleteName;
}

QString CreateMaskBmp(const QString& entry, TFlashSprinkleRcd& rcd, const QString& programFolder)
{
    const QString marker = QStringLiteral("|addmask:");
    const int p = entry.indexOf(marker, 0, Qt::CaseInsensitive);
    const QString fileName = p < 0 ? entry : entry.left(p);
    if (p < 0)
        return fileName;
    const QString maskFile = programFolder + QStringLiteral("蒙板/") + entry.mid(p + marker.size()) + QStringLiteral(".bmp");
    if (!QFileInfo(maskFile).isFile())
        return fileName;

    Bitmap picture;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // The prefix, one separator character and the photo number.
    if (fileName.size() >= AlbumPhotoPrefix.size() + 2 && fileName.startsWith(AlbumPhotoPrefix)) {
        const int n = DelphiStrToIntDef(fileName.mid(AlbumPhotoPrefix.size() + 1).trimmed(), 0);
        if (PhotoCount < 1 || n < 1 || static_cast<int>(Photos.size()) < PhotoCount)
            return fileName;
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(Photos[static_cast<std::size_t>((n - 1) % PhotoCount)].Photo) || !jpeg.Decode(picture))
            return fileName;
    } else if (ext == QLatin1String("bmp")) {
        if (!LoadBmpFile(fileName, picture, BmpExMaxSide))
            return fileName;
    } else if (ext == QLatin1String("jpg")) {
        JpegImage jpeg;
        if (!jpeg.LoadFromFile(fileName) || !jpeg.Decode(picture))
            return fileName;
    } else {
        return fileName;
    }
    if (picture.IsEmpty())
        return fileName;
    auto scaleTo = [&picture](int w, int h) {
        Bitmap scaled;
        if (picture.Format() == PixelFormat::pf24bit && ShrinkBicubic24(picture, scaled, w, h) && !scaled.IsEmpty())
            picture = std::move(scaled);
        else
            picture = Bitmap::FromQImage(picture.Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                         picture.Format() == PixelFormat::pf32bit ? PixelFormat::pf32bit
                                                                                  : PixelFormat::pf24bit);
    };
    if (rcd.ZoomX < 1.0f || rcd.ZoomY < 1.0f) {
        scaleTo(std::max(1, static_cast<int>(DelphiRound(picture.Width() * double(rcd.ZoomX)))),
                std::max(1, static_cast<int>(DelphiRound(picture.Height() * double(rcd.ZoomY)))));
        rcd.ZoomX = rcd.ZoomY = 1.0f;
    }
    if (picture.Width() > MaxMaskedSide || picture.Height() > MaxMaskedSide) {
        int tw = 0, th = 0;
        FitInto(picture.Width(), picture.Height(), MaxMaskedSide, tw, th);
        scaleTo(tw, th);
        rcd.ZoomX = rcd.ZoomY = 1.0f;
    }
    if (!ApplyMaskFile(maskFile, picture))
        return fileName;
    const QString file = NewFlashTempFileName(QStringLiteral(".bmp"));
    if (!SaveBmp(picture, file))
        return fileName;
    rcd.Ext.Set(QStringLiteral(".bmp"));
    rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
    return file;
}
