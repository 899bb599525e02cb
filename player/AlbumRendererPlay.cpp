// Engine set-up, the photo sequence and the frame of the album renderer.
#include "player/AlbumRendererImpl.h"

#include "gl/BackgroundLayer.h"
#include "gl/FloatingObjects.h"
#include "gl/GlContextSetup.h"
#include "gl/GlHelpers.h"
#include "gl/GlTarget.h"
#include "gl/PhotoDecodeJob.h"
#include "gl/SceneBackground.h"
#include "gl/SceneFile.h"
#include "gl/SceneGL.h"
#include "gl/ScenePictureSize.h"
#include "gl/StereoOutput.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/qzSlideClass.h"
#include "enhanced/WizardPreviewRules.h"
#include "media/GifFrames.h"
#include "media/BmpExReader.h"
#include "platform/BmpStream.h"
#include "platform/FileBytes.h"
#include "platform/JpegImage.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QImage>

#include <cstring>

bool MakeTexData(TAlbumRenderer::Impl& d, TqzSlideClass& engine, int index, const QByteArray& media,
                 const QByteArray& mask, bool memorySaving, int photoAreaW, int photoAreaH);
// Step passes photoHiding or photoShown for the one call that reports such an event, with
// photoIndex naming the photo. Calls with both flags false only carry the elapsed time, and their
// index is a plain 0.
void CheckSprinkles(TAlbumRenderer::Impl& d, TqzSlideClass& engine, const TAlbumInfoRcd& h, std::int32_t elapsed,
                    int photoIndex, bool photoHiding, bool photoShown, bool playSounds);
void ResetSoundLayers(TAlbumRenderer::Impl& d);
void SeparateOverlappingLayers(TAlbumRenderer::Impl& d, TqzSlideClass& engine);
void StepLyrics(TAlbumRenderer::Impl& d, TqzSlideClass& engine, const TAlbumInfoRcd& h, std::int32_t albumMs);
bool LoadLyricFile(TAlbumRenderer::Impl& d, const QString& fileName);
// The lyrics stored after music in a private temporary file of the renderer
// (deleted by Close); "" when there are none or they cannot be read.
QString WriteStoredLyrics(TAlbumRenderer::Impl& d, const TAlbumRenderer::TMusicSpan& music);

namespace {

// Each channel goes from 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. Alpha is fixed at
// 1, so the colour is opaque.
TRgba GlColor(TColor c)
{
    return TRgba{ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ColorBlue(c) / 255.0f, 1.0f};
}

// A picture of the header's kind from bytes onto the engine's background,
// stretched over the view or not; false when the bytes do not hold one.
bool SetBackgroundPicture(TqzSlideClass& engine, const QByteArray& bytes, int kind, int frameW, int frameH,
                          int delay, TColor backColor, bool stretched)
{
    // Kinds 2 (GIF) and 3 (BmpEx) bring their own frames and delays, so frameW, frameH, delay and
    // stretched play no part for them. The other kinds go on to the still picture or frame sheet
    // below.
    if (kind == 2) {
        TqzGifFrames gif;
        return gif.LoadFromBytes(bytes) && engine.SetBackgroundGIF(gif, backColor);
    }
    if (kind == 3) {
        TBmpExPicture bx;
        QString why;
        return ReadBmpEx(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                       static_cast<std::size_t>(bytes.size())),
                         bx, why) &&
               engine.SetBackgroundFrames(bx.Sheet, bx.FrameWidth, bx.FrameHeight, bx.Delays);
    }
    // The frame size cuts the picture as stored; a JPEG is decoded only as
    // far as the background draws it.
    Bitmap picture;
    // Kind 1 has to be a JPEG, but the other kinds are judged by their first four bytes. A JPEG
    // stored under kind 0 is therefore still read as one, and what is left is tried as a BMP.
    const bool jpegBytes = kind == 1 || JpegImage::IsJpegData(bytes.left(4));
    JpegImage jpeg;
    if (jpegBytes ? !jpeg.LoadFromBytes(bytes) : !ReadBmpStream(bytes, picture))
        return false;
    const QSize stored = jpegBytes ? QSize(jpeg.Width(), jpeg.Height()) : QSize(picture.Width(), picture.Height());
    // A frame size that is zero, negative or larger than the picture falls back to the picture's
    // own size, each side by itself. A 600 x 100 picture with frameW 100 and frameH 0 is cut into
    // 100 x 100 frames; with frameW 800 it stays one 600 x 100 picture.
    const int fw = frameW > 0 && frameW <= stored.width() ? frameW : stored.width();
    const int fh = frameH > 0 && frameH <= stored.height() ? frameH : stored.height();
    const int frames = SheetFrameCount(stored.width(), stored.height(), fw, fh);
    // Only the JPEG header's size was needed up to here, so the pixels are decoded now that the
    // cut is known. A frame size of 0 x 0 stands for a single picture, and an empty QSize for one
    // that is not stretched over the view.
    if (jpegBytes
        && !DecodeBackgroundJpeg(jpeg, picture, frames < 2 ? 0 : fw, frames < 2 ? 0 : fh,
                                 stretched ? QSize(engine.RenderWidth, engine.RenderHeight) : QSize()))
        return false;
    if (frames < 2)
        return engine.SetBackgroundBitmap(picture);
    // The sheet has a single delay, so it is repeated once for each frame. It is clamped first
    // because delays are held in 16 bits: 70000 would otherwise wrap round to 4464.
    return engine.SetBackgroundFrames(picture, fw, fh,
                                      std::vector<std::uint16_t>(static_cast<std::size_t>(frames),
                                                                 static_cast<std::uint16_t>(std::clamp(delay, 0, 65535))));
}

// The extensions a start animation plays as a video.
bool IsVideoExtension(const QString& ext)
{
    static const char* const videos[] = {".avi", ".mpg", ".mpeg", ".wmv", ".asf", ".mov", ".flv",
                                         ".mp4", ".3gp", ".qzv", ".f4v", ".vob"};
    for (const char* v : videos)
        if (ext == QLatin1String(v))
            return true;
    return false;
}

// Opens a video whose first frame becomes the background picture, stretched
// over the view or not; false (and the reader closed) when it cannot be opened
// or read. Its frames are read only as far as the background draws them.
// shownKey names the picture now on the background, so that the same frame
// given again is not written a second time.
bool OpenBackgroundVideo(TqzSlideClass& engine, TqzVideoReader& reader, const QString& fileName, bool stretched,
                         qint64& shownKey)
{
    // Cleared before anything can fail, so a failed open does not leave the key of an earlier
    // video behind.
    shownKey = 0;
    // Both limits are set before Open and the first GetFrame, so that the first frame is already
    // read under them like the later ones.
    reader.CutFrameSide = BackCanvasLimit;
    reader.CutFrameCover = stretched ? QSize(engine.RenderWidth, engine.RenderHeight) : QSize();
    if (fileName.isEmpty() || !reader.Open(fileName))
        return false;
    // An empty frame counts as a failure too, since the background takes its picture and texture
    // from frame 0. Closing the reader here means that a caller gets either a playing video or
    // none.
    if (!reader.GetFrame(0, reader.FrameBitmap) || reader.FrameBitmap.IsEmpty()
        || !engine.SetBackgroundBitmap(reader.FrameBitmap)) {
        reader.Close();
        return false;
    }
    shownKey = reader.FrameBitmap.Image().cacheKey();
    return true;
}

// The video's frame due at now, onto the background texture; a frame whose
// picture the reader gave again (frames of the same bytes) is already there.
void StepBackgroundVideo(TqzSlideClass& engine, TqzVideoReader& reader, std::vector<std::uint8_t>& pixels,
                         qint64& shownKey, std::int32_t now)
{
    // Without a background texture there is nothing to write into, and a negative time has no
    // frame; it would also turn into a huge number in the unsigned cast below.
    if (engine.BackTextures.empty() || !engine.Target || now < 0)
        return;
    if (!reader.GetFrameByTime(static_cast<std::uint32_t>(now), reader.FrameBitmap) || reader.FrameBitmap.IsEmpty())
        return;
    // QImage's cacheKey is the same for images that share the same unmodified data, so an equal
    // key means the texture already holds this picture and the upload can be saved.
    const qint64 key = reader.FrameBitmap.Image().cacheKey();
    if (key == shownKey)
        return;
    // Writing a texture needs the target's GL context to be current. The key is noted only after a
    // successful update, so a failed one is tried again on the next step even if the frame has not
    // changed.
    GlCurrentGuard guard(*engine.Target);
    if (guard && UpdateTexture(pixels, engine.BackTextures[0], engine.SheetWidth, engine.SheetHeight, reader.FrameBitmap))
        shownKey = key;
}

} // namespace

std::int32_t TAlbumRenderer::FrameTimeMs(std::int64_t frameIndex, int rate, bool rateInHundredths)
{
    return TqzPlayClock::ExportFrameMs(frameIndex, rate, rateInHundredths);
}

// Only whole frames count; the rest is cut off. A rate of 2997 in hundredths over 10000 ms gives
// 299.7 and so 299 frames, and 25 fps over 1500 ms gives 37. A rate or duration of zero or less
// gives no frames.
int TAlbumRenderer::FrameCountFor(std::int64_t durationMs, int rate, bool rateInHundredths)
{
    if (rate <= 0 || durationMs <= 0)
        return 0;
    const long double fps = rateInHundredths ? rate / 100.0L : rate;
    return static_cast<int>(durationMs * fps / 1000.0L);
}

// Adds the start part and each photo's show, hold and hide times. When hiding and showing run
// together, a photo's hide overlaps the next one's show, so only the last photo's hide is added.
// Two photos of 1000 + 3000 + 500 ms take 9000 ms one after the other, but 8500 ms together. SetUp
// works out StartAnimMs, so the answer can change once it has run.
int TAlbumRenderer::AlbumLengthMs() const
{
    std::int64_t total = d_ ? d_->StartAnimMs : 0;
    for (const TPhotoInfoRcd& p : d_->Photos)
        total += p.ShowTM + p.Duration + (header_.HideShowTogether ? 0 : p.HideTM);
    if (header_.HideShowTogether && !d_->Photos.empty())
        total += d_->Photos.back().HideTM;
    // The sum is kept in 64 bits and capped here, so a very long album gives INT32_MAX and not a
    // negative length.
    return static_cast<int>(std::min<std::int64_t>(total, INT32_MAX));
}

// The time halfway through a photo's hold. With photos of 1000 + 3000 + 500 ms and no start part,
// index 1 gives 4500 + 1000 + 1500 = 7000. Photos are counted in stored order, whatever
// RandomOrder says. A negative index gives the end of the start part, and one past the last photo
// gives the sum of them all.
int TAlbumRenderer::PhotoMiddleMs(int index) const
{
    std::int64_t t = d_ ? d_->StartAnimMs : 0;
    for (int i = 0; i < index && i < static_cast<int>(d_->Photos.size()); ++i) {
        const TPhotoInfoRcd& p = d_->Photos[static_cast<std::size_t>(i)];
        t += p.ShowTM + p.Duration + (header_.HideShowTogether ? 0 : p.HideTM);
    }
    if (index >= 0 && index < static_cast<int>(d_->Photos.size())) {
        const TPhotoInfoRcd& p = d_->Photos[static_cast<std::size_t>(index)];
        t += p.ShowTM + p.Duration / 2;
    }
    return static_cast<int>(t);
}

// The corners are squares of 64 pixels, numbered 0 top left, 1 top right, 2 bottom left and 3
// bottom right, with -1 for anywhere else. ShowCornerIcon relies on the same numbers. At width 640
// the left zone ends at x = 63 and the right one starts at 577.
int TAlbumRenderer::CornerAt(int x, int y, int width, int height)
{
    const bool left = x < 64, right = x > width - 64, top = y < 64, bottom = y > height - 64;
    if (left && top)
        return 0;
    if (right && top)
        return 1;
    if (left && bottom)
        return 2;
    if (right && bottom)
        return 3;
    return -1;
}

void TAlbumRenderer::ShowCornerIcon(int corner, int width, int height)
{
    if (!engine_ || !engine_->TextPlanes.CornerIconPlane)
        return;
    if (corner < 0) {
        engine_->TextPlanes.CornerIconPlane->Visible = false;
        return;
    }
    // Odd corners are on the right and corners 2 and 3 at the bottom, so corner 3 of a 640 x 480
    // view puts the icon at 576, 416. It is moved before it is made visible, so it does not show
    // at its old place.
    const int x = (corner == 1 || corner == 3) ? width - 64 : 0;
    const int y = corner >= 2 ? height - 64 : 0;
    engine_->MoveCornerIcon(x, y);
    engine_->TextPlanes.CornerIconPlane->Visible = true;
}

// Builds the engine for an album whose file is already open, then reads the sections, prepares the
// layers and the first photo, sets up the start animation and ends with Step(0). Parts that cannot
// be read are mostly dropped by clearing their flag in header_ or leaving their file name empty,
// so that later steps pass them over; only a missing album or a failed engine start makes it
// return false.
bool TAlbumRenderer::SetUp(GlTarget& target)
{
    ErrorText.clear();
    if (fileName_.isEmpty() || !d_ || !d_->File.isOpen()) {
        ErrorText = QString::fromLatin1(AlbumLoadErrorText);
        return false;
    }
    Impl& d = *d_;
    TqzPlayClock& clock = PlayClock();
    // The clock is frozen for live play as well as for export: Step writes its time from the
    // albumMs it is given, so both follow the same path. Close unfreezes it.
    clock.FreezeForExport();
    // Every texture of the album is made with the chosen filter.
    GLHintMode = GL_NICEST;
    TexMagFilter = TexMinFilter = Settings.NearestFilter ? GL_NEAREST : GL_LINEAR;
    engine_ = std::make_unique<TqzSlideClass>();
    engine_->MultisampleRequested = Settings.AntiAlias;
    if (!engine_->InitRender(target, false, Settings.Export)) {
        ErrorText = engine_->ErrorText.isEmpty() ? QStringLiteral("Failed to initialize OpenGL!") : engine_->ErrorText;
        engine_.reset();
        return false;
    }
    TqzSlideClass& e = *engine_;
    d.Target = &target;
    // Sizes in the header are for a window of WindowHeight, so they are scaled to the target. A
    // 1080 high target for a 720 high window gives 1.5, and a ViewWidth of 800 becomes 1200. A
    // view size of zero takes the whole target.
    d.Scale = double(target.Height()) / header_.WindowHeight;
    d.AreaW = header_.ViewWidth > 0 ? int(header_.ViewWidth * d.Scale + 0.5) : target.Width();
    d.AreaH = header_.ViewHeight > 0 ? int(header_.ViewHeight * d.Scale + 0.5) : target.Height();
    e.PhotoAreaWidth = d.AreaW;
    e.PhotoAreaHeight = d.AreaH;
    MemorySavingMode = Settings.MemorySaving;
    // Photos are stored at most at the window's size: a larger (supersampled)
    // output enlarges them with it.
    EnlargeSmallPhotos = header_.EnlargeSmall != 0 || d.Scale > 1.0;

    // Stereo and depths, by the codes the album data writer stores: the
    // wizard's "Red-blue" box is the red-cyan anaglyph.
    ApplyAlbumStereo(e, static_cast<std::uint32_t>(header_.StereoMode), header_.CustomDepths == 1,
                     {header_.BackDepth, header_.PhotoDepth, header_.SprinkleDepth, header_.LyricDepth,
                      header_.SceneDepth});
    // Each rate is the difference of two random draws, so a corner can drift either way: draws of
    // 7 and 12 give -0.005.
    if (header_.BackgroundType == 2)
        for (float& rate : e.BackDriftRates)
            rate = d.Random(10) / 1000.0f - d.Random(20) / 1000.0f;
    // Moves the sequence on once the engine has taken the prepared photo: it becomes Current, a
    // new Next is chosen, and clearing PhotoPending lets Step prepare that one. The skip branch in
    // Step makes the same moves by hand, so the two must be changed together.
    e.OnPicLoaded = [this](TqzSlideClass*) {
        Impl& dd = *d_;
        dd.Current = dd.Next;
        dd.Next = NextPhotoIndex(dd.Current, static_cast<int>(dd.Photos.size()), header_.RandomOrder != 0,
                                 [&](int n) { return dd.Random(n); });
        // In stored order Next comes back to 0 when the last photo has become Current, so the
        // sound layers are reset once for each round. Random order has no such round.
        if (!header_.RandomOrder && dd.Next == 0)
            ResetSoundLayers(dd);
        dd.PhotoPending = false;
    };
    e.OnMVGetPhoto = [this](TqzSlideClass* engine, int& photoIndex, Bitmap& dest, float, bool, bool, bool) {
        const int n = static_cast<int>(d_->Photos.size());
        if (n <= 0)
            return;
        // A scene may ask for any index, even a negative one; the double remainder wraps it into
        // the album. With 5 photos, 7 becomes 2 and -1 becomes 4. The wrapped index goes back to
        // the caller through the reference.
        photoIndex = ((photoIndex % n) + n) % n;
        // A scene's photo slot draws the photo no larger than a scene picture.
        DecodeJpegDrawn(d_->PhotoBytes(photoIndex), ScenePictureSideLimit(engine ? engine->MaxTexSize : 0), dest,
                        JpegImage::Turn::Upright);
    };

    d.PlaySound = OnPlaySound;
    // The text is kept in the list as well as passed on, so it is not lost when no handler is set.
    d.SceneLeftOut = [this](const QString& text) {
        scenesLeftOut_ << text;
        if (OnSceneLeftOut)
            OnSceneLeftOut(text);
    };
    // The loading picture stands while the layers are prepared.
    const bool loading = ShowLoading();
    if (loading)
        DrawLoadingFrame();
    // The sections.
    QByteArray bytes;
    const albumdata::Sections& s = d.Sections;
    if (header_.ShowStartAnim && s.StartAnim.Size > 0 && d.ReadAt(s.StartAnim.Offset, s.StartAnim.Size, bytes)) {
        // Pictures play from memory; the bytes are kept in a private file for
        // the scene and video readers.
        // The readers open a video by its extension; a picture is read from its bytes.
        d.StartAnimFile = d.WriteTempCopy(
            QStringLiteral("~tmp"), KnownExtension(header_.StartAnimExt.Get(), VideoExtensions(), QStringLiteral(".dat")),
            bytes, 1000);
        // Clearing the flag turns off the whole start part, its scene included. An album that
        // stores no animation bytes does not come here and keeps the flag, since a video may still
        // play from the file the header names.
        if (d.StartAnimFile.isEmpty())
            header_.ShowStartAnim = 0;
    }
    // A package carries its video background (converted to the player's own
    // format); the reader plays it from a private file.
    d.BackVideoFile.clear();
    if (header_.ShowBackPicture && header_.BackPictureKind >= 4 && s.Background.Size > 0
        && d.ReadAt(s.Background.Offset, s.Background.Size, bytes)) {
        d.BackVideoFile = d.WriteTempCopy(QStringLiteral("~tmp"), QStringLiteral(".qzv"), bytes, 1000);
    }
    if (header_.ShowStartAnim && header_.StartAnimHasScene && s.StartScene.Size > 0
        && d.ReadAt(s.StartScene.Offset, s.StartScene.Size, bytes)) {
        d.StartSceneFile = d.WriteTempCopy(
            QStringLiteral("~tmp"),
            KnownExtension(header_.StartSceneExt.Get(), {QStringLiteral(".qz3ds")}, QStringLiteral(".dat")), bytes, 1000);
    }
    if (header_.ShowCaption && s.Caption.Size > 0 && d.ReadAt(s.Caption.Offset, s.Caption.Size, bytes)) {
        Bitmap caption;
        if (ReadBmpStream(bytes, caption) && !caption.IsEmpty()) {
            // The caption was made for the window's size, so it grows with the output: 200 x 40 at
            // a scale of 1.5 becomes 300 x 60. Each side stays at least 1 pixel, and the bitmap
            // goes back to its own format, which smooth scaling may have changed.
            if (d.Scale != 1.0)
                caption = Bitmap::FromQImage(caption.Image().scaled(std::max(1, int(caption.Width() * d.Scale + 0.5)),
                                                                    std::max(1, int(caption.Height() * d.Scale + 0.5)),
                                                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                             caption.Format());
            captionBitmap_ = caption;
        }
    }
    d.Masks.clear();
    for (const albumdata::Span& m : s.Masks) {
        Bitmap mask;
        if (d.ReadAt(m.Offset, m.Size, bytes) && ReadBmpStream(bytes, mask))
            ApplyGrayPalette(mask);
        // Added even when it could not be read, because a photo's MaskIndex counts places in this
        // list; leaving one out would shift all the masks after it. PreparePhoto takes an empty
        // mask as none.
        d.Masks.push_back(mask);
    }
    for (std::size_t i = 0; i < d.Layers.size(); ++i) {
        QByteArray media, mask;
        // Layers, Anis and the file's layer sections run in parallel, so the one index i must fit
        // all three.
        const albumdata::LayerSections& ls = s.Layers[i];
        if (ls.Media.Size > 0)
            d.ReadAt(ls.Media.Offset, ls.Media.Size, media);
        if (ls.Mask.Size > 0)
            d.ReadAt(ls.Mask.Offset, ls.Mask.Size, mask);
        // The second call runs only when the first returns false, which gives a layer one more
        // try. If that fails too, its texture file is cleared and loading goes on with the next
        // layer.
        const bool ok = MakeTexData(d, e, static_cast<int>(i), media, mask, Settings.MemorySaving, d.AreaW, d.AreaH) ||
                        MakeTexData(d, e, static_cast<int>(i), media, mask, Settings.MemorySaving, d.AreaW, d.AreaH);
        if (!ok) {
            d.Layers[i].tmpfileid = -1;
            d.Anis[i].TexFile.clear();
        }
        if (OnLoadProgress)
            OnLoadProgress(static_cast<int>(d.Layers.size()), static_cast<int>(i) + 1);
        if (loading)
            DrawLoadingFrame();
    }
    d.PhotoTexts.clear();
    // The section is a row of records of one fixed size, so photo i's text starts at i times that
    // size. If it cannot be read the list stays empty and PhotoTextOn below turns out false.
    if (header_.HasPhotoTexts && d.ReadAt(s.PhotoTexts.Offset, s.PhotoTexts.Size, bytes))
        for (std::size_t i = 0; i < d.Photos.size(); ++i)
            d.PhotoTexts.push_back(bytes.mid(static_cast<qsizetype>(i * albumdata::PhotoTextRecordSize),
                                             albumdata::PhotoTextRecordSize));
    // The text printed on each photo, in the header's font.
    PhotoTextOn = header_.HasPhotoTexts && !d.PhotoTexts.empty();
    if (PhotoTextOn) {
        TTextFont font;
        const QString name = header_.OverlayFontName.Get();
        if (!name.isEmpty())
            font.Font.setFamily(name);
        // A negative height is in pixels and a positive one in points, with 0 standing for -16. At
        // a scale of 1.5, -16 becomes 24 pixels and 12 becomes 18 points.
        const int height = header_.OverlayFontHeight == 0 ? -16 : header_.OverlayFontHeight;
        if (height < 0)
            font.Font.setPixelSize(std::max(1, int(-height * d.Scale + 0.5)));
        else
            font.Font.setPointSizeF(height * d.Scale);
        font.Font.setBold(header_.OverlayBold);
        font.Font.setItalic(header_.OverlayItalic);
        font.Font.setUnderline(header_.OverlayUnderline);
        font.Font.setStrikeOut(header_.OverlayStrikeOut);
        font.Color = header_.OverlayColor;
        PhotoTextFont = font;
        PhotoTextAlign = header_.OverlayPosition;
        PhotoTextOptions.Outline = header_.OverlayOutline != 0;
        PhotoTextOptions.OutlineColor = header_.OverlayOutlineColor;
        PhotoTextOptions.OutlineWidth = static_cast<std::uint8_t>(std::clamp(header_.OverlayOutlineWidth, 0, 255));
    }
    if (header_.Show3DObjects && !s.Thumbnails.empty()) {
        std::vector<QByteArray> thumbs;
        for (const albumdata::Span& t : s.Thumbnails)
            if (d.ReadAt(t.Offset, t.Size, bytes))
                thumbs.push_back(bytes);
        // With the flag cleared, StartAlbumPart adds no objects, which would have no textures to
        // show.
        if (!MakeFloatingTextures(e, thumbs, true, RgbColor(255, 255, 255)))
            header_.Show3DObjects = 0;
    }

    // This has to come before the start animation is set up, because EndLoading releases the
    // background textures and would take the animation's picture with them.
    if (loading)
        EndLoading();

    // The first photo, then the first steps at time 0.
    d.Current = 0;
    d.Next = 0;
    if (header_.RandomOrder)
        d.Next = NextPhotoIndex(0, static_cast<int>(d.Photos.size()), true, [&](int n) { return d.Random(n); });
    PreparePhoto(d.Next);
    e.CreateLyricPlanes();
    // -1 means no song, so the first song StepSongLyrics meets counts as a change and loads its
    // lyrics.
    d.LyricSong = -1;
    d.SongLyrics.clear();
    // The lyrics of the songs load as each song comes (StepSongLyrics).
    if (DrawsLyrics() && !SongsCarryLyrics())
        LoadLyricFile(d, Settings.LyricFileName);

    // Start animation (pictures) or straight into the album.
    e.RenderFrame();
    e.ClearColor = {ColorRed(header_.BackColor) / 255.0f, ColorGreen(header_.BackColor) / 255.0f,
                    ColorBlue(header_.BackColor) / 255.0f};
    // Centred across the target and 8 window pixels from the top, scaled: on a 1920 wide target at
    // 1.5, a 300 wide caption goes to 810, 12.
    if (!captionBitmap_.IsEmpty())
        e.ShowTitleBitmap(captionBitmap_, (target.Width() - captionBitmap_.Width()) / 2,
                          static_cast<int>(8 * d.Scale + 0.5));
    // Phase 1 is the start part and phase 2 the album. An album without a start animation passes
    // through phase 1 too, but with StartAnimMs at 0 the Step(0) below leaves it at once.
    d.Phase = 1;
    d.StartAnimMs = 0;
    const QString startExt = header_.StartAnimExt.Get().toLower();
    // "Stretch" fills the window with the start animation; otherwise it
    // stands at its own size in the middle.
    const int startBackType = header_.StartAnimStretch ? 4 : 3;
    if (header_.ShowStartAnim && IsVideoExtension(startExt)) {
        // A video plays from its own file (a package's copy of it, or the file
        // the header names), holding its last frame unless a 3D scene plays
        // over it.
        d.StartVideo = std::make_unique<TqzVideoReader>();
        if (OpenBackgroundVideo(e, *d.StartVideo,
                                d.StartAnimFile.isEmpty() ? header_.StartAnimFile.Get() : d.StartAnimFile,
                                startBackType == 4, d.VideoFrameKey)) {
            if (!header_.StartAnimHasScene)
                d.StartVideo->SetLoop(true);
            d.StartAnimMs = std::max(0, d.StartVideo->TimeLength);
            d.StartVideo->StartTime = 0;
            e.BackType = startBackType;
        } else {
            // StartAnimMs stays 0 after a failed open, so the start part ends at the first step
            // unless a scene below makes it longer.
            d.StartVideo.reset();
            e.BackType = 0;
        }
        e.ClearColor = {ColorRed(header_.StartAnimBackColor) / 255.0f, ColorGreen(header_.StartAnimBackColor) / 255.0f,
                        ColorBlue(header_.StartAnimBackColor) / 255.0f};
        e.SetupBackground();
    } else if (header_.ShowStartAnim && !d.StartAnimFile.isEmpty()) {
        QFile f(d.StartAnimFile);
        QByteArray anim;
        if (f.open(QIODevice::ReadOnly))
            ReadDeviceBytes(f, AnyDeviceSize, anim);
        // The kind comes from the extension in the header, not from the private copy's name, which
        // may end in .dat. Other extensions give 0, and SetBackgroundPicture then looks at the
        // bytes.
        const int kind = startExt == QLatin1String(".gif") ? 2 : startExt.startsWith(QLatin1String(".bmpe")) ? 3
                         : (startExt == QLatin1String(".jpg") || startExt == QLatin1String(".jpeg")) ? 1 : 0;
        SetBackgroundPicture(e, anim, kind, header_.StartAnimFrameW, header_.StartAnimFrameH,
                             header_.StartAnimDelay, header_.StartAnimBackColor, startBackType == 4);
        e.ClearColor = {ColorRed(header_.StartAnimBackColor) / 255.0f, ColorGreen(header_.StartAnimBackColor) / 255.0f,
                        ColorBlue(header_.StartAnimBackColor) / 255.0f};
        e.BackType = startBackType;
        e.SetupBackground();
        // The start part lasts for one run through the frames: ten frames of 100 ms give 1000 ms.
        // A picture without delays adds nothing.
        for (std::uint16_t delay : e.Background().BackDelays)
            d.StartAnimMs += delay;
    }
    // The start animation's 3D scene: its photo slots and text lines as the
    // wizard set them; the start part lasts at least as long as the scene.
    if (header_.ShowStartAnim && header_.StartAnimHasScene && !d.StartSceneFile.isEmpty()
        && header_.StartSceneExt.Get().toLower() == QLatin1String(".qz3ds")) {
        const TAddSceneRcd& scene = header_.StartScene;
        for (std::size_t i = 0; i < e.ChosenPhotoFlags.size(); ++i) {
            e.ChosenPhotoFlags[i] = scene._3DPhotoSet[i] != 0;
            e.ChosenPhotoIndex[i] = scene.PhotoID[i];
        }
        e.LoadOpeningScene(d.StartSceneFile);
        // The scene pointer tells whether the load worked; without it d.OpeningScene stays as it
        // was and the length is not raised.
        if (e.OpeningScene) {
            if (scene._3DSetCnt > 0) {
                TAddSceneRcd lines = scene;  // only the enabled lines change the scene
                SyncAddScene(*e.OpeningScene, lines);
            }
            // The longer of the two wins, so a 3000 ms animation under a 5000 ms scene gives 5000.
            // The scene's unsigned length is capped before it is made an int, or a huge one would
            // turn negative.
            d.StartAnimMs = std::max<int>(d.StartAnimMs, static_cast<int>(std::min<std::uint32_t>(
                                                             ProbeSceneFile(d.StartSceneFile), INT32_MAX)));
            e.RestartOpeningScene();
            d.OpeningScene = true;
        }
    }
    d.PhaseStart = 0;
    setUp_ = true;
    // Live time starts only here, so the time spent loading does not count as time played.
    d.Running.start();
    Step(0);
    return true;
}

// False means there is no loading picture to show, and SetUp then skips both DrawLoadingFrame and
// EndLoading. The timer starts last, so an animated picture begins at its first moment.
bool TAlbumRenderer::ShowLoading()
{
    Impl& d = *d_;
    TqzSlideClass& e = *engine_;
    const albumdata::Span& span = d.Sections.Loading;
    QByteArray bytes;
    if (!header_.ShowLoading || span.Size == 0 || !d.ReadAt(span.Offset, span.Size, bytes))
        return false;
    const TColor back = header_.LoadingBackColor;
    e.ClearColor = {ColorRed(back) / 255.0f, ColorGreen(back) / 255.0f, ColorBlue(back) / 255.0f};
    if (!SetBackgroundPicture(e, bytes, header_.LoadingKind, header_.LoadingFrameW, header_.LoadingFrameH,
                              header_.LoadingDelay, back, false))
        return false;
    e.BackType = 3;
    e.SetupBackground();
    d.Loading.start();
    return true;
}

void TAlbumRenderer::DrawLoadingFrame()
{
    // An animated loading picture moves with the time spent loading, also
    // on the export's frozen clock.
    TqzPlayClock& clock = PlayClock();
    clock.FrozenMs = static_cast<std::int32_t>(std::min<qint64>(d_->Loading.elapsed(), INT32_MAX));
    clock.SceneFrozenMs = clock.FrozenMs;
    engine_->RenderFrame();
    if (OnLoadingFrame)
        OnLoadingFrame();
}

// Undoes what ShowLoading and DrawLoadingFrame changed: the picture, the background type, the
// clear colour and the clock. The clock must go back to 0 because drawing the loading frames had
// moved it on.
void TAlbumRenderer::EndLoading()
{
    TqzSlideClass& e = *engine_;
    e.ReleaseBackgroundTextures();
    e.BackType = 0;
    e.SetupBackground();
    e.ClearColor = {ColorRed(header_.BackColor) / 255.0f, ColorGreen(header_.BackColor) / 255.0f,
                    ColorBlue(header_.BackColor) / 255.0f};
    TqzPlayClock& clock = PlayClock();
    clock.FrozenMs = 0;
    clock.SceneFrozenMs = 0;
}

// Replaces the background of the start part with the album's. Types 1 and 2 use the four gradient
// corners, and 3 and up a picture or video, which type 4 stretches over the view. The old textures
// go first, so that a picture that fails to load does not leave the start animation standing.
void TAlbumRenderer::StartAlbum()
{
    TqzSlideClass& e = *engine_;
    const TAlbumInfoRcd& h = header_;
    e.ClearColor = {ColorRed(h.BackColor) / 255.0f, ColorGreen(h.BackColor) / 255.0f, ColorBlue(h.BackColor) / 255.0f};
    e.ReleaseBackgroundTextures();
    if (h.BackgroundType == 1 || h.BackgroundType == 2)
        for (int i = 0; i < 4; ++i)
            e.BackCorners[static_cast<std::size_t>(i)] = GlColor(h.GradientColor[i]);
    d_->BackVideo.reset();
    d_->VideoFrameKey = 0;
    if (h.BackgroundType >= 3 && h.ShowBackPicture && h.BackPictureKind >= 4) {
        // A video background plays from its own file (a package's copy of
        // it, or the file the header names), from the album's start.
        d_->BackVideo = std::make_unique<TqzVideoReader>();
        if (!OpenBackgroundVideo(e, *d_->BackVideo,
                                 d_->BackVideoFile.isEmpty() ? h.BackPictureFile.Get() : d_->BackVideoFile,
                                 h.BackgroundType == 4, d_->VideoFrameKey))
            d_->BackVideo.reset();
    } else if (h.BackgroundType >= 3 && h.ShowBackPicture && d_->Sections.Background.Size > 0) {
        QByteArray bytes;
        if (d_->ReadAt(d_->Sections.Background.Offset, d_->Sections.Background.Size, bytes))
            SetBackgroundPicture(e, bytes, h.BackPictureKind, h.BackPictureFrameW, h.BackPictureFrameH,
                                 h.BackPictureDelay, h.BackColor, h.BackgroundType == 4);
    }
    e.BackType = h.BackgroundType;
    e.SetupBackground();
}

bool TAlbumRenderer::PreparePhoto(int index)
{
    Impl& d = *d_;
    if (index < 0 || index >= static_cast<int>(d.Photos.size()))
        return false;
    const TPhotoInfoRcd& p = d.Photos[static_cast<std::size_t>(index)];
    if (header_.HasPhotoTexts && index < static_cast<int>(d.PhotoTexts.size())) {
        const QByteArray& t = d.PhotoTexts[static_cast<std::size_t>(index)];
        // A record is one length byte followed by the text in the local encoding. The byte is read
        // as unsigned, so that 200 does not become -56, and the length is held to the bytes that
        // follow it.
        PhotoText = DecodeLocal(t.constData() + 1, std::min<int>(static_cast<unsigned char>(t[0]), t.size() - 1));
    }
    // The mask stays null when the index is out of range (-1, for instance) or the mask could not
    // be read, and the photo is then prepared without one. Otherwise the pointer leads into
    // d.Masks, so that list must not be changed while a photo is being prepared.
    const Bitmap* mask = p.MaskIndex >= 0 && p.MaskIndex < static_cast<int>(d.Masks.size()) &&
                                 !d.Masks[static_cast<std::size_t>(p.MaskIndex)].IsEmpty()
                             ? &d.Masks[static_cast<std::size_t>(p.MaskIndex)]
                             : nullptr;
    // An export prepares each photo in line, so the frame it appears in does not depend on how
    // fast it decodes. Live play may prepare it alongside and waits for PicPrepared in Step.
    const bool async = !Settings.Export && !header_.NoThreadBuffer;
    return engine_->PreparePic(d.PhotoBytes(index), mask, mask != nullptr, async);
}

// Ends the start part: its scene and video are let go, the album's background goes up, and time
// starts again from 0. Step calls it once, on the first step at or past StartAnimMs.
void TAlbumRenderer::StartAlbumPart(std::int32_t now)
{
    Impl& d = *d_;
    TqzSlideClass& e = *engine_;
    d.Phase = 2;
    e.OpeningScenePlaying = false;
    if (d.OpeningScene) {
        e.FreeOpeningScene();
        d.OpeningScene = false;
    }
    d.StartVideo.reset();
    StartAlbum();
    d.StageValue = UsableStageValue(header_.StageStyle, 0);
    // SetUp has already prepared the first photo, so it counts as pending and Step only has to
    // wait for it.
    d.PhotoPending = true;
    if (header_.Show3DObjects && (header_.Use3DFlat || header_.Use3DCube || header_.Use3DSphere || header_.Use3DCone)) {
        const TFloatKindCounts n = FloatKindCounts(std::max(0, header_.Object3DCount), header_.Use3DCube,
                                                   header_.Use3DSphere, header_.Use3DCone, header_.Use3DFlat);
        // Even, unlit objects: the album plays them as the wizard's preview
        // showed them.
        if (header_.Use3DFlat)
            SetFloatingRects(e, n.Rects, true, false, false, true, true, 0);
        if (header_.Use3DCube)
            SetFloatingBoxes(e, n.Boxes, true, false, false, true, true, 0);
        if (header_.Use3DSphere)
            SetFloatingSpheres(e, n.Spheres, false, false, true, true, 0);
        if (header_.Use3DCone)
            SetFloatingCylinders(e, n.Cylinders, false, false, true, true, 0);
    }
    // The album part's clock starts at 0.
    startOffsetMs_ += now;
    TqzPlayClock& clock = PlayClock();
    clock.FrozenMs = 0;
    clock.SceneFrozenMs = 0;
    d.EventBase = 0;
    CheckSprinkles(d, e, header_, 0, 0, false, false, !Settings.Export);
    const TPhotoInfoRcd* cur = d.Photos.empty() ? nullptr : &d.Photos[static_cast<std::size_t>(d.Current)];
    // Set back so that the first photo is due at once. With a 3000 ms hold and a 500 ms hide this
    // is -3500, and the test in Step, 3000 - 3500 + 500, comes to 0. When hiding and showing run
    // together it comes to -500, which is past as well.
    d.PhotoStart = cur ? -(cur->Duration + cur->HideTM) : 0;
}

// Brings the engine to the state of one moment without drawing it: first the clock, then the start
// part or the switch to the album, then the background video, the photo sequence and the layers.
// The photo sequence builds on the steps before, so times have to be given in rising order.
void TAlbumRenderer::Step(std::int32_t albumMs)
{
    Impl& d = *d_;
    TqzSlideClass& e = *engine_;
    TqzPlayClock& clock = PlayClock();
    clock.FrozenMs = albumMs - startOffsetMs_;
    clock.SceneFrozenMs = clock.FrozenMs;
    std::int32_t now = clock.FrozenMs;
    if (d.Phase == 1) {
        if (d.StartVideo)
            StepBackgroundVideo(e, *d.StartVideo, d.VideoPixels, d.VideoFrameKey, now);
        e.OpeningScenePlaying = d.OpeningScene;
    }
    if (d.Phase == 1 && now - d.PhaseStart >= d.StartAnimMs) {
        StartAlbumPart(now);
        // StartAlbumPart has just moved the clock back to 0, so the rest of this step must use the
        // new time too.
        now = 0;
    }
    if (d.Phase != 2)
        return;
    e.BackStyle = d.StageValue;
    if (d.BackVideo)
        StepBackgroundVideo(e, *d.BackVideo, d.VideoPixels, d.VideoFrameKey, now);
    const int n = static_cast<int>(d.Photos.size());
    if (n > 0) {
        // The photo on screen starts to hide: its layers hear it once. A step
        // that passes both its hold's end and the next photo's entry still
        // tells it, before the next photo shows.
        auto tellHiding = [&] {
            // ShownCount grows with each photo shown, so comparing it with the last count told,
            // and not with the photo's index, keeps the rule of one call per showing even when the
            // same photo comes up again.
            if (d.LastShown < 0 || d.LastNotified == d.ShownCount)
                return;
            CheckSprinkles(d, e, header_, now - d.EventBase, d.LastShown, true, false, !Settings.Export);
            d.LastNotified = d.ShownCount;
        };
        // Prepare the next photo.
        if (now >= d.PhotoStart && !d.PhotoPending) {
            d.PhotoPending = true;
            PreparePhoto(d.Next);
        }
        const TPhotoInfoRcd& cur = d.Photos[static_cast<std::size_t>(d.Current)];
        const std::int32_t c = header_.HideShowTogether ? 0 : cur.HideTM;
        // The next photo is due after the hold and, unless hiding and showing run together, after
        // the hide. With PhotoStart at 1000, a 3000 ms hold and a 500 ms hide, that is 4500, or
        // 4000 together. If it is not ready by then, the photo on screen stays and later steps ask
        // again.
        if (d.PhotoPending && now >= cur.Duration + d.PhotoStart + c && e.PicPrepared()) {
            tellHiding();
            if (!e.UploadPic()) {
                // Tried once more at once, then the photo is skipped.
                if (++d.UploadFailures <= 1) {
                    // With the flag cleared, the nested Step prepares the same Next again, since
                    // Next has not moved. UploadFailures is kept across the call, so a second
                    // failure goes to the skip below and does not nest further. The return keeps
                    // the end of this step from running twice.
                    d.PhotoPending = false;
                    Step(albumMs);
                    return;
                }
                d.UploadFailures = 0;
                d.Current = d.Next;
                d.Next = NextPhotoIndex(d.Current, n, header_.RandomOrder != 0, [&](int k) { return d.Random(k); });
                d.PhotoPending = false;
            } else {
                d.UploadFailures = 0;
                // Asks for closing once at least n photos have been shown and photo 0 is coming up
                // again. It only sets a flag; the photo is still shown in this step.
                if (d.Next == 0 && d.ShownCount >= n && header_.CloseAfterPhotos && !Settings.Export)
                    closeRequested_ = true;
                // Read before ShowNextPic, while the lines after that call use Current for the
                // same photo. This relies on OnPicLoaded moving Next to Current in between.
                const int showing = d.Next;
                const TPhotoInfoRcd& p = d.Photos[static_cast<std::size_t>(showing)];
                auto random = [&](int k) { return d.Random(k); };
                const int showEff = PhotoEffectId(p.ShowEff, header_.NoSplitEffects != 0, random);
                const int hideEff = PhotoEffectId(p.HideEff, header_.NoSplitEffects != 0, random);
                // A set value is a percentage, so 150 gives 1.5. Zero or less means a random
                // factor from 0.5 up: a draw of 10 gives 1.0.
                const float zoom = p.Zoom > 0 ? p.Zoom / 100.0f : 0.5f + d.Random(20) / 20.0f;
                const float fill = p.FillScale > 0 ? p.FillScale / 100.0f : 0.5f + d.Random(20) / 20.0f;
                // The four times are the start and end of the show effect, then of the hide
                // effect. At 4500 with 1000, 3000 and 500 ms they are 4500, 5500, 8500 and 9000.
                e.ShowNextPic(showEff, hideEff, now, now + p.ShowTM, now + p.ShowTM + p.Duration,
                              now + p.ShowTM + p.Duration + p.HideTM, zoom, now, p.ShowEnd, fill, true);
                CheckSprinkles(d, e, header_, now - d.EventBase, d.Current, false, true, !Settings.Export);
                d.PhotoStart = now + d.Photos[static_cast<std::size_t>(d.Current)].ShowTM;
                d.LastShown = d.Current;
                ++d.ShownCount;
            }
        }
        // A photo starting to hide (once per photo, as the engine would tell).
        if (d.LastShown >= 0 && !header_.HideShowTogether &&
            now >= d.PhotoStart + d.Photos[static_cast<std::size_t>(d.LastShown)].Duration)
            tellHiding();
    }
    // Runs on each album step, photos or none, so that layers that go by time alone keep moving.
    CheckSprinkles(d, e, header_, now - d.EventBase, 0, false, false, !Settings.Export);
    SeparateOverlappingLayers(d, e);
}

// The lyrics are stepped after the photos and before the drawing, so they are in the same frame.
// They get albumMs itself and not the album part's clock, because the music schedule and the lyric
// file count from the very start.
bool TAlbumRenderer::RenderFrameAt(std::int32_t albumMs)
{
    if (!setUp_ || !engine_ || !d_->Target || !d_->Target->IsValid()) {
        ErrorText = QStringLiteral("The album renderer is not set up.");
        return false;
    }
    Step(albumMs);
    if (DrawsLyrics() && SongsCarryLyrics())
        StepSongLyrics(albumMs);
    else if (DrawsLyrics())
        StepLyrics(*d_, *engine_, header_, albumMs);
    engine_->RenderFrame();
    if (!engine_->IsBound()) {
        ErrorText = engine_->ErrorText;
        return false;
    }
    return true;
}

// A lyric file named in the settings wins over the lyrics stored with the songs, which are used
// only when no file is named.
bool TAlbumRenderer::SongsCarryLyrics() const
{
    return Settings.LyricsInEveryMode && Settings.LyricFileName.isEmpty();
}

void TAlbumRenderer::StepSongLyrics(std::int32_t albumMs)
{
    Impl& d = *d_;
    const TMusicSchedule::TSong* song = MusicSchedule.At(albumMs);
    const int playing = song ? song->Sequence : -1;
    // Sequence marks one playing of a song, not the song itself, so a song that repeats starts its
    // lyrics again.
    if (playing != d.LyricSong) {
        // A new song (or the same one again): its lyrics from their start.
        d.LyricSong = playing;
        QString file;
        if (song && song->Index >= 0 && static_cast<std::size_t>(song->Index) < music_.size()) {
            // Each song's lyrics are written out once and the file name is kept by song index. An
            // empty name is kept too, so a song without lyrics is not read again each time it
            // plays.
            auto known = d.SongLyrics.find(song->Index);
            if (known == d.SongLyrics.end())
                known = d.SongLyrics.emplace(song->Index,
                                             WriteStoredLyrics(d, music_[static_cast<std::size_t>(song->Index)]))
                            .first;
            file = known->second;
        }
        LoadLyricFile(d, file);
    }
    // Lyric times count from the start of their song: with a song starting at 180000, an albumMs
    // of 185000 gives 5000. Between songs the album time is passed on as it is.
    StepLyrics(d, *engine_, header_, song ? static_cast<std::int32_t>(albumMs - song->StartMs) : albumMs);
}

std::int32_t TAlbumRenderer::ClockMs() const
{
    return setUp_ ? static_cast<std::int32_t>(d_->Running.elapsed()) : 0;
}

// Before SetUp this still goes through RenderFrameAt, which sets ErrorText and returns false.
bool TAlbumRenderer::RenderFrameNow()
{
    if (!setUp_)
        return RenderFrameAt(0);
    return RenderFrameAt(static_cast<std::int32_t>(d_->Running.elapsed()));
}

bool TAlbumRenderer::ReadFrame(Bitmap& frame)
{
    if (!d_ || !d_->Target || !d_->Target->ReadFrameBGR(frame)) {
        ErrorText = d_ && d_->Target ? d_->Target->ErrorText : QStringLiteral("The album renderer is not set up.");
        return false;
    }
    return true;
}

// The order matters: readers and engine go first, because they may hold the private files open,
// then those files are removed, and the album file is closed before it may be deleted itself. A
// second call finds no engine, no temporary files and an empty file name, so it deletes nothing
// more.
void TAlbumRenderer::Close()
{
    if (d_) {
        d_->StartVideo.reset();
        d_->BackVideo.reset();
        d_->OpeningScene = false;
    }
    if (engine_) {
        engine_->FreeVideoSprinkles();
        engine_->FreeRender();
        engine_.reset();
    }
    setUp_ = false;
    PlayClock().Unfreeze();
    PhotoTextOn = false;
    if (d_) {
        for (const QString& f : d_->TempFiles)
            QFile::remove(f);
        d_->TempFiles.clear();
        d_->PhotoLayerFiles.clear();
        d_->File.close();
    }
    if (Settings.DeleteDataFileOnClose && !fileName_.isEmpty())
        QFile::remove(fileName_);
    fileName_.clear();
}
