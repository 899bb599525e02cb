/*
 * Previews one embellishment in a GL window and holds the rules for its size, resting place and
 * motion. Init binds the engine. LoadSprinkle then fills WorkSprinkle and builds the texture
 * through MakeTexData, LoadSheet and StartTexData; ShowSprinkle passes both to the engine,
 * Timer1Timer draws the frames and HideSprinkleEx starts the disappearance. LoadSprinkle clears
 * the effects, so RefShowHideEff or ApplyLook has to fill the record after it. 3D scenes bypass
 * the texture and go through ShowScene. PreviewState is 0 with nothing shown, 1 after a show and 2
 * after a hide.
 */
#include "dialogmodels/SprinklePreview.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "dialogmodels/PreviewTextureFile.h"

#include "enhanced/EnhancedRecords.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardPreviewRules.h"
#include "gl/GlTarget.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/SceneGL.h"
#include "gl/ScenePictureSize.h"
#include "gl/qzSlideClass.h"
#include "imaging/Resample.h"
#include "media/GifFrameSheet.h"
#include "media/GifFrames.h"
#include "media/SoundTools.h"
#include "media/VideoReader.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "player/AlbumPlayTables.h"
#include "player/LayerTexture.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The preview uses this one engine key for whatever it shows, so ShowSprinkle has to free it
// before it creates the next embellishment.
constexpr int PreviewKey = 1;

int Rnd(long double v)
{
    return static_cast<int>(DelphiRound(v));
}

QString LowerExt(const QString& fileName)
{
    // Goes by the name alone, unlike FileKindExtension: "Room.QZ3DS" gives ".qz3ds", and a name
    // without a suffix gives an empty text instead of a lone dot.
    return QFileInfo(fileName).suffix().isEmpty() ? QString()
                                                  : QStringLiteral(".") + QFileInfo(fileName).suffix().toLower();
}

bool IsSceneExt(const QString& ext)
{
    return ext == QLatin1String(".qz3ds");
}

// A new file forgets the 3D text changes made for the one before.
void ClearSceneTextSet(TSprinkleDialogResult& d)
{
    for (TSceneTextLine& line : d.SceneTexts)
        line.ReSet = 0;
}

bool IsVideoExt(const QString& ext)
{
    static const QStringList videos = {".avi", ".mpg", ".mpeg", ".mov", ".mp4", ".wmv",
                                       ".qzv", ".3gp", ".flv", ".f4v", ".vob"};
    return videos.contains(ext);
}

// The top-left frame of a sheet.
Bitmap FirstFrame(const Bitmap& sheet, int w, int h)
{
    if (sheet.IsEmpty())
        return Bitmap();
    // A frame size of 0 or less stands for the whole side, and one larger than the sheet is cut to
    // it, so the copy stays inside the picture.
    w = w > 0 ? std::min(w, sheet.Width()) : sheet.Width();
    h = h > 0 ? std::min(h, sheet.Height()) : sheet.Height();
    if (w == sheet.Width() && h == sheet.Height())
        return sheet;   // shares the pixels until either side changes them
    return Bitmap::FromQImage(sheet.Image().copy(0, 0, w, h), sheet.Format());
}

} // namespace

Bitmap UnsupportedVideoPicture(QSize size, int pointSize)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font;
    font.setPointSize(pointSize);
    p.setFont(font);
    p.setPen(Qt::red);
    // drawText takes the baseline, so the ascent is added to put the top of the text 10 pixels
    // below the edge.
    p.drawText(QPoint(10, 10 + p.fontMetrics().ascent()), QStringLiteral("Unsupported video format!"));
    // The painter has to let go of the image before its pixels are used.
    p.end();
    return Bitmap::FromQImage(image, PixelFormat::pf24bit);
}

// ---- Pure rules ------------------------------------------------------------------

int SprinkleFileKind(const QString& fileName)
{
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    // LoadSprinkle stores the result as ImgType and acts on it: 10 marks a video, 0 a picture to
    // be read the way a BMP is, and -1 a file of no known kind.
    if (ext == QLatin1String(".jpg"))
        return 1;
    if (ext == QLatin1String(".gif"))
        return 2;
    if (ext == QLatin1String(".bmpex"))
        return 3;
    if (IsVideoExt(ext))
        return 10;
    // Every other picture kind the program reads is drawn as a BMP is.
    return PictureKindTaken(fileName) ? 0 : -1;
}

void BlendFactorsOfItem(int item, std::int32_t& srcMode, std::int32_t& dstMode)
{
    // An index outside the table, such as the -1 of a list without a selection, falls back to item
    // 0, the normal mode.
    if (item < 0 || item >= static_cast<int>(BlendModes.size()))
        item = 0;
    srcMode = BlendModes[static_cast<std::size_t>(item)].SrcMode;
    dstMode = BlendModes[static_cast<std::size_t>(item)].DstMode;
}

// Works out the size drawn in the window. autoZoom goes before autoZoomEx, and the zoom factors
// count when neither applies. With autoZoom but an empty window or picture the later branches
// decide.
QSize SprinkleShowSize(bool autoZoom, bool autoZoomEx, float zoomX, float zoomY, int imgW, int imgH, int W, int H)
{
    int d = imgW, e = imgH;
    if (autoZoom && W > 0 && H > 0 && d > 0 && e > 0) {
        const double kx = double(d) / W, ky = double(e) / H;
        // The side that fills more of the window sets the scale, which keeps the proportions and
        // the whole picture in view. 400 x 300 in 800 x 450 has kx 0.5 and ky 0.667, so the height
        // becomes 450 and the width 600.
        if (ky > kx) {
            e = H;
            d = Rnd(d / ky);
        } else {
            d = W;
            e = Rnd(e / kx);
        }
    } else if (autoZoomEx) {
        // Fills the window without regard to the picture's proportions.
        d = W;
        e = H;
    } else {
        // A factor of 0 or less leaves its side at the picture's size, and a tiny one still leaves
        // 1 pixel.
        if (zoomX > 0)
            d = std::max(1, Rnd(static_cast<long double>(imgW) * zoomX));
        if (zoomY > 0)
            e = std::max(1, Rnd(static_cast<long double>(imgH) * zoomY));
    }
    return {d, e};
}

// Returns the upper left corner of the layer. The margin m applies at the edges a position
// touches; centred coordinates ignore it and turn negative when the layer is larger than the
// window.
QPoint SprinkleRestPosition(int posX, std::int32_t posY, QSize size, int W, int H, int m)
{
    const int d = size.width(), e = size.height();
    switch (posX) {
    case 1: return {m, m};
    case 2: return {m, (H - e) / 2};
    case 3: return {m, H - e - m};
    case 4: return {(W - d) / 2, H - e - m};
    case 5: return {W - d - m, H - e - m};
    case 6: return {W - d - m, (H - e) / 2};
    case 7: return {W - d - m, m};
    case 8: return {(W - d) / 2, m};
    case 9: {
        // The custom position is in thousandths of the window and takes no account of the layer's
        // size: X = 250 in a window 800 wide puts the left side at 200.
        const TPackedPos p = UnpackPos(posY);
        return {Rnd(static_cast<long double>(W) * p.X / 1000), Rnd(static_cast<long double>(H) * p.Y / 1000)};
    }
    default: return {(W - d) / 2, (H - e) / 2};
    }
}

QPoint SprinkleHideAnchor(int posX, std::int32_t posY, QSize size, int W, int H)
{
    // Margin 0 puts the anchor flush with the edge, while ShowSprinkle rests the layer Margin
    // pixels away from it.
    return SprinkleRestPosition(posX, posY, size, W, H, 0);
}

namespace {

// Flags the additional effects and angles add to an effect other than none.
int ExtraFlags(bool alpha, bool fadeEffect, bool x, bool y, bool z, int ax, int ay, int az, bool z1, bool z2)
{
    int f = 0;
    // Effect 1 already carries the fade bit from EffectMotion, so it is added for the other
    // effects only.
    if (!fadeEffect && alpha)
        f |= 1;
    if (x || y || z || ax || ay || az)
        f |= 8;
    // The bits add up: effect 3 starts with 16, and with transparency and a turn about one axis it
    // ends as 16 + 1 + 8 = 25.
    if (z1 || z2)
        f |= 16;
    return f;
}

} // namespace

namespace {

// The point an effect moves from (appear) or to (disappear): effects 2..9
// the off-screen corners and edges, 12..15 the edges in line with ref, 16
// the given point in thousandths of the window; the others ref itself with
// flags 0 (none), 1 (fade) or 16. Effect 10 sets z1, 11 sets z2.
TSprinkleMotion EffectMotion(int effect, QPoint ref, QSize size, int W, int H, int pointX, int pointY,
                             std::uint8_t& z1, std::uint8_t& z2)
{
    const int d = size.width(), e = size.height();
    // Starts at ref with flag 16, so that a case names only what differs from that.
    TSprinkleMotion m{ref, 16};
    switch (effect) {
    case 0: m.Flags = 0; break;
    case 1: m.Flags = 1; break;
    // The points are upper left corners. -d and -e put the layer just outside the window, while W
    // + d and H + e lie one layer size beyond the far edge: 200 wide in a window of 800, it starts
    // at x = 1000.
    case 2: m.At = {-d, -e}; break;
    case 3: m.At = {-d, (H - e) / 2}; break;
    case 4: m.At = {-d, H + e}; break;
    case 5: m.At = {(W - d) / 2, H + e}; break;
    case 6: m.At = {W + d, H + e}; break;
    case 7: m.At = {W + d, (H - e) / 2}; break;
    case 8: m.At = {W + d, -e}; break;
    case 9: m.At = {(W - d) / 2, -e}; break;
    // z1 and z2 refer to fields of the caller's record. Effects 10 and 11 thereby overwrite the
    // dialog's choice there, and the engine call later reads the result from the record.
    case 10: z1 = 1; z2 = 0; break;
    case 11: z1 = 0; z2 = 1; break;
    // Effects 12 to 15 keep one coordinate of ref, so the layer travels straight along one axis,
    // whatever its resting place.
    case 12: m.At = {ref.x(), -e}; break;
    case 13: m.At = {ref.x(), H + e}; break;
    case 14: m.At = {-d, ref.y()}; break;
    case 15: m.At = {W + d, ref.y()}; break;
    case 16:
        m.At = {Rnd(static_cast<long double>(W) * pointX / 1000), Rnd(static_cast<long double>(H) * pointY / 1000)};
        break;
    default: m.Flags = 0; break;
    }
    return m;
}

} // namespace

TSprinkleMotion SprinkleAppearMotion(TSprinkleRcd& w, QPoint rest, QSize size, int W, int H)
{
    // This call has to come before ExtraFlags, because it may change ShowWithZ1 and ShowWithZ2,
    // which are read there. Effect 0 gets no extra flags, so its motion stays at flags 0.
    TSprinkleMotion m = EffectMotion(w.ShowEff, rest, size, W, H, w.ShowPosX, w.ShowPosY, w.ShowWithZ1, w.ShowWithZ2);
    if (w.ShowEff >= 1)
        m.Flags |= ExtraFlags(w.ShowWithAlpha, w.ShowEff == 1, w.ShowWithXRc, w.ShowWithYRc, w.ShowWithZRc, w.ShowXRc,
                              w.ShowYRc, w.ShowZRc, w.ShowWithZ1, w.ShowWithZ2);
    return m;
}

TSprinkleMotion SprinkleHideMotion(TSprinkleRcd& w, QPoint anchor, QSize size, int W, int H)
{
    // Mirrors SprinkleAppearMotion with the Hide fields; the point returned is where the layer
    // goes, not where it starts.
    TSprinkleMotion m = EffectMotion(w.HideEff, anchor, size, W, H, w.HidePosX, w.HidePosY, w.HideWithZ1, w.HideWithZ2);
    if (w.HideEff >= 1)
        m.Flags |= ExtraFlags(w.HideWithAlpha, w.HideEff == 1, w.HideWithXRc, w.HideWithYRc, w.HideWithZRc, w.HideXRc,
                              w.HideYRc, w.HideZRc, w.HideWithZ1, w.HideWithZ2);
    return m;
}

// Copies the dialog's effect choices into the record. The turning angles ShowXRc to HideZRc are
// not set here and keep the values the record holds.
void RefShowHideEff(TSprinkleRcd& w, const TSprinkleDialogResult& d)
{
    w.ShowEff = d.Cb3;
    w.HideEff = d.Cb4;
    int ms = 0;
    // A time text that cannot be read counts as 0 ms, so a bad entry cannot pass on the value left
    // in ms by the other one.
    w.ShowEffTM = SecondsTextToMs(d.Edit1, ms) ? ms : 0;
    w.HideEffTM = SecondsTextToMs(d.Edit2, ms) ? ms : 0;
    const TAddEffectFlags show = AddEffectFlags(d.ComboBox1, d.ComboBox1Text);
    const TAddEffectFlags hide = AddEffectFlags(d.ComboBox2, d.ComboBox2Text);
    w.ShowWithAlpha = show.Alpha;
    w.ShowWithXRc = show.X;
    w.ShowWithYRc = show.Y;
    w.ShowWithZRc = show.Z;
    w.ShowWithZ1 = show.Z1;
    w.ShowWithZ2 = show.Z2;
    w.HideWithAlpha = hide.Alpha;
    w.HideWithXRc = hide.X;
    w.HideWithYRc = hide.Y;
    w.HideWithZRc = hide.Z;
    w.HideWithZ1 = hide.Z1;
    w.HideWithZ2 = hide.Z2;
    // The dialog holds fractions of the window and the record thousandths: 0.25 becomes 250, which
    // EffectMotion divides by 1000 again for effect 16.
    w.ShowPosX = Rnd(static_cast<long double>(d.ShowFromX) * 1000);
    w.ShowPosY = Rnd(static_cast<long double>(d.ShowFromY) * 1000);
    w.HidePosX = Rnd(static_cast<long double>(d.HideToX) * 1000);
    w.HidePosY = Rnd(static_cast<long double>(d.HideToY) * 1000);
}

QString VideoLengthText(int ms)
{
    QString clock;
    FormatPlayTime(ms, clock);
    // FormatFloat("#.###"): up to three decimals, none when they are zero.
    QString secs = QLocale::c().toString(ms / 1000.0, 'f', 3);
    // Stops as soon as the point is gone, so zeros before it are kept: "100.000" ends as "100" and
    // "12.500" as "12.5".
    while (secs.contains(QLatin1Char('.')) && (secs.endsWith(QLatin1Char('0')) || secs.endsWith(QLatin1Char('.'))))
        secs.chop(1);
    return QStringLiteral("Video length:") + clock + QStringLiteral(" (") + secs + QStringLiteral(" s)");
}

// ---- The preview -----------------------------------------------------------------

TSprinklePreview::TSprinklePreview(TqzPlayClock* clock) : engine_(std::make_unique<TqzSlideClass>(clock)) {}

TSprinklePreview::~TSprinklePreview()
{
    Free();
}

bool TSprinklePreview::IsBound() const
{
    return bound_;
}

bool TSprinklePreview::Init(GlTarget& target, QSize albumSize, int photoPercent, bool softwareRenderer)
{
    // A second Init starts from nothing. When binding fails below, bound_ stays false, and the
    // methods that need the engine return early.
    Free();
    ErrorText.clear();
    if (softwareRenderer)
        TqzSlideClass::SetTextureQuality(0);
    if (!engine_->InitRender(target)) {
        ErrorText = engine_->ErrorText;
        return false;
    }
    bound_ = true;
    engine_->AlwaysNewTex = true;
    // Photo slots of 3D scenes show album photos, numbered round the album.
    engine_->OnMVGetPhoto = [this](TqzSlideClass*, int& photoIndex, Bitmap& dest, float, bool, bool, bool) {
        // Returning here leaves dest as the engine passed it. Negative indexes are sorted out
        // before the modulo, which would keep them negative.
        if (PhotoCount <= 0 || !PhotoJpeg || photoIndex < 0)
            return;
        // With 3 photos, slot index 5 shows photo 2. PhotoCount and PhotoJpeg are read at the time
        // of the call, so they may be set after Init.
        photoIndex %= PhotoCount;
        DecodeScenePhoto(PhotoJpeg(photoIndex), dest);
    };
    const int W = engine_->RenderWidth, H = engine_->RenderHeight;
    // The preview's scale against the album: 400 pixels for an album 1600 wide gives 0.25.
    // LoadSprinkle multiplies the dialog's factors by it.
    ViewZoom = albumSize.width() > 0 ? static_cast<float>(W) / albumSize.width() : 1.0f;
    engine_->PhotoAreaWidth = Rnd(static_cast<long double>(photoPercent) / 100 * W);
    engine_->PhotoAreaHeight = Rnd(static_cast<long double>(photoPercent) / 100 * H);
    // A gradient plane with black, blue, green and red corners.
    engine_->BackType = 1;
    engine_->BackCorners = {TRgba{0, 0, 0, 1}, TRgba{0, 0, 1, 1}, TRgba{0, 1, 0, 1}, TRgba{1, 0, 0, 1}};
    engine_->SetupBackground();
    const QString folder = PrivateTempFolder();
    // Without a temporary folder TexFile stays empty, and StartTexData then refuses to build a
    // texture.
    TexFile = folder.isEmpty() ? QString() : IncludeTrailingSlash(folder) + QStringLiteral("~qztmpTex.texdat");
    return true;
}

void TSprinklePreview::Free()
{
    if (!bound_)
        return;
    // Disabled keeps Timer1Timer from drawing while the engine is taken apart. Videos and scene
    // textures are released before FreeRender ends the rendering they belong to.
    engine_->Disabled = true;
    engine_->FreeVideoSprinkles();
    engine_->ReleaseSceneTextures();
    engine_->FreeRender();
    engine_->Disabled = false;
    bound_ = false;
    PreviewState = 0;
    PreviewRectValid = false;
    // Dropped before the file is removed, because a write still running could bring the file back.
    texFile_.Drop();
    texBytes_ = {};
    texPicture_ = Bitmap();
    if (!TexFile.isEmpty())
        QFile::remove(TexFile);
}

void TSprinklePreview::Timer1Timer()
{
    // InFrame keeps a timer tick that arrives during a frame from starting a second one inside it.
    if (!bound_ || engine_->Disabled || engine_->InFrame)
        return;
    engine_->RenderFrame();
}

// Rebuilds WorkSprinkle for a file and makes its texture. Position, margin, mask and turning
// fields are not filled here, so they keep what the caller or an earlier step stored.
bool TSprinklePreview::LoadSprinkle(const QString& fileName, const TSprinkleDialogResult& d)
{
    Panel7Hint = fileName;
    if (!bound_)
        return false;
    TSprinkleRcd& w = WorkSprinkle;
    const QString ext = FileKindExtension(fileName);
    const int kind = SprinkleFileKind(fileName);
    int frameW = 0, frameH = 0, delay = 0, mediaKind = 0;
    // Only these kinds are asked for a frame size and delay. For the others the zeros remain, and
    // LoadSheet finds the size itself.
    if (kind == 0 || kind == 1)
        GetActImageInfo(fileName, mediaKind, frameW, frameH, delay);
    w.Ext.Set(ext.left(5));
    w.PhotoID = 0;
    if (ext == QLatin1String(".pho"))
        w.PhotoID = QFileInfo(fileName).completeBaseName().toInt();
    // A photo file carries the photo's number as its name: "12.pho" gives PhotoID 12, and a name
    // that is no number gives 0.
    w.isVideo = kind == 10 ? 1 : 0;
    w.VideoUrl.Set(kind == 10 ? fileName.left(255) : QString());
    w.ImgType = kind;
    w.ImgW = frameW;
    w.ImgH = frameH;
    w.ImgTM = delay;
    w.Type = d.Cb5;
    // Effects of the embellishment before are cleared; RefShowHideEff or ApplyLook sets new ones
    // before the show.
    w.ShowEff = w.HideEff = w.ShowEffTM = w.HideEffTM = 0;
    w.Alpha = d.SpinEdit[4];
    // With a view scale of 0.25 and a dialog factor of 2 the layer is drawn at 0.5, which matches
    // its share of the album window.
    w.ZoomX = ViewZoom * d.CurScaleX;
    w.ZoomY = ViewZoom * d.CurScaleY;
    BlendFactorsOfItem(d.ComboBox3, w.SrcMode, w.DstMode);
    // PNG, TIFF and WebP pictures are read like BMP ones.
    if (kind == 0)
        w.Ext.Set(QStringLiteral(".bmp"));
    // The mask settings come from WorkSprinkle and not from d, so they have to be in place before
    // this method is called.
    const TMaskChoice mask{w.UseMask, w.MaskFile.Get(), w.MaskSize};
    return MakeTexData(fileName, mask.MaskFile, mask.UseMask != 0);
}

// Reads the file into one sheet of frames, choosing the reader by WorkSprinkle.Ext. On success
// ImgW and ImgH hold the size of one frame, SheetFrameCount and FrameDelays describe the frames,
// and PictureBmp shows the first one.
bool TSprinklePreview::LoadSheet(const QString& fileName, Bitmap& sheet)
{
    TSprinkleRcd& w = WorkSprinkle;
    const QString ext = w.Ext.Get();
    // Reset before the reading, so that a still picture does not keep the delays or the length of
    // a video loaded earlier.
    FrameDelays.clear();
    SheetFrameCount = 1;
    VideoLengthMs = -1;
    VideoText.clear();
    // Common end for pictures without their own frame list. A frame size that is missing or larger
    // than the sheet becomes the whole side, which also keeps the divisions below from dividing by
    // zero.
    auto asStill = [&](const Bitmap& picture) {
        sheet = picture;
        if (sheet.IsEmpty())
            return false;
        if (w.ImgW <= 0 || w.ImgW > sheet.Width())
            w.ImgW = sheet.Width();
        if (w.ImgH <= 0 || w.ImgH > sheet.Height())
            w.ImgH = sheet.Height();
        // A sheet of 400 x 300 with frames of 100 x 100 holds 4 x 3 = 12 frames, each shown for
        // ImgTM.
        SheetFrameCount = std::max(1, (sheet.Width() / w.ImgW) * (sheet.Height() / w.ImgH));
        FrameDelays.assign(static_cast<std::size_t>(SheetFrameCount),
                           static_cast<std::uint16_t>(std::clamp(w.ImgTM, 0, 65535)));
        PictureBmp = FirstFrame(sheet, w.ImgW, w.ImgH);
        return true;
    };
    // A picture is held no larger than the preview draws one: a picture
    // stored larger has its frames shrink with it and zoomed that much more,
    // so that it stands as large as before.
    const auto drawnStill = [&](PixelFormat opaque) {
        const int side = std::min(4096, engine_->MaxTexSize > 0 ? engine_->MaxTexSize : 4096);
        QImage image;
        QSize stored;
        if (!ReadChosenPicture(fileName, DrawnWithin(side), image, nullptr, &stored) || stored.isEmpty())
            return false;
        if (image.size() != stored) {
            // For a picture stored 4096 wide and read 2048 wide, fx is 0.5: a frame width of 512
            // becomes 256 and a ZoomX of 0.25 becomes 0.5, so the frame is still drawn 128 wide.
            const double fx = double(image.width()) / stored.width(), fy = double(image.height()) / stored.height();
            if (w.ImgW > 0)
                w.ImgW = std::max(1, Rnd(w.ImgW * fx));
            if (w.ImgH > 0)
                w.ImgH = std::max(1, Rnd(w.ImgH * fy));
            w.ZoomX = static_cast<float>(w.ZoomX / fx);
            w.ZoomY = static_cast<float>(w.ZoomY / fy);
        }
        // A picture with an alpha channel needs 32 bits to keep its transparency; the others take
        // the format passed in.
        return asStill(Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : opaque));
    };
    if (ext == QLatin1String(".bmp")) {
        // A BMP as its stream holds it, as the player draws it.
        Bitmap picture;
        // Ext says ".bmp" for other picture kinds too, since LoadSprinkle puts them under it, so
        // the file itself is asked again. A BMP this reader does not take goes on to the general
        // one.
        if (FileKindExtension(fileName) == QLatin1String(".bmp") && ReadChosenBmp(fileName, picture, BmpMaxSide))
            return asStill(picture);
        return drawnStill(PixelFormat::pf24bit);
    }
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        return drawnStill(PixelFormat::pf24bit);
    if (ext == QLatin1String(".gif")) {
        TqzGifFrames gif;
        TGifBmpRcd rcd;
        const int rowLimit = engine_->MaxTexSize > 0 ? engine_->MaxTexSize : 4096;
        if (!gif.LoadFromFile(fileName) || !MakeGifFrameSheet(gif, sheet, rcd, 0xFFFFFF, rowLimit, true)) {
            // The mark makes ShowSprinkle refuse to show; MakeTexData clears it at the start of
            // the next build.
            w.tmpfileid = -1;
            return false;
        }
        w.ImgW = gif.FrameWidth;
        w.ImgH = gif.FrameHeight;
        SheetFrameCount = rcd.FrameCount;
        FrameDelays = rcd.Delays;
        PictureBmp = FirstFrame(sheet, w.ImgW, w.ImgH);
        return true;
    }
    if (ext == QLatin1String(".bmpex")) {
        int fw = 0, fh = 0;
        if (!ReadBmpExFile(fileName, sheet, fw, fh, FrameDelays))
            return false;
        w.ImgW = fw;
        w.ImgH = fh;
        SheetFrameCount = static_cast<int>(FrameDelays.size());
        PictureBmp = FirstFrame(sheet, fw, fh);
        return true;
    }
    if (ext == QLatin1String(".pho")) {
        // The photo is drawn shrunk by its zoom when that is below 1, then
        // fitted into the photo area; only that much of it is decoded.
        const int areaW = engine_->PhotoAreaWidth, areaH = engine_->PhotoAreaHeight;
        struct Steps {
            QSize Zoomed, Fitted;  // empty when the step is not taken
            float ZoomX = 1, ZoomY = 1;
        };
        // Plans the sizes without touching pixels. It runs once while decoding, to tell the
        // decoder what is needed, and once more with the stored size for the final figures.
        const auto stepsOf = [&](QSize size) {
            Steps s;
            s.ZoomX = w.ZoomX;
            s.ZoomY = w.ZoomY;
            // The product of both factors decides. 4000 x 3000 at 0.5 becomes 2000 x 1500, and the
            // factors go back to 1 because the pixels now carry the reduction.
            if (s.ZoomX * s.ZoomY < 1 && s.ZoomX > 0 && s.ZoomY > 0) {
                size = QSize(std::max(1, Rnd(static_cast<long double>(size.width()) * s.ZoomX)),
                             std::max(1, Rnd(static_cast<long double>(size.height()) * s.ZoomY)));
                s.Zoomed = size;
                s.ZoomX = s.ZoomY = 1;
            }
            const double sw = size.width() * double(s.ZoomX), sh = size.height() * double(s.ZoomY);
            if (areaW > 0 && areaH > 0 && (sw > areaW || sh > areaH)) {
                // The side that exceeds its limit more is set to the limit and the other follows:
                // 2000 x 1500 in an area of 800 x 800 becomes 800 x 600.
                if (sh / areaH > sw / areaW)
                    s.Fitted = QSize(std::max(1, Rnd(size.width() * double(s.ZoomX) * areaH / sh)), areaH);
                else
                    s.Fitted = QSize(areaW, std::max(1, Rnd(size.height() * double(s.ZoomY) * areaW / sw)));
                s.ZoomX = static_cast<float>(s.Fitted.width() / sw * s.ZoomX);
                s.ZoomY = static_cast<float>(s.Fitted.height() / sh * s.ZoomY);
            }
            return s;
        };
        const DrawnSizeOf drawn = [&](QSize size) {
            const Steps s = stepsOf(size);
            return !s.Fitted.isEmpty() ? s.Fitted : !s.Zoomed.isEmpty() ? s.Zoomed : size;
        };
        Bitmap picture;
        QSize stored;
        if (!DecodeJpegForDrawing(PhotoJpeg ? PhotoJpeg(w.PhotoID) : QByteArray(), drawn, picture,
                                  JpegImage::Turn::Upright, &stored))
            return false;
        const Steps s = stepsOf(stored);
        // A photo decoded whole is brought there step by step.
        const bool whole = picture.Width() == stored.width() && picture.Height() == stored.height();
        for (const QSize step : {s.Zoomed, s.Fitted})
            if (whole && !step.isEmpty())
                picture = Bitmap::FromQImage(
                    picture.Image().scaled(step, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), PixelFormat::pf24bit);
        w.ZoomX = s.ZoomX;
        w.ZoomY = s.ZoomY;
        // Zero makes asStill take the whole photo as a single frame.
        w.ImgW = w.ImgH = 0;
        return asStill(picture);
    }
    if (IsVideoExt(ext)) {
        TqzVideoReader reader;
        Bitmap frame;
        // The first frame stands for the video in the texture; the video itself reaches the engine
        // as VideoUrl.
        if (reader.Open(fileName) && reader.GetFrame(0, frame) && !frame.IsEmpty()) {
            if (frame.Format() != PixelFormat::pf24bit)
                frame.SetPixelFormat(PixelFormat::pf24bit);
            VideoLengthMs = reader.TimeLength;
            VideoText = VideoLengthText(VideoLengthMs);
            w.ImgW = w.ImgH = 0;
            return asStill(frame);
        }
        // An unreadable video is no failure here: the user gets the message and a picture that
        // says so, and the method still returns true. VideoLengthMs stays -1.
        Message = QStringLiteral("Currently does not support the video file you select the compression method used! "
                                 "Replace other video files, or convert the video format, and then add.");
        w.ImgW = w.ImgH = 0;
        w.ImgTM = 1000;
        return asStill(UnsupportedVideoPicture(QSize(500, 180), 20));
    }
    return false;
}

// Turns the file into texture data. Padding, halving, mask and opacity follow each other in that
// order, and each step works on the sheet the one before left. LoadSheet relies on
// WorkSprinkle.Ext, so the record has to be filled first.
bool TSprinklePreview::MakeTexData(const QString& fileName, const QString& maskFile, bool useMask)
{
    if (!bound_)
        return false;
    TSprinkleRcd& w = WorkSprinkle;
    Message.clear();
    w.tmpfileid = 0;
    Bitmap sheet;
    if (!LoadSheet(fileName, sheet) || sheet.IsEmpty())
        return false;
    if (sheet.Format() != PixelFormat::pf32bit && sheet.Format() != PixelFormat::pf24bit)
        sheet.SetPixelFormat(PixelFormat::pf24bit);
    // The picture's own size is kept apart from TexWidth and TexHeight, which include the padding;
    // CreateSprinkle needs both to tell picture from margin.
    SheetWidth = sheet.Width();
    SheetHeight = sheet.Height();
    // Sides up to the next power of two the engine takes.
    const int maxTex = engine_->MaxTexSize > 0 ? engine_->MaxTexSize : 4096;
    const int texW = LayerTextureSide(sheet.Width(), maxTex);
    const int texH = LayerTextureSide(sheet.Height(), maxTex);
    const bool masked = useMask && !maskFile.isEmpty();
    // 0 and 100 both count as not faded, so neither keeps a sheet off the short way below.
    const bool faded = w.Alpha > 0 && w.Alpha < 100;
    MaskBitmap = Bitmap();
    // Mask and opacity are worked into the pixels, so a sheet that needs either, or that is too
    // large, cannot go to the texture unchanged.
    if (!masked && !faded && texW <= maxTex && texH <= maxTex) {
        // The picture as it is: the margin of the texture exists only in the
        // bytes made for it, never as a second picture.
        TexWidth = texW;
        TexHeight = texH;
        TexBytesPerPixel = sheet.Format() == PixelFormat::pf32bit ? 4 : 3;
        return StartTexData(sheet);
    }
    if (!PadLayerSheet(sheet, texW, texH))
        return false;
    if (sheet.Width() > maxTex || sheet.Height() > maxTex) {
        if (!HalveTexture(sheet))
            return false;
        SheetWidth /= 2;
        // Zoom doubles as the pixels halve, so the layer keeps its size: a frame 600 wide at 0.5
        // becomes 300 wide at 1. A zoom of 0 means unscaled, so it counts as 1 before it is
        // doubled.
        SheetHeight /= 2;
        w.ImgW /= 2;
        w.ImgH /= 2;
        w.ZoomX = (w.ZoomX == 0 ? 1 : w.ZoomX) * 2;
        w.ZoomY = (w.ZoomY == 0 ? 1 : w.ZoomY) * 2;
    }
    TexWidth = sheet.Width();
    TexHeight = sheet.Height();
    if (masked) {
        QFile file(maskFile);
        Bitmap m, sized;
        // A mask file that cannot be opened or read is passed over, and the sheet goes on without
        // a mask.
        if (file.open(QIODevice::ReadOnly) && ReadBmpStream(file.readAll(), m)) {
            if (m.Format() != PixelFormat::pf8bit)
                m = Bitmap::FromQImage(m.Image().convertToFormat(QImage::Format_Grayscale8), PixelFormat::pf8bit);
            ApplyGrayPalette(m);
            // The mask is brought to the size of one frame, not of the sheet. This has to follow
            // the halving, which changes ImgW and ImgH.
            if (Resample8BitBitmap(m, sized, std::max(1, w.ImgW), std::max(1, w.ImgH))) {
                ApplyLayerMask(sheet, sized);
                MaskBitmap = sized;
            }
        }
    }
    ApplyLayerOpacity(sheet, w.Alpha, w.SrcMode, w.DstMode);
    // Read at the end, from the format the sheet has after mask and opacity.
    TexBytesPerPixel = sheet.Format() == PixelFormat::pf32bit ? 4 : 3;
    return StartTexData(sheet);
}

// TexWidth and TexHeight have to be set before the call. Afterwards the data is in texPicture_ or
// in texBytes_, and ShowSprinkle chooses by whether texPicture_ is empty.
bool TSprinklePreview::StartTexData(const Bitmap& sheet)
{
    // The engine takes the bytes from memory at the next show; the file is
    // written beside them for whoever reads it later.
    if (TexFile.isEmpty())
        return false;
    texFile_.Start(sheet, TexWidth, TexHeight, TexFile);
    // A texture the engine makes from the picture's rows needs no bytes of
    // the file at all.
    if (engine_->TakesPictureRows(TexWidth, TexHeight) && sheet.Width() <= TexWidth && sheet.Height() <= TexHeight) {
        // The sheet has to fit inside the texture for this way, since the rows are taken as they
        // are.
        texPicture_ = sheet;
        texBytes_.clear();
        return true;
    }
    texPicture_ = Bitmap();
    return FillTexDataBytes(sheet, TexWidth, TexHeight, texBytes_);
}

bool TSprinklePreview::FinishTexFile()
{
    // Showing does not need this call, because the engine is lent the data from memory; it matters
    // to a caller that wants the file itself.
    return texFile_.Finish();
}

// Takes over the look without building the texture again, so the opacity worked in by MakeTexData
// stays. The appear effect is set to 1, a fade, whatever the dialog has chosen.
void TSprinklePreview::ApplyLook(const TSprinkleDialogResult& d)
{
    TSprinkleRcd& w = WorkSprinkle;
    w.Type = d.Cb5;
    w.AutoZoom = d.CheckBox[1];
    w.AutoZoomEx = d.CheckBox[10];
    w.ShowEff = 1;
    BlendFactorsOfItem(d.ComboBox3, w.SrcMode, w.DstMode);
    w.XRc = d.SpinEdit[5];
    w.YRc = d.SpinEdit[6];
    w.ZRc = d.SpinEdit[7];
    w.XRcSpeed = d.SpinEdit[8];
    w.YRcSpeed = d.SpinEdit[9];
    w.ZRcSpeed = d.SpinEdit[10];
}

void TSprinklePreview::HideSprinkle(bool remove)
{
    if (!bound_)
        return;
    // Without remove the embellishment is hidden but stays in the engine under its key.
    engine_->HideSprinkleNow(PreviewKey);
    if (remove)
        engine_->RemoveSprinkle(PreviewKey, false);
}

// Shows what the last LoadSprinkle or MakeTexData built; fileName picks the scene path and tells
// whether the file has changed. The old embellishment is taken away first, even if the new one
// then fails.
bool TSprinklePreview::ShowSprinkle(const QString& fileName)
{
    if (!bound_)
        return false;
    TqzSlideClass& e = *engine_;
    if (!e.IsSprinkleKeyFree(PreviewKey))
        HideSprinkle(true);
    PreviewState = 0;
    e.HideSprinkleNow(PreviewKey);
    e.RemoveSprinkle(PreviewKey, true);
    e.FreeVideoSprinkles();
    // Showing the same scene again keeps the text changes made to it; a different file drops them.
    if (SceneState && !CurrentFile.isEmpty() && CurrentFile != fileName)
        ClearSceneTextSet(*SceneState);
    CurrentFile = fileName;
    // The scene this pointed to was removed above, so the pointer must not outlive it.
    SceneObject = nullptr;
    SceneTextCount = ScenePhotoSlotCount = 0;
    if (IsSceneExt(LowerExt(fileName)))
        return ShowScene(fileName);
    if (SceneState)
        ClearSceneTextSet(*SceneState);
    TSprinkleRcd& w = WorkSprinkle;
    // Catches a failed GIF and a build that never got as far as its sizes.
    if (w.tmpfileid == -1 || TexWidth <= 0 || TexHeight <= 0 || w.ImgW <= 0 || w.ImgH <= 0)
        return false;
    // Frames without a delay of their own get 100, so that the list covers the whole frame count.
    std::vector<std::uint16_t> delays = FrameDelays;
    if (delays.size() < static_cast<std::size_t>(SheetFrameCount))
        delays.resize(static_cast<std::size_t>(SheetFrameCount), 100);
    // The engine makes the texture from the last build's picture or bytes,
    // not from the file that may still be being written.
    if (!texPicture_.IsEmpty())
        e.LendRawPictureRows(TexFile, &texPicture_);
    else
        e.LendRawPicture(TexFile, &texBytes_);
    // The picture or bytes were lent by address under the same TexFile name just before, so both
    // members have to stay unchanged until the texture is made.
    if (!e.CreateSprinkle(TexFile, PreviewKey, 1, TexWidth, TexHeight, SheetWidth, SheetHeight, w.ImgW, w.ImgH,
                          std::max(1, SheetFrameCount), TexBytesPerPixel, w.Type, w.SrcMode, w.DstMode, false,
                          w.XRcSpeed, w.YRcSpeed, w.ZRcSpeed, w.LayerID, delays,
                          MaskBitmap.IsEmpty() ? nullptr : &MaskBitmap, w.isVideo != 0, w.VideoUrl.Get(),
                          OpacityAlpha(w.Alpha))) {
        ErrorText = e.ErrorText;
        return false;
    }
    const int W = e.RenderWidth, H = e.RenderHeight;
    // Each step needs the one before: the size places the layer, and the resting place is the
    // reference for the appear motion. SprinkleAppearMotion may also set the Z fields that
    // StartSprinkleShow reads below.
    const QSize size = SprinkleShowSize(w.AutoZoom, w.AutoZoomEx, w.ZoomX, w.ZoomY, w.ImgW, w.ImgH, W, H);
    const QPoint rest = SprinkleRestPosition(w.PosX, w.PosY, size, W, H, Margin);
    const TSprinkleMotion from = SprinkleAppearMotion(w, rest, size, W, H);
    if (w.AutoZoom || w.AutoZoomEx || w.ZoomX != 1 || w.ZoomY != 1)
        e.SetSprinkleSize(PreviewKey, size.width(), size.height());
    // Describes the layer at rest, not at the point it moves in from.
    PreviewRect = QRect(rest, size);
    PreviewRectValid = true;
    e.SetSprinkleReflection(PreviewKey, w.UseDy != 0, w.DyBL);
    e.StartSprinkleShow(PreviewKey, from.At.x(), from.At.y(), rest.x(), rest.y(), from.Flags, w.ShowEffTM,
                        w.ShowWithXRc, w.ShowWithYRc, w.ShowWithZRc, w.ShowWithZ1, w.ShowWithZ2, w.XRc, w.YRc, w.ZRc,
                        w.ShowXRc, w.ShowYRc, w.ShowZRc, w.LayerID);
    PreviewState = 1;
    return true;
}

void TSprinklePreview::HideSprinkleEx()
{
    TSprinkleRcd& w = WorkSprinkle;
    // Requires state 1, so a second call during the disappearance does not start it again.
    if (!bound_ || PreviewState != 1 || w.Ext.Get() == QLatin1String(".wav"))
        return;
    TqzSlideClass& e = *engine_;
    // A scene has no sheet or resting point to compute with, so it takes only the duration, with
    // negative times raised to 0.
    if (SceneObject) {
        e.HideSceneSprinkles(PreviewKey, std::max(0, w.HideEffTM));
        PreviewState = 2;
        return;
    }
    const int W = e.RenderWidth, H = e.RenderHeight;
    QSize size(w.ImgW, w.ImgH);
    if (w.AutoZoom) {
        size = SprinkleShowSize(true, false, w.ZoomX, w.ZoomY, w.ImgW, w.ImgH, W, H);
        e.SetSprinkleSize(PreviewKey, size.width(), size.height());
    } else if (!w.AutoZoomEx) {
        size = SprinkleShowSize(false, false, w.ZoomX, w.ZoomY, w.ImgW, w.ImgH, W, H);
        if (w.ZoomX != 1 || w.ZoomY != 1)
            e.SetSprinkleSize(PreviewKey, size.width(), size.height());
    }
    const QPoint anchor = SprinkleHideAnchor(w.PosX, w.PosY, size, W, H);
    // Has to run before StartSprinkleHide, since it may set the HideWithZ1 and HideWithZ2 passed
    // there.
    const TSprinkleMotion to = SprinkleHideMotion(w, anchor, size, W, H);
    e.StartSprinkleHide(PreviewKey, 0, 0, to.At.x(), to.At.y(), to.Flags, w.HideEffTM, w.HideWithXRc, w.HideWithYRc,
                        w.HideWithZRc, w.HideWithZ1, w.HideWithZ2, w.HideXRc, w.HideYRc, w.HideZRc);
    PreviewState = 2;
    // Effect 0 has no motion to wait for, so the layer goes at once.
    if (w.HideEff == 0)
        e.HideSprinkleNow(PreviewKey);
    PreviewRectValid = false;
}

// The depth comes first in the parameters but last in ScenePosition; callers have to keep to z, x,
// y.
void TSprinklePreview::Ref3DSPos(float z, float x, float y)
{
    if (SceneObject)
        SceneObject->ScenePosition = {x, y, z};
}

bool TSprinklePreview::ShowScene(const QString& fileName)
{
    TqzSlideClass& e = *engine_;
    TSprinkleRcd& w = WorkSprinkle;
    // The chosen photos are handed over before CreateSprinkle builds the scene. ScenePhotoSet and
    // ScenePhotoIDs need at least as many entries as ChosenPhotoFlags.
    for (std::size_t k = 0; k < e.ChosenPhotoFlags.size(); ++k) {
        e.ChosenPhotoFlags[k] = SceneState && SceneState->ScenePhotoSet[k] != 0;
        e.ChosenPhotoIndex[k] = SceneState ? SceneState->ScenePhotoIDs[k] : 0;
    }
    const std::vector<std::uint16_t> oneDelay(1, 100);
    // A scene has no sheet, so sizes and frame count are placeholders of 1, and the scene file
    // stands where the texture file would.
    e.CreateSprinkle(fileName, PreviewKey, 1, 1, 1, 1, 1, 1, 1, 1, 3, w.Type, w.SrcMode, w.DstMode, false, w.XRcSpeed,
                     w.YRcSpeed, w.ZRcSpeed, w.LayerID, oneDelay, nullptr, false, QString(), OpacityAlpha(w.Alpha));
    // Success is judged by whether the engine now holds a scene under the key, not by what
    // CreateSprinkle returned.
    SceneObject = e.FindSceneSprinkle(PreviewKey);
    if (!SceneObject) {
        ErrorText = QStringLiteral("The 3D scene \"%1\" cannot be shown.").arg(fileName);
        return false;
    }
    if (SceneState) {
        // Needs the finished scene object, whose text lines and picture slots it matches with the
        // dialog's. The counts tell how many of each the scene offers.
        const TAddSceneOffer offer = SyncSceneLines(*SceneObject, SceneState->SceneTexts, SceneState->ScenePhotoIDs,
                                                     SceneState->ScenePhotoSet, &SceneState->ScenePhotoNames);
        SceneTextCount = offer.Texts;
        ScenePhotoSlotCount = offer.Pictures;
    }
    // Where the album will show it: the same rule as the renderer's.
    ShowSceneLayer(e, PreviewKey, w, w.LayerID);
    const float scaleX = SceneState ? SceneState->CurScaleX : 1.0f;
    const float scaleY = SceneState ? SceneState->CurScaleY : 1.0f;
    // Set after ShowSceneLayer, so the dialog's current factors are the ones that remain; depth
    // keeps the factor 1.
    SceneObject->SceneScale = {scaleX, scaleY, 1.0f};
    // A scene has no flat rectangle, so the one from an earlier picture must not be used.
    PreviewRectValid = false;
    PreviewState = 1;
    return true;
}
