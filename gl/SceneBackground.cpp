/*
 * Loads a scene (a record, an optional medium and a row of pictures) from a file into GL textures,
 * and draws the backdrop behind the photo area. The two public loaders share LoadScene, which
 * reads in file order, has the pictures decoded on workers and uploads them on the calling thread.
 * The result lives in the engine's TqzSceneState, which the draw functions read and
 * FreeSceneBackground empties of its textures and video. Loading and releasing make the engine's
 * target current themselves; the draw functions take no guard of their own and need the context
 * current already.
 */
#include "gl/SceneBackground.h"

#include "album/PhotoImport.h"
#include "gl/CoveredPieces.h"
#include "gl/GlTarget.h"
#include "gl/PhotoResample.h"
#include "gl/kdOpenGLPlot.h"
#include "gl/ScenePictureSize.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/OrderedJobs.h"
#include "platform/UsableCores.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Reads a scene from its offset to the end of the file: every read is checked
// against the bytes left before anything is allocated.
class TSceneFileReader {
public:
    // Sets the count of bytes left, on which the checks in Read and ReadBytes rest. An offset
    // equal to the file's size is accepted and leaves nothing to read; one beyond it fails.
    bool Open(const QString& fileName, qint64 offset)
    {
        file_.setFileName(fileName);
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = file_.size();
        if (offset < 0 || offset > size || !file_.seek(offset))
            return false;
        left_ = size - offset;
        return true;
    }
    qint64 Left() const { return left_; }
    // The count of bytes left shrinks only when exactly size bytes arrived. After a failure dest
    // may be partly written and must not be used.
    bool Read(void* dest, qint64 size)
    {
        if (size < 0 || size > left_)
            return false;
        if (file_.read(static_cast<char*>(dest), size) != size)
            return false;
        left_ -= size;
        return true;
    }
    // A size of 0 succeeds with an empty array. Lack of memory gives the same false as a short
    // file, so the callers report both as data cut short.
    bool ReadBytes(qint64 size, QByteArray& bytes)
    {
        if (size < 0 || size > left_)
            return false;
        try {
            bytes.resize(static_cast<qsizetype>(size));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return Read(bytes.data(), size);
    }

private:
    QFile file_;
    qint64 left_ = 0;
};

// The lower-case extension of a stored file name, with its dot ("" when none).
QString LowerExtension(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is no extension: in "C:\a.b\clip" the last dot is at 4 and the last
    // separator at 6, so the result is empty.
    if (dot < 0 || dot < slash)
        return QString();
    return name.mid(dot).toLower();
}

bool DecodeGifFirstFrame(const QByteArray& bytes, Bitmap& bitmap)
{
    TqzGifFrames gif;
    return gif.LoadFromBytes(bytes) && gif.CopyFrame(0, bitmap) && !bitmap.IsEmpty();
}

// The reader is closed and destroyed before the file is removed, since some platforms refuse to
// delete an open file. LoadSceneMedia sets SceneVideoFile just for its temporary copies, so an
// outside video stays where it is.
void CloseSceneVideo(TqzSceneState& state)
{
    if (state.SceneVideo) {
        if (state.SceneVideo->Opened)
            state.SceneVideo->Close();
        state.SceneVideo.reset();
    }
    if (!state.SceneVideoFile.isEmpty()) {
        if (QFile::exists(state.SceneVideoFile))
            QFile::remove(state.SceneVideoFile);
        state.SceneVideoFile.clear();
    }
}

// The longest side a scene's medium is drawn at: it is stretched over the
// photo area (or laid on a shape that fills it), so it needs no more than a
// photo drawn there (AreaTextureCap of the area's longer side), or no more
// than one repeat of its tiles where the record gives their size. A medium
// tiled at its own size keeps the engine's largest side: its size is the
// repeat.
int SceneMediaSideLimit(const TqzSlideClass& engine, const TSceneBackRecord& record)
{
    int limit = ScenePictureSideLimit();
    const int area = std::max(engine.PhotoAreaWidth, engine.PhotoAreaHeight);
    if (record.Tile == 1) {
        if (record.MediaWidth > 0 && record.MediaHeight > 0)
            limit = std::min(limit, AreaTextureCap(std::max(record.MediaWidth, record.MediaHeight)));
    } else if (area > 0) {
        limit = std::min(limit, AreaTextureCap(area));
    }
    return limit;
}

// The media step: decodes the embedded medium, or opens a video (an outside
// file, or our temporary copy of an embedded ".qzv"), and uploads its first
// picture. A medium that cannot be shown turns HasMedia off.
bool LoadSceneMedia(TqzSlideClass& engine, TqzSceneState& state, TSceneFileReader& reader, QString& error)
{
    // False is returned only when the announced bytes cannot be read, which ends the whole load. A
    // medium that cannot be decoded still gives true: its bytes have been consumed, so the reader
    // stands at the first picture.
    TSceneBackRecord& record = state.SceneRecord;
    QString mediaName = record.MediaName.Get();
    const QString ext = LowerExtension(mediaName);
    Bitmap bitmap;
    // A size of 0 means that nothing is embedded, and MediaName is then the path of an outside
    // video.
    bool isVideo = record.MediaSize == 0;
    const int maxSide = SceneMediaSideLimit(engine, record);
    if (record.MediaSize > 0) {
        QByteArray bytes;
        if (!reader.ReadBytes(record.MediaSize, bytes)) {
            error = QStringLiteral("its media is cut short.");
            return false;
        }
        // A picture is decoded no larger than it is drawn: a JPEG reduced by
        // its decoder; a BMP or GIF, which has no reduced decode, only when
        // its announced size can be drawn and held, then brought down.
        const bool unreduced = ext == QLatin1String(".bmp") || ext == QLatin1String(".gif");
        if (unreduced && !PictureSizeFault(AnnouncedPictureSize(bytes), DrawablePictureSide()).isEmpty()) {
            // Not decoded: the gradient takes its place.
        } else if (ext == QLatin1String(".jpg")) {
            DecodeJpegDrawn(bytes, maxSide, bitmap);
        } else if (ext == QLatin1String(".bmp")) {
            // Through the same checks as every other BMP the program reads.
            QImage image;
            if (DecodeBmpBytes(bytes, image))
                bitmap = Bitmap::FromQImage(image, PixelFormat::pf24bit);
            if (!FitDrawnSize(bitmap, maxSide))
                bitmap = Bitmap();
        } else if (ext == QLatin1String(".gif")) {
            if (!DecodeGifFirstFrame(bytes, bitmap) || !FitDrawnSize(bitmap, maxSide))
                bitmap = Bitmap();
        } else if (ext == QLatin1String(".qzv")) {
            const QString temp = MakeSysTempFileName(QStringLiteral(".qzv"));
            if (!temp.isEmpty()) {
                // The name is stored before anything is written, so that CloseSceneVideo also
                // removes a half-written copy. The file object closes at the end of this block,
                // before the video reader opens the copy by name.
                state.SceneVideoFile = temp;
                QFile out(temp);
                if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size()
                    && out.flush()) {
                    mediaName = temp;
                    isVideo = true;
                }
            }
        }
    }
    if (isVideo) {
        if (QFile::exists(mediaName)) {
            state.SceneVideo = std::make_unique<TqzVideoReader>();
            TqzVideoReader& video = *state.SceneVideo;
            // Every frame, the first as the ones played after it, at the
            // size it is drawn.
            video.MaxFrameSide = maxSide;
            if (video.Open(mediaName) && video.GetFrame(0, video.FrameBitmap) && !video.FrameBitmap.IsEmpty()) {
                bitmap = video.FrameBitmap;
                // Measured on the frame itself, before the upload below may extend it to a larger
                // canvas: a frame of 640 x 360 at 24 bits needs 640 * 360 * 3 = 691,200 bytes.
                // DrawSceneBackdrop hands the buffer to UpdateTexture for the later frames.
                const int bytesPerPixel = bitmap.Format() == PixelFormat::pf32bit ? 4 : 3;
                try {
                    video.UserBuffer.resize(static_cast<size_t>(bitmap.Width()) * bitmap.Height() * bytesPerPixel);
                } catch (const std::bad_alloc&) {
                    bitmap = Bitmap();
                }
            }
        }
    }
    if (bitmap.IsEmpty() || !FitAndUploadSceneImage(engine, bitmap, state.SceneMediaInfo, state.SceneMediaTexture)) {
        // Nothing to show: the gradient takes the medium's place.
        record.HasMedia = 0;
        // The video is just closed here; the reader object and a temporary copy stay until
        // CloseSceneVideo runs.
        if (state.SceneVideo) {
            if (state.SceneVideo->Opened)
                state.SceneVideo->Close();
        }
    }
    return true;
}

// One scene picture decoded on a worker: no GL, nothing shared.
struct TScenePictureJob {
    Bitmap Picture;
    QString Error;   // why the scene cannot be loaded; empty when decoded
};

// Picture index (0-based) decoded no larger than it is drawn: a few bytes can
// announce more pixels than the engine draws, and filling them out would take
// seconds and gigabytes. Its mask (when given) lies over the picture as
// stored, from its top-left corner; it is read over that part only, at the
// size the picture is drawn.
TScenePictureJob DecodeScenePicture(int index, const QByteArray& bytes, const QByteArray& maskBytes, int maxSide,
                                    std::size_t share)
{
    TScenePictureJob job;
    try {
        const QSize stored = AnnouncedPictureSize(bytes);
        const int side = SceneSideWithin(stored, maxSide, share);
        if (!DecodeJpegDrawn(bytes, side, job.Picture)) {
            job.Error = QStringLiteral("picture %1 is not a readable JPEG.").arg(index + 1);
            return job;
        }
        if (!maskBytes.isEmpty()) {
            const QSize drawn(job.Picture.Width(), job.Picture.Height());
            // The mask is measured against the picture's stored size but read at its drawn size,
            // so that it matches a picture reduced while decoding. Where the JPEG's header gave no
            // size, the drawn size stands for both.
            Bitmap mask;
            QString why;
            if (!DecodeGrayGifPart(maskBytes, mask, stored.isValid() ? stored : drawn, drawn, MaxMaskDecodedPixels,
                                   &why)) {
                job.Error = QStringLiteral("the mask of picture %1 cannot be used. %2").arg(index + 1).arg(why);
                return job;
            }
            CopyMaskToAlpha(job.Picture, mask);
        }
    } catch (...) {
        // No exception may get past this point: the job that runs this function is noexcept, and
        // one that escaped would end the program. A half-decoded picture is dropped so that the
        // error alone is reported.
        job.Picture = Bitmap();
        job.Error = QStringLiteral("picture %1 cannot be decoded: out of memory.").arg(index + 1);
    }
    return job;
}

// The two layouts of the picture list. A Cube entry is a 32-bit JPEG size and the JPEG; a Stage
// entry is a TStageImageHeader, the JPEG and, where announced, a mask. The kind also decides
// whether the slots are reset and where the backdrop's HasMedia comes from.
enum class TSceneKind { Cube, Stage };

// Replaces the engine's scene with the one at offset. The old state is emptied before the file is
// opened, so a failed load leaves no pictures or medium, not the former scene. The reader cannot
// go back, so the record, the medium and the pictures must be read in exactly this order.
bool LoadScene(TqzSlideClass& engine, const QString& fileName, qint64 offset, TSceneKind kind)
{
    TqzSceneState& state = SceneStateOf(engine);
    CloseSceneVideo(state);
    QString error;
    // Whatever the load made so far goes again when it fails.
    auto fail = [&](const QString& text) {
        // ReleaseSceneTextures takes the texture names from the state, so it has to run before the
        // vectors are cleared.
        ReleaseSceneTextures(engine);
        CloseSceneVideo(state);
        state.StageImageCount = 0;
        state.StageTextures.clear();
        state.StageTextureInfo.clear();
        state.StageImages.clear();
        state.SceneRecord.HasMedia = 0;
        state.SceneRecord.ImageCount = 0;
        // The colours of a record that was already read are kept, so a gradient can still be drawn
        // after the failure.
        state.StageBackdrop = BackdropOf(state.SceneRecord);
        state.StageBackdrop.HasMedia = false;
        state.SceneCycleIndex = 0;
        state.StageFading = false;
        state.StageFadeStartMs = -1;
        // The reason names the file: the user meets it far from where the
        // scene was chosen (a package's scene lies inside the package).
        const QString where = offset > 0 ? QStringLiteral("The scene at byte %1 of \"%2\"").arg(offset).arg(fileName)
                                         : QStringLiteral("The scene \"%1\"").arg(fileName);
        engine.ErrorText = where + QStringLiteral(" cannot be loaded: ") + text;
        return false;
    };

    // The names are dropped here, not deleted. Textures of an earlier scene have to be freed
    // beforehand, as FreeSceneBackground does, while the state still knows them.
    state.SceneMediaTexture = 0;
    state.SceneMediaInfo = {};
    state.StageTextures.clear();
    state.StageTextureInfo.clear();
    state.StageImages.clear();
    state.StageImageCount = 0;
    state.SceneRecord = TSceneBackRecord{};

    if (!engine.Target)
        return fail(QStringLiteral("the presentation engine is not bound to a target."));
    // Held until the function returns, so that each upload below finds the context current.
    GlCurrentGuard guard(*engine.Target);
    if (!guard.IsCurrent() || !engine.BackgroundLayer)
        return fail(QStringLiteral("the presentation engine's target cannot be made current."));
    for (TRestPicture& rest : state.StageRestPictures)
        ReleaseRestPicture(rest);
    state.StageRestPictures.clear();

    TSceneFileReader reader;
    if (!reader.Open(fileName, offset))
        return fail(QStringLiteral("the file cannot be read."));
    // The bytes go straight into the struct, so the file must hold the record in this program's
    // own layout and byte order. A change to TSceneBackRecord's fields changes the file format.
    TSceneBackRecord record{};
    if (!reader.Read(&record, sizeof record))
        return fail(QStringLiteral("its record is cut short."));
    // The float colours are worked out from the integer ones and replace whatever the file held in
    // those fields; the gradient is drawn from the floats.
    FillSceneColors(record);
    state.SceneRecord = record;
    // The count comes from the file and has to be checked before it sizes the vectors and bounds
    // the loop over StageSlots.
    if (record.ImageCount > MaxStagePictures)
        return fail(QStringLiteral("it announces %1 pictures; at most %2 are allowed.")
                        .arg(record.ImageCount)
                        .arg(MaxStagePictures));
    const int count = static_cast<int>(record.ImageCount);
    state.StageImageCount = count;
    if (kind == TSceneKind::Stage) {
        state.StageCount = -1;
        state.StageState = 0;
        for (int i = 0; i < count; ++i)
            state.StageSlots[i] = TStageSlot{};
    }

    // With any other value than 1 no medium is skipped or read: the first picture is expected
    // right after the record.
    if (record.HasMedia == 1 && !LoadSceneMedia(engine, state, reader, error))
        return fail(error);

    const int maxSide = ScenePictureSideLimit();
    // Each picture gets an equal share of what the medium leaves of the
    // budget, so that pictures of one size are drawn at one size.
    std::size_t budget = SceneTextureBudget;
    // The inner min keeps the unsigned subtraction from wrapping round when the medium alone
    // exceeds the budget. The share is then 0, and SceneSideWithin goes down to a side of 1. With
    // 90 MB left and three pictures each may take 30 MB.
    if (state.SceneMediaTexture != 0)
        budget -= std::min(budget, SceneTextureBytes(state.SceneMediaInfo.PictureWidth, state.SceneMediaInfo.PictureHeight));
    const std::size_t share = count > 0 ? budget / static_cast<std::size_t>(count) : budget;
    state.StageTextures.assign(count, 0);
    state.StageTextureInfo.assign(count, TSceneMediaInfo{});
    if (kind == TSceneKind::Stage)
        state.StageImages.assign(count, TStageImageHeader{});
    // The file is read in order on this thread; each picture is decoded (and
    // masked) on a worker while the next ones are read and decoded, and
    // uploaded here in order: GL calls stay on the thread that owns the
    // target, and no more pictures are in hand than there are workers.
    TOrderedJobs<TScenePictureJob> jobs(SceneDecodeJobLimit());
    // Jobs are taken back in the order they were started, so this counter is the index of the
    // picture being uploaded.
    int uploaded = 0;
    auto uploadOldest = [&]() -> QString {
        TScenePictureJob done = jobs.TakeOldest();
        const int i = uploaded++;
        if (!done.Error.isEmpty())
            return done.Error;
        if (!FitAndUploadSceneImage(engine, done.Picture, state.StageTextureInfo[i], state.StageTextures[i]))
            return QStringLiteral("picture %1 cannot be uploaded.").arg(i + 1);
        return QString();
    };
    // A fault met while reading comes after those of the pictures before it.
    auto failInOrder = [&](const QString& text) {
        // If picture 2 is no readable JPEG and the file ends inside picture 4, the message names
        // picture 2, just as if the pictures had been handled one by one.
        while (jobs.Running() > 0)
            if (const QString earlier = uploadOldest(); !earlier.isEmpty())
                return fail(earlier);
        return fail(text);
    };
    for (int i = 0; i < count; ++i) {
        std::uint32_t jpegSize = 0;
        if (kind == TSceneKind::Cube) {
            if (!reader.Read(&jpegSize, sizeof jpegSize))
                return failInOrder(QStringLiteral("picture %1 is cut short.").arg(i + 1));
        } else {
            if (!reader.Read(&state.StageImages[i], sizeof(TStageImageHeader)))
                return failInOrder(QStringLiteral("picture %1 is cut short.").arg(i + 1));
            jpegSize = state.StageImages[i].JpegSize;
        }
        QByteArray bytes;
        if (!reader.ReadBytes(jpegSize, bytes))
            return failInOrder(QStringLiteral("picture %1 is cut short.").arg(i + 1));
        QByteArray maskBytes;
        // Mask bytes are expected only with HasMask equal to 1 and a size above 0; otherwise the
        // next header is read right after the JPEG.
        if (kind == TSceneKind::Stage && state.StageImages[i].HasMask == 1 && state.StageImages[i].MaskSize > 0
            && !reader.ReadBytes(state.StageImages[i].MaskSize, maskBytes))
            return failInOrder(QStringLiteral("the mask of picture %1 is cut short.").arg(i + 1));
        if (jobs.Running() > jobs.Room())
            if (const QString why = uploadOldest(); !why.isEmpty())
                return fail(why);
        // The job owns its bytes by move and takes the rest by value, so it touches neither the
        // scene state nor this loop's variables while the next pictures are read.
        jobs.Start([i, bytes = std::move(bytes), maskBytes = std::move(maskBytes), maxSide, share]() noexcept {
            return DecodeScenePicture(i, bytes, maskBytes, maxSide, share);
        });
    }
    while (jobs.Running() > 0)
        if (const QString why = uploadOldest(); !why.isEmpty())
            return fail(why);

    state.SceneCycleIndex = 0;
    state.StageFading = false;
    state.StageFadeStartMs = -1;
    // BackdropOf takes HasMedia from the record just loaded. For a Cube the flag the backdrop had
    // before the load is put back, so it has to be saved first.
    const bool hasMedia = state.StageBackdrop.HasMedia;
    state.StageBackdrop = BackdropOf(state.SceneRecord);
    if (kind == TSceneKind::Cube)
        state.StageBackdrop.HasMedia = hasMedia;
    return true;
}

// The picture lies against v = 1, and the filling of a larger canvas lies below 1 - v and beyond
// u. A picture 600 high on a canvas of 1024 gives v = 0.586, so the quad samples from 1 down to
// 0.414. The halves are whole numbers: a width of 801 is drawn from -400 to 400.
void DrawBackdropQuad(int width, int height, double u, double v)
{
    const int hw = width / 2;
    const int hh = height / 2;
    glBegin(GL_QUADS);
    glTexCoord2d(0, 1);
    glVertex2i(-hw, hh);
    glTexCoord2d(u, 1);
    glVertex2i(hw, hh);
    glTexCoord2d(u, 1 - v);
    glVertex2i(hw, -hh);
    glTexCoord2d(0, 1 - v);
    glVertex2i(-hw, -hh);
    glEnd();
}

}  // namespace

// Red is in the lowest byte of a TColor. 0xFF8000 gives red 0x00 = 0, green 0x80 = 128 / 255 =
// 0.502 and blue 0xFF = 1.
void FillSceneColors(TSceneBackRecord& record)
{
    auto fill = [](TColor color, float* rgb) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<float>((color >> (8 * c)) & 0xFF) / 255.0f;
    };
    fill(record.ColorTop, record.ColorTopRGB);
    fill(record.ColorBottom, record.ColorBottomRGB);
    fill(record.FloorFront, record.FloorFrontRGB);
    fill(record.FloorBack, record.FloorBackRGB);
}

// A flag in the record counts as set only when it is exactly 1; any other value read from a file
// is off.
TStageBackdrop BackdropOf(const TSceneBackRecord& record)
{
    TStageBackdrop b;
    b.HasMedia = record.HasMedia == 1;
    b.ColorTop = record.ColorTop;
    b.ColorBottom = record.ColorBottom;
    std::memcpy(b.ColorTopRGB.data(), record.ColorTopRGB, sizeof record.ColorTopRGB);
    std::memcpy(b.ColorBottomRGB.data(), record.ColorBottomRGB, sizeof record.ColorBottomRGB);
    b.MediaStyle = record.MediaStyle;
    b.NoGradient = record.NoGradient == 1;
    b.MediaWidth = record.MediaWidth;
    b.MediaHeight = record.MediaHeight;
    b.Tile = record.Tile == 1;
    b.IsVideo = record.IsVideo == 1;
    return b;
}

TqzSceneState::TqzSceneState() = default;
// Only the video and its temporary file go here. Textures need a current context, which is not at
// hand, so ReleaseSceneTextures has to run earlier. Exceptions are swallowed because one leaving a
// destructor would end the program.
TqzSceneState::~TqzSceneState()
{
    try {
        CloseSceneVideo(*this);
    } catch (...) {
    }
}

// Makes the state on first use, so the result can be used without a test. The release functions
// look at engine.SceneState themselves, which spares making a state merely to empty it.
TqzSceneState& SceneStateOf(TqzSlideClass& engine)
{
    if (!engine.SceneState)
        engine.SceneState = std::make_shared<TqzSceneState>();
    return *engine.SceneState;
}

TSceneOpacity SceneOpacity(const TqzSceneState& state, std::uint32_t now, int fadeMs)
{
    TSceneOpacity o;
    if (state.StageFading) {
        const double e = double(std::int64_t(now) - state.StageFadeStartMs);
        o.Alpha = static_cast<float>(1.0 - e / std::max(fadeMs, 1));
        o.Over = o.Alpha <= 0;
        return o;
    }
    const double e = double(std::int64_t(now) - state.StageStartMs);
    o.Alpha = static_cast<float>(std::clamp(e / 1000.0, 0.0, 1.0));
    return o;
}

// True means that this very call has freed the scene, so its textures must not be drawn any more
// in this frame. The opacity is filled in either case.
bool SceneFadedOut(TqzSlideClass& engine, std::uint32_t now, int fadeMs, TSceneOpacity& opacity)
{
    opacity = SceneOpacity(SceneStateOf(engine), now, fadeMs);
    if (!opacity.Over)
        return false;
    FreeSceneBackground(engine);
    return true;
}

// Sides up to 2048 grow to the next power of two, at least 32: 20 gives 32, 600 gives 1024, and
// 1024 stays. Larger sides are kept as they are, since rounding 2100 up to 4096 would nearly
// double the side.
int SceneCanvasSide(int side)
{
    if (side > 2048)
        return side;
    int canvas = 32;
    while (canvas < side)
        canvas *= 2;
    return canvas;
}

// Counts the canvas, not the picture: 1000 x 600 is held as 1024 x 1024, which is 4 MiB at four
// bytes a pixel. The product is worked out in size_t, so large sides do not overflow an int.
std::size_t SceneTextureBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int canvasWidth = SceneCanvasSide(width);
    const int canvasHeight = SceneCanvasSide(height);
    // Each smaller copy has a quarter of the pixels of the one before, and 1/4 + 1/16 + ... comes
    // to a third.
    const std::size_t bytes = std::size_t(canvasWidth) * std::size_t(canvasHeight) * 4;
    // A canvas of other sides is uploaded with its smaller copies.
    return IsTextureSide(canvasWidth) && IsTextureSide(canvasHeight) ? bytes : bytes + bytes / 3;
}

// Halves the longest side until the texture fits in bytes. A square picture of 4000 with 10 MB to
// spend goes from 4000 to 2000 (a canvas of 2048, 16.8 MB) and then to 1000 (1024, 4.2 MB), which
// fits. A picture of unknown size gets maxSide, whatever the budget.
int SceneSideWithin(QSize stored, int maxSide, std::size_t bytes)
{
    if (!stored.isValid() || stored.isEmpty())
        return maxSide;
    int side = std::min(maxSide, std::max(stored.width(), stored.height()));
    while (side > 1) {
        const QSize drawn = DrawnPictureSize(stored, side);
        if (SceneTextureBytes(drawn.width(), drawn.height()) <= bytes)
            break;
        side /= 2;
    }
    return std::max(side, 1);
}

std::size_t SceneDecodeJobLimit()
{
    const int cores = UsableCores();
    return cores <= 1 ? 0 : static_cast<std::size_t>(cores);
}

// An area of 1000 x 800 tiled with a medium of 250 x 200 gives U = 4 and V = 4, that is four
// repeats each way. Untiled, the extents cut off the canvas filling: 600 x 400 on 1024 x 512 gives
// 0.586 and 0.781. An unknown (0) divisor gives 0 instead of a division by zero.
TTexExtents BackdropTexExtents(const TStageBackdrop& backdrop, const TSceneMediaInfo& info, int areaWidth,
                               int areaHeight)
{
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    if (backdrop.Tile) {
        if (backdrop.MediaWidth > 0 && backdrop.MediaHeight > 0)
            return {ratio(areaWidth, backdrop.MediaWidth), ratio(areaHeight, backdrop.MediaHeight)};
        return {ratio(areaWidth, info.PictureWidth), ratio(areaHeight, info.PictureHeight)};
    }
    return {ratio(info.PictureWidth, info.CanvasWidth), ratio(info.PictureHeight, info.CanvasHeight)};
}

// If several flags are set, the first in this order wins.
TAnaglyphMode AnaglyphModeOf(const TqzSlideClass& engine)
{
    if (engine.AnaglyphRedCyan)
        return TAnaglyphMode::RedCyan;
    if (engine.AnaglyphMagentaGreen)
        return TAnaglyphMode::MagentaGreen;
    if (engine.AnaglyphYellowBlue)
        return TAnaglyphMode::YellowBlue;
    return TAnaglyphMode::None;
}

// The right-eye pass comes before mode and pass number. With an eye offset of 0.5 it shifts by
// -10; otherwise only pass 2 of an anaglyph shifts, by 10, or by -10 for yellow and blue.
float BackdropPassShift(TAnaglyphMode mode, int pass, bool rightEyePass, float eyeOffsetBack)
{
    if (rightEyePass)
        return eyeOffsetBack * -20.0f;
    if (mode == TAnaglyphMode::None || pass != 2)
        return 0;
    return eyeOffsetBack * (mode == TAnaglyphMode::YellowBlue ? -20.0f : 20.0f);
}

// The two passes write complementary channels, so the second leaves the first one's picture
// standing: for RedCyan pass 1 writes green and blue and pass 2 writes red. Alpha is written in
// both. The mask stays in force until it is opened again, which is up to the calling code.
void SetAnaglyphPassMask(TAnaglyphMode mode, int pass)
{
    bool r = true, g = true, b = true;
    switch (mode) {
    case TAnaglyphMode::RedCyan:
        r = pass != 1;
        g = b = pass == 1;
        break;
    case TAnaglyphMode::MagentaGreen:
        r = b = pass == 1;
        g = pass != 1;
        break;
    case TAnaglyphMode::YellowBlue:
        r = g = pass == 1;
        b = pass != 1;
        break;
    case TAnaglyphMode::None:
        break;
    }
    glColorMask(r, g, b, GL_TRUE);
}

// Scales the longer side to run from -1 to 1. A size of 800 x 600 gives halves of 1 and 0.75, and
// a mirror from -0.76 to -1.51: a gap of 0.01, then half the card's height. An empty size returns
// the card as constructed.
TReflectedCard ReflectedCardGeometry(int width, int height)
{
    TReflectedCard card;
    if (width <= 0 || height <= 0)
        return card;
    if (width < height) {
        card.HalfWidth = static_cast<float>(width) / static_cast<float>(height);
        card.HalfHeight = 1;
    } else {
        card.HalfWidth = 1;
        card.HalfHeight = static_cast<float>(height) / static_cast<float>(width);
    }
    card.MirrorTop = -card.HalfHeight - 0.01f;
    card.MirrorBottom = -2 * card.HalfHeight - 0.01f;
    return card;
}

// Grey levels become alpha, 0 transparent and 255 opaque; the colours are not multiplied by it.
// False is returned only before the picture has been touched, so it is then unchanged.
bool CopyMaskToAlpha(Bitmap& picture, const Bitmap& mask)
{
    if (picture.IsEmpty() || mask.IsEmpty())
        return false;
    Bitmap grey = mask;
    if (grey.Format() != PixelFormat::pf8bit)
        grey.SetPixelFormat(PixelFormat::pf8bit);
    if (grey.Width() != picture.Width() || grey.Height() != picture.Height()) {
        // The canvas is cut or extended, never scaled; the added area is
        // transparent.
        Bitmap sized(picture.Width(), picture.Height(), PixelFormat::pf8bit);
        if (sized.IsEmpty())
            return false;
        const int w = std::min(grey.Width(), sized.Width());
        for (int y = 0; y < sized.Height(); ++y) {
            std::uint8_t* row = sized.ScanLine(y);
            std::memset(row, 0, static_cast<size_t>(sized.Width()));
            if (y < grey.Height())
                std::memcpy(row, grey.ScanLine(y), static_cast<size_t>(w));
        }
        grey = sized;
    }
    if (picture.Format() != PixelFormat::pf32bit)
        picture.SetPixelFormat(PixelFormat::pf32bit);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        const std::uint8_t* levels = grey.ScanLine(y);
        // In a 32-bit pixel the fourth byte is the alpha. The row has this layout only after the
        // conversion above, and both bitmaps have the same size by now.
        for (int x = 0; x < picture.Width(); ++x)
            row[4 * x + 3] = levels[x];
    }
    return true;
}

// The bitmap passed in is changed: it may come back enlarged to its canvas. The picture's own size
// must be noted before that, as the bitmap no longer tells it afterwards; BackdropTexExtents needs
// both sizes to leave the filling out.
bool FitAndUploadSceneImage(TqzSlideClass& engine, Bitmap& bitmap, TSceneMediaInfo& info, GLuint& texId)
{
    texId = 0;
    info.PictureWidth = bitmap.Width();
    info.PictureHeight = bitmap.Height();
    const int canvasWidth = SceneCanvasSide(bitmap.Width());
    const int canvasHeight = SceneCanvasSide(bitmap.Height());
    if ((canvasWidth != bitmap.Width() || canvasHeight != bitmap.Height())
        && !bitmap.SetSize(canvasWidth, canvasHeight))
        return false;
    info.CanvasWidth = bitmap.Width();
    info.CanvasHeight = bitmap.Height();
    // Measured after the enlargement, so the filling of the canvas is part of what is examined.
    const TOpaqueInset inset = OpaqueInset(bitmap);
    info.OpaqueKnown = inset.Known;
    info.OpaqueInsetX = inset.X;
    info.OpaqueInsetY = inset.Y;
    if (!engine.BackgroundLayer)
        return false;
    Tkd3DScene& layer = *engine.BackgroundLayer;
    // The pixels pass through the background layer: MakeTexture runs only if they were staged, and
    // they are released whether it worked or not, so the layer does not keep a full picture in
    // memory.
    const bool staged = layer.LoadTextureBitmap(bitmap);
    const bool made = staged && layer.MakeTexture(texId, false);
    layer.ReleasePixels();
    return made;
}

// Exceptions end here as false with an ErrorText, as they do in LoadStageBackground, so a result
// of false covers both kinds of failure.
bool LoadSceneBackground(TqzSlideClass& engine, const QString& fileName, qint64 offset)
{
    try {
        return LoadScene(engine, fileName, offset, TSceneKind::Cube);
    } catch (...) {
        engine.ErrorText = QStringLiteral("The scene \"%1\" could not be loaded.").arg(fileName);
        return false;
    }
}

bool LoadStageBackground(TqzSlideClass& engine, const QString& fileName, qint64 offset)
{
    try {
        return LoadScene(engine, fileName, offset, TSceneKind::Stage);
    } catch (...) {
        engine.ErrorText = QStringLiteral("The scene \"%1\" could not be loaded.").arg(fileName);
        return false;
    }
}

void ReleaseSceneTextures(TqzSlideClass& engine)
{
    if (!engine.SceneState)
        return;
    TqzSceneState& state = *engine.SceneState;
    // The names are copied and the state is zeroed before GL is touched, so the state cannot name
    // a deleted texture and a second call finds nothing to do. If the target cannot be made
    // current, the names are given up without being deleted.
    std::vector<GLuint> ids = state.StageTextures;
    ids.push_back(state.SceneMediaTexture);
    for (const TRestPicture& rest : state.StageRestPictures)
        ids.push_back(rest.Texture);
    state.StageRestPictures.clear();
    state.SceneMediaTexture = 0;
    std::fill(state.StageTextures.begin(), state.StageTextures.end(), 0);
    if (!engine.Target)
        return;
    try {
        GlCurrentGuard guard(*engine.Target);
        if (!guard.IsCurrent())
            return;
        for (GLuint id : ids) {
            if (id == 0)
                continue;
            if (engine.BackgroundLayer)
                engine.BackgroundLayer->DeleteTexture(id);
            else if (glIsTexture(id))
                glDeleteTextures(1, &id);
        }
    } catch (...) {
    }
}

// The video and the textures each have their own try, so trouble in closing the video does not
// keep the textures alive. The state object stays, with its record and backdrop colours.
void FreeSceneBackground(TqzSlideClass& engine)
{
    engine.SceneType = 0;
    if (!engine.SceneState)
        return;
    TqzSceneState& state = *engine.SceneState;
    state.StageFading = false;
    state.StageFadeStartMs = -1;
    try {
        CloseSceneVideo(state);
    } catch (...) {
    }
    try {
        ReleaseSceneTextures(engine);
    } catch (...) {
    }
}

// Touches the slots alone; StageStartMs, from which the fade-in and the video position are
// counted, is left as it is.
void ResetStageTimer(TqzSlideClass& engine)
{
    SceneStateOf(engine).StageSlots.fill(TStageSlot{});
}

// Draws one of three things: the medium, the two-colour gradient when there is none, or nothing
// when NoGradient is set as well. With colourPasses false the medium is drawn once even if the
// engine has an anaglyph mode. Alpha takes effect only with blending on, as DrawWithSceneState
// sets it.
void DrawSceneBackdrop(TqzSlideClass& engine, const TStageBackdrop& backdrop, std::uint32_t now, float alpha,
                       bool colourPasses)
{
    TqzSceneState& state = SceneStateOf(engine);
    const int w = engine.PhotoAreaWidth;
    const int h = engine.PhotoAreaHeight;
    if (!backdrop.HasMedia) {
        if (backdrop.NoGradient)
            return;
        Begin2D(w, h);
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glColor4f(backdrop.ColorTopRGB[0], backdrop.ColorTopRGB[1], backdrop.ColorTopRGB[2], alpha);
        glVertex2i(-w / 2, h / 2);
        glVertex2i(w / 2, h / 2);
        glColor4f(backdrop.ColorBottomRGB[0], backdrop.ColorBottomRGB[1], backdrop.ColorBottomRGB[2], alpha);
        glVertex2i(w / 2, -h / 2);
        glVertex2i(-w / 2, -h / 2);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        End2D();
        return;
    }
    const TTexExtents ext = BackdropTexExtents(backdrop, state.SceneMediaInfo, w, h);
    const TAnaglyphMode mode = colourPasses ? AnaglyphModeOf(engine) : TAnaglyphMode::None;
    Begin2D(w, h);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, state.SceneMediaTexture);
    // Extents above 1 repeat the picture only under GL_REPEAT. The setting belongs to the texture
    // object and so stays with it.
    if (backdrop.Tile) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glColor4f(1, 1, 1, alpha);
    glPushMatrix();
    const float firstShift = BackdropPassShift(mode, 1, engine.RightEyePass, engine.EyeOffsetBack);
    if (firstShift != 0)
        glTranslatef(firstShift, 0, 0);
    if (mode != TAnaglyphMode::None)
        SetAnaglyphPassMask(mode, 1);
    DrawBackdropQuad(w, h, ext.U, ext.V);
    if (mode != TAnaglyphMode::None) {
        // This adds to the first shift, which is still in the matrix; false is passed so that the
        // right eye's shift is not applied a second time.
        glTranslatef(BackdropPassShift(mode, 2, false, engine.EyeOffsetBack), 0, 0);
        SetAnaglyphPassMask(mode, 2);
        DrawBackdropQuad(w, h, ext.U, ext.V);
        // Without this, whatever is drawn next would reach only the channels of the second pass.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    End2D();

    if (backdrop.IsVideo && state.SceneVideo && state.SceneVideo->Opened) {
        TqzVideoReader& video = *state.SceneVideo;
        // The unsigned difference stays right when the millisecond counter wraps: now = 100 with a
        // start of 4,294,967,196 gives 200. The new frame enters the texture after the quad was
        // drawn, so the quad shows it at the next call.
        const std::uint32_t elapsed = now - static_cast<std::uint32_t>(state.StageStartMs);
        if (video.GetFrameByTime(elapsed, video.FrameBitmap))
            UpdateTexture(video.UserBuffer, state.SceneMediaTexture, state.SceneMediaInfo.CanvasWidth,
                          state.SceneMediaInfo.CanvasHeight, video.FrameBitmap);
    }
    if (backdrop.MediaStyle > 0 && engine.Routines) {
        const TSceneMediaInfo& info = state.SceneMediaInfo;
        // Marks the picture's part of the canvas: 600 x 400 on 1024 x 512 gives 0, 112, 600, 512.
        // The picture touches the canvas's full height, which matches v = 1 in DrawBackdropQuad.
        const TTexturePlacement placement{info.CanvasWidth,  info.CanvasHeight, 0, info.CanvasHeight - info.PictureHeight,
                                          info.PictureWidth, info.CanvasHeight};
        glPushMatrix();
        engine.Routines->DrawBackStyle(state.SceneMediaTexture, backdrop.MediaStyle, 1000, placement, alpha);
        glPopMatrix();
    }
}

void DrawStageBackdrop(TqzSlideClass& engine, std::uint32_t now, float alpha)
{
    DrawSceneBackdrop(engine, SceneStateOf(engine).StageBackdrop, now, alpha, true);
}

// The upright card takes the colour that is current at the call, while the mirror sets its own.
// Afterwards the current colour is white with alpha 0, so it has to be set again before anything
// else is drawn.
void DrawReflectedCard(int width, int height, float alpha)
{
    const TReflectedCard card = ReflectedCardGeometry(width, height);
    const float x = card.HalfWidth;
    const float y = card.HalfHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex3f(-x, y, 0);
    glTexCoord2f(1, 1);
    glVertex3f(x, y, 0);
    glTexCoord2f(1, 0);
    glVertex3f(x, -y, 0);
    glTexCoord2f(0, 0);
    glVertex3f(-x, -y, 0);
    glEnd();
    const float a = std::min(alpha, 1.0f);
    glBegin(GL_QUADS);
    // The mirror starts at v = 0, the card's lower edge, and goes up to 0.5, so the lower half of
    // the picture appears upside down. With an alpha of 0.8 it fades from 0.6 to 0.
    glColor4f(1, 1, 1, 0.75f * a);
    glTexCoord2f(0, 0);
    glVertex3f(-x, card.MirrorTop, 0);
    glTexCoord2f(1, 0);
    glVertex3f(x, card.MirrorTop, 0);
    glColor4f(1, 1, 1, 0);
    glTexCoord2f(1, 0.5f);
    glVertex3f(x, card.MirrorBottom, 0);
    glTexCoord2f(0, 0.5f);
    glVertex3f(-x, card.MirrorBottom, 0);
    glEnd();
}

// Runs draw with alpha blending on and undoes the state changes in reverse order, whether draw
// returns or throws. Exceptions are not passed on, and an empty draw ends the same way, since
// calling it throws.
void DrawWithSceneState(const std::function<void()>& draw)
{
    PushGLState();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    try {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw();
    } catch (...) {
        // This frame's scene ends here; the frame goes on.
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The drawing may have left another matrix stack selected, and glPopMatrix would then pop the
    // wrong one.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glEnable(GL_DEPTH_TEST);
    PopGLState();
}
