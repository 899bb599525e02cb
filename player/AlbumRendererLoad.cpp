// Loading the album data file: the header and every section checked against
// the file, then (at set-up) the layer textures, masks and pictures.
#include "player/AlbumRendererImpl.h"
#include "player/LayerTexture.h"

#include "enhanced/EnhancedPackage.h"
#include "gl/BackgroundLayer.h"
#include "gl/SceneFile.h"
#include "gl/ScenePictureSize.h"
#include "gl/qzSlideClass.h"
#include "imaging/Resample.h"
#include "media/BmpExReader.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/BmpStream.h"
#include "platform/Canvas.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstring>

// AlbumLoadErrorText is defined with the export loop (enhanced/AlbumVideoExport.cpp).
const char* const AlbumReadErrorText = "Read album data error!";

namespace {

// Limits of what an album can hold; a header beyond them is damaged.
constexpr int MaxWindowSide = 16384;
// Load sizes its photo vector straight from the header's count, so the count has to pass this
// bound first.
constexpr int MaxPhotos = 100000;

QString Lower(const QString& s) { return s.toLower(); }

// The list holds lower-case entries with their dot, so the extension is lowered before the search:
// ".AVI" matches ".avi", while "avi" without the dot does not.
bool IsVideoExt(const QString& ext)
{
    return VideoExtensions().contains(Lower(ext));
}

} // namespace

// Replaces bytes with exactly count bytes from offset, or returns false. A refused range leaves
// bytes empty; a short read also returns false but leaves what was read in bytes, so callers must
// go by the result.
bool TAlbumRenderer::Impl::ReadAt(std::uint64_t offset, std::uint64_t count, QByteArray& bytes)
{
    bytes.clear();
    // The offset is tested first so that the subtraction cannot wrap, and offset + count is never
    // formed because that sum could overflow. With a file of 1000 bytes and offset 900, a count of
    // 100 passes and 200 is refused.
    if (offset > std::uint64_t(File.size()) || count > std::uint64_t(File.size()) - offset || count > (1ull << 31))
        return false;
    if (!File.seek(static_cast<qint64>(offset)))
        return false;
    bytes = File.read(static_cast<qint64>(count));
    return bytes.size() == static_cast<qsizetype>(count);
}

// Reports no error of its own: an index without a photo section, or a span that ReadAt refuses,
// gives an empty array. MakeTexData notices this when the JPEG fails to load.
QByteArray TAlbumRenderer::Impl::PhotoBytes(int index)
{
    QByteArray bytes;
    if (index < 0 || index >= static_cast<int>(Sections.Photos.size()))
        return bytes;
    const albumdata::Span& s = Sections.Photos[static_cast<std::size_t>(index)];
    ReadAt(s.Offset, s.Size, bytes);
    return bytes;
}

// Entries must stay lower case and keep their dot, since both IsVideoExt and KnownExtension lower
// the text they look up and then compare it whole.
const QStringList& VideoExtensions()
{
    static const QStringList videos = {".avi", ".mpg", ".mpeg", ".mp4", ".mov", ".wmv", ".qzv",
                                       ".3gp", ".flv", ".f4v", ".vob", ".mpe", ".asf"};
    return videos;
}

const QStringList& MusicExtensions()
{
    static const QStringList music = {".mp3", ".wav", ".mid", ".rmi", ".wma", ".asf", ".mpg", ".mpeg"};
    return music;
}

// The result is an entry of known or the fallback, never other stored text, so it can go into a
// file name. With the video list and ".qzv" as fallback, ".MP4" gives ".mp4" and ".xyz" gives
// ".qzv".
QString KnownExtension(const QString& stored, const QStringList& known, const QString& fallback)
{
    const QString lower = stored.toLower();
    return known.contains(lower) ? lower : fallback;
}

// Claims a new name through NewPrivateTempFile, then fills that file. The name enters TempFiles
// only after the whole write has succeeded; on failure the file is removed and an empty string
// returned, which callers take as failure.
QString TAlbumRenderer::Impl::WriteTempCopy(const QString& prefix, const QString& ext, const QByteArray& bytes,
                                            int limit)
{
    const QString name = NewPrivateTempFile(prefix, ext, limit);
    if (name.isEmpty())
        return QString();
    QFile file(name);
    // QFile buffers its writes, so a full disk may show up only at the flush. Testing it here
    // catches that while the file can still be removed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(name);
        return QString();
    }
    TempFiles << name;
    return name;
}

// Finds a free name by creating the file rather than by asking whether it exists, so no other
// process can take the name in between. Numbers run from 0 to limit inclusive: a limit of 1000
// allows 1001 tries. The file is left in place, and the caller has to enter it in TempFiles.
QString NewPrivateTempFile(const QString& prefix, const QString& ext, int limit)
{
    const QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        return QString();
    for (int n = 0; n <= limit; ++n) {
        const QString name = folder + prefix + QString::number(n) + ext;
        const ExclusiveCreate made = CreateFileExclusive(name);
        if (made == ExclusiveCreate::Created)
            return name;
        // A failure to create ends the search at once; any other outcome moves on to the next
        // number.
        if (made == ExclusiveCreate::Failed)
            return QString();
    }
    return QString();
}



TAlbumRenderer::TAlbumRenderer() : d_(std::make_unique<Impl>()) {}

TAlbumRenderer::~TAlbumRenderer()
{
    Close();
}

QString TAlbumRenderer::Caption() const
{
    return header_.Caption.Get();
}

bool TAlbumRenderer::PasswordMatches(const QString& password) const
{
    const QByteArray bytes = EncodeLocal(password);
    return albumdata::PasswordCodeOf(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())) == header_.PasswordCode;
}

bool TAlbumRenderer::IsSideBySide() const
{
    return header_.StereoMode == 0xFF00FF || header_.StereoMode == 0xF0000F;
}

bool TAlbumRenderer::DrawsLyrics() const
{
    return IsSideBySide() || Settings.LyricsInEveryMode;
}

// Returns an empty string for a usable header, otherwise the first fault found, worded for Reason.
// Load calls it before it sizes or copies anything by the header's counts.
QString AlbumHeaderFault(const TAlbumInfoRcd& h)
{
    // The values the tables and the playback rely on.
    if (h.WindowWidth <= 0 || h.WindowHeight <= 0 || h.WindowWidth > MaxWindowSide || h.WindowHeight > MaxWindowSide)
        return QStringLiteral("the album window size is out of range");
    if (h.PhotoCount < 0 || h.PhotoCount > MaxPhotos)
        return QStringLiteral("the photo count is out of range");
    if (h.LayerCount < 0 || h.LayerCount > SprinkleMax)
        return QStringLiteral("the layer count is out of range");
    if (h.SceneFileCount < 0 || h.SceneFileCount > SceneFileMax)
        return QStringLiteral("the scene file count is out of range");
    // This has to stand before the loop over the events below, which indexes the fixed SceneEvents
    // array up to this count; Load later copies the same range.
    if (h.SceneEventCount < 0 || h.SceneEventCount > AlbumInfoSceneEventSlots)
        return QStringLiteral("the scene event count is out of range");

    // A text whose length byte passes its field was never written so: the
    // writer cuts every text to its field.
    struct TTextField {
        // Name serves the message alone: a caption with length byte 120 is reported as "the
        // caption's length 120 is more than its field's 100 bytes".
        const char* Name;
        int Length;
        int Capacity;
    };
    const TTextField texts[] = {
        {"caption", h.Caption.Len, 100},
        {"start animation's extension", h.StartAnimExt.Len, 6},
        {"lyrics font name", h.LyricFontName.Len, 60},
        {"photo text font name", h.OverlayFontName.Len, 60},
        {"karaoke font name", h.KaraokeFontName.Len, 60},
        {"additional scene's extension", h.StartSceneExt.Len, 10},
    };
    for (const TTextField& t : texts)
        if (t.Length > t.Capacity)
            return QStringLiteral("the %1's length %2 is more than its field's %3 bytes")
                .arg(QLatin1String(t.Name))
                .arg(t.Length)
                .arg(t.Capacity);

    // Every stored event is one of the three kinds: 1 sets the stage value,
    // 2 shows a scene, 3 hides it. An event of kind 0 is one that has
    // already fired in a player's memory; it is never stored.
    for (int i = 0; i < h.SceneEventCount; ++i) {
        const TSceneEventRcd& e = h.SceneEvents[i];
        if (e.Kind < 1 || e.Kind > SceneEventEnd)
            return QStringLiteral("scene event %1 has kind %2, which is none of 1 (stage), 2 (show a scene) "
                                  "and 3 (hide it)")
                .arg(i + 1)
                .arg(e.Kind);
        // SceneFile is a zero-based index, so with two scene files 0 and 1 are valid and 2 is a
        // fault. The other kinds are not tested, as FireSceneEvents reads the field for kind 2
        // alone.
        if (e.Kind == SceneEventStart && (e.SceneFile < 0 || e.SceneFile >= h.SceneFileCount))
            return QStringLiteral("a scene event names a scene file the album does not hold");
    }
    return QString();
}

// Starts from an empty Impl, finds the album data and its sections, checks the header, and then
// copies the photo, layer and music tables into memory. The order matters: the tables are read
// through the spans in Sections and sized by counts that AlbumHeaderFault has passed. Textures are
// not made here; MakeTexData does that per layer.
bool TAlbumRenderer::Load(const QString& fileName, albumdata::WriteMode mode)
{
    Close();
    d_ = std::make_unique<Impl>();
    ErrorText.clear();
    Reason.clear();
    scenesLeftOut_.clear();
    header_ = TAlbumInfoRcd{};
    // Puts the renderer back to an empty state and keeps the reason. It replaces the Impl, so the
    // reference d and the file behind the reader are gone afterwards: a caller must return at once
    // and touch neither.
    auto fail = [&](const QString& why) {
        ErrorText = QString::fromLatin1(AlbumLoadErrorText);
        Reason = why;
        d_ = std::make_unique<Impl>();
        header_ = TAlbumInfoRcd{};
        return false;
    };
    Impl& d = *d_;
    d.Mode = mode;
    d.File.setFileName(fileName);
    if (!d.File.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open ") + fileName);
    // The reader works on the same open file that ReadAt uses later; ReadAt seeks before each
    // read, so it does not depend on where the walk left the position.
    TDeviceByteSource source(d.File);
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    if (!albumdata::LocateAlbumData(reader, where) || !albumdata::WalkAlbumData(reader, where, mode, d.Sections))
        return fail(QString::fromStdString(reader.Why()));
    // The header is taken over as raw bytes, so TAlbumInfoRcd must keep the stored layout exactly;
    // a changed field order or padding would shift every later value.
    std::memcpy(&header_, where.Header.data(), sizeof header_);

    if (const QString why = AlbumHeaderFault(header_); !why.isEmpty())
        return fail(why);
    const TAlbumInfoRcd& h = header_;

    // The tables.
    QByteArray bytes;
    // The copy below takes PhotoCount whole records out of bytes, so the PhotoTable span has to
    // cover that many.
    d.Photos.resize(static_cast<std::size_t>(h.PhotoCount));
    if (!d.ReadAt(d.Sections.PhotoTable.Offset, d.Sections.PhotoTable.Size, bytes))
        return fail(QStringLiteral("cannot read the photo table"));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!d.Photos.empty())
        std::memcpy(d.Photos.data(), bytes.constData(), d.Photos.size() * sizeof(TPhotoInfoRcd));
    for (std::size_t i = 0; i < d.Photos.size(); ++i) {
        TPhotoInfoRcd& p = d.Photos[i];
        p.FilePos = static_cast<std::int32_t>(d.Sections.Photos[i].Offset);
        // Anything outside the mask table becomes -1. With three masks, 0 to 2 are kept, while 3
        // and -5 both turn into -1.
        if (p.MaskIndex < -1 || p.MaskIndex >= h.MaskCount)
            p.MaskIndex = -1;
        // Negative times are raised to 0, so code that adds them up cannot run backwards.
        p.Duration = std::max(0, p.Duration);
        p.ShowTM = std::max(0, p.ShowTM);
        p.HideTM = std::max(0, p.HideTM);
    }
    d.Layers.resize(static_cast<std::size_t>(h.LayerCount));
    if (!d.ReadAt(d.Sections.LayerTable.Offset, d.Sections.LayerTable.Size, bytes))
        return fail(QStringLiteral("cannot read the layer table"));
    if (!d.Layers.empty())
        std::memcpy(d.Layers.data(), bytes.constData(), d.Layers.size() * sizeof(TSprinkleRcd));
    // ShowSprinkle and MakeTexData loop over State up to this count, so it must never pass the
    // array's fixed size.
    for (TSprinkleRcd& r : d.Layers)
        r.StateCount = std::clamp(r.StateCount, 0, SprinkleStateMax);
    // Anis runs parallel to Layers and is reached with the same index throughout, so the two must
    // keep equal length. Until MakeTexData gives an entry its TexFile, ShowSprinkle does not put
    // that layer on screen.
    d.Anis.assign(d.Layers.size(), TqzAniTms{});
    d.PhotoLayerFiles.clear();

    if (!d.ReadAt(d.Sections.MusicTable.Offset, d.Sections.MusicTable.Size, bytes))
        return fail(QStringLiteral("cannot read the music table"));
    music_.clear();
    MusicSchedule.Clear();
    for (std::size_t i = 0; i < d.Sections.Music.size(); ++i) {
        TMusicInfoRcd m{};
        // The record is copied out rather than read in place, because a position inside the byte
        // array need not be aligned for the structure.
        std::memcpy(&m, bytes.constData() + i * sizeof m, sizeof m);
        const albumdata::MusicSections& at = d.Sections.Music[i];
        // A track without lyrics gets a lyric size of 0, on which WriteStoredLyrics returns an
        // empty name without reading.
        music_.push_back({at.Music.Offset, at.Music.Size, m.MusicExt.Get(), at.Lyrics.Offset,
                          at.HasLyrics ? at.Lyrics.Size : 0, m.LyricsExt.Get().toLower()});
    }
    // The events are copied because FireSceneEvents sets the Kind of a fired timed event to 0; the
    // header keeps the stored kinds.
    d.Events.assign(h.SceneEvents, h.SceneEvents + h.SceneEventCount);

    // Random orders never end on their own.
    if (header_.RandomOrder)
        header_.CloseAfterPhotos = 0;
    if (header_.RandomMusic)
        header_.ExitAfterMusic = 0;
    fileName_ = fileName;
    return true;
}

// ---- Layer textures ------------------------------------------------------------

namespace {

// An animated GIF laid out as a sheet, rows by AlbumGifSheetRows.
bool GifSheet(const QByteArray& media, int maxTexture, Bitmap& sheet, TqzAniTms& ani)
{
    TqzGifFrames gif;
    if (!gif.LoadFromBytes(media) || gif.FrameCount < 1)
        return false;
    const int fw = gif.FrameWidth, fh = gif.FrameHeight;
    // A still GIF skips the row calculation and takes one row; rows is the divisor of the next
    // line and must be at least 1.
    const int rows = gif.FrameCount == 1 ? 1 : AlbumGifSheetRows(gif.FrameCount, fh, maxTexture);
    // Rounds up so that every frame finds a cell: 10 frames on 3 rows give (10 + 2) / 3 = 4
    // columns, which leaves two of the 12 cells without a frame.
    const int cols = (gif.FrameCount + rows - 1) / rows;
    const PixelFormat format = gif.HasAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    sheet = Bitmap::Filled(cols * fw, rows * fh, format, 0xFF);
    if (sheet.IsEmpty())
        return false;
    // Cells without a frame would otherwise keep the opaque fill; a 24-bit sheet has no alpha and
    // stays with it.
    if (format == PixelFormat::pf32bit)
        sheet.Image().fill(Qt::transparent);
    QPainter painter(&sheet.Image());
    // Each frame has to replace its cell, alpha included. The painter's default mode would blend
    // the frame with what is already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    ani.Delays.clear();
    for (int i = 0; i < gif.FrameCount; ++i) {
        Bitmap frame;
        if (!gif.CopyFrame(i, frame))
            return false;
        // Frames run left to right, then down: with 4 columns, frame 6 lands in column 2 of row 1,
        // both counted from 0.
        painter.drawImage((i % cols) * fw, (i / cols) * fh, frame.Image());
        ani.Delays.push_back(static_cast<std::uint16_t>(std::clamp(gif.Delays[static_cast<std::size_t>(i)], 0, 65535)));
    }
    painter.end();
    ani.FrameCount = gif.FrameCount;
    return true;
}

// A layer whose frames (stored at frame) are held at held, smaller: they are
// zoomed that much more, so that the layer stands as large as before.
void HoldSmaller(TSprinkleRcd& r, TqzAniTms& ani, QSize frame, QSize held)
{
    // LayerSize ignores a zoom unless both factors are positive, so such a pair means no zoom. It
    // has to become 1 before it is multiplied, or the correction would be lost.
    if (!(r.ZoomX > 0 && r.ZoomY > 0))
        r.ZoomX = r.ZoomY = 1;
    // For a frame stored at 800 by 600 and held at 400 by 300 both factors are 2. A zoom of 1
    // becomes 2, and LayerSize again arrives at 400 * 2 = 800 before the album's scale.
    ani.HeldZoomX = float(frame.width()) / float(held.width());
    ani.HeldZoomY = float(frame.height()) / float(held.height());
    r.ZoomX *= ani.HeldZoomX;
    r.ZoomY *= ani.HeldZoomY;
    r.ImgW = held.width();
    r.ImgH = held.height();
}

// The picture of an unreadable video.
Bitmap VideoErrorPicture()
{
    QImage image(180, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font;
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(Qt::red);
    p.drawText(QRect(10, 10, 170, 90), Qt::TextWordWrap, QStringLiteral("Does not support the video format!"));
    p.end();
    return Bitmap::FromQImage(image, PixelFormat::pf24bit);
}

} // namespace

// Builds the texture file of layer index from its media and mask bytes.
// False when the layer has no usable picture.
bool MakeTexData(TAlbumRenderer::Impl& d, TqzSlideClass& engine, int index, const QByteArray& media,
                 const QByteArray& mask, bool memorySaving, int photoAreaW, int photoAreaH)
{
    TSprinkleRcd& r = d.Layers[static_cast<std::size_t>(index)];
    TqzAniTms& ani = d.Anis[static_cast<std::size_t>(index)];
    const QString ext = r.Ext.Get();
    const QString lower = ext.toLower();
    const int photoCount = static_cast<int>(d.Photos.size());

    // A layer sharing the media of an earlier one.
    if (r.Size == 0 && r.PhotoID >= 0 && r.PhotoID < index && ext != QLatin1String(".PHO") && !r.isVideo) {
        // The shared layer has a lower index, so layers must be built in index order: its TexFile
        // has to be there by now. If that layer failed, this one fails too.
        const TqzAniTms& src = d.Anis[static_cast<std::size_t>(r.PhotoID)];
        if (src.TexFile.isEmpty())
            return false;
        const std::int32_t keep = r.tmpfileid;
        // Takes over the file, sheet sizes, frame count, delays and held zoom in one go. State and
        // Shown belong to each layer's own playback and are reset afterwards.
        ani = src;
        ani.State = 0;
        ani.Shown = false;
        r.ImgW = d.Layers[static_cast<std::size_t>(r.PhotoID)].ImgW;
        r.ImgH = d.Layers[static_cast<std::size_t>(r.PhotoID)].ImgH;
        if (src.HeldZoomX != 1 || src.HeldZoomY != 1) {
            // The frames are held smaller than stored: this layer stands as
            // large as its own zoom makes the stored ones.
            if (!(r.ZoomX > 0 && r.ZoomY > 0))
                r.ZoomX = r.ZoomY = 1;
            // With a source held at half size (factor 2) and an own zoom of 0.5 the result is 1: a
            // held width of 400 is drawn at 400, half of the stored 800.
            r.ZoomX *= src.HeldZoomX;
            r.ZoomY *= src.HeldZoomY;
        }
        r.tmpfileid = d.Layers[static_cast<std::size_t>(r.PhotoID)].tmpfileid;
        (void)keep;
        return true;
    }

    // Pictures from the package are held no larger than the engine draws them.
    const int maxTex = engine.MaxTexSize > 0 ? engine.MaxTexSize : 4096;
    const int sideLimit = ScenePictureSideLimit(maxTex);
    Bitmap picture;
    QByteArray photoKey;   // an album photo layer's: what its file is made from
    // A sound has no picture: its bytes are stored unchanged, and ShowSprinkle hands the file to
    // PlaySound. The function ends here, so sizes and frame data stay unset.
    if (lower == QLatin1String(".wav")) {
        ani.TexFile = d.WriteTempCopy(QStringLiteral("~qztmp"), QStringLiteral(".texdat"), media, 10000);
        return !ani.TexFile.isEmpty();
    }
    if (lower == QLatin1String(".qz3d")) {
        ani.TexFile = d.WriteTempCopy(QStringLiteral("~qztmp"), QStringLiteral(".qz3ds"), media, 10000);
        if (ani.TexFile.isEmpty())
            return false;
        // The scene's running time is kept because ShowSprinkle adds it to the entry time when the
        // layer hides by itself.
        ani.DurationMs = static_cast<int>(ProbeSceneFile(ani.TexFile));
        r.ImgTM = ani.DurationMs;
        return true;
    }
    if (ext == QLatin1String(".PHO")) {
        if (photoCount <= 0)
            return false;
        // PhotoID wraps round the album. With 5 photos, 7 gives 2; the remainder of a negative
        // number is negative in C++, so -1 stays -1 and the addition makes it 4.
        int src = r.PhotoID % photoCount;
        if (src < 0)
            src += photoCount;
        // Gathers what shapes the pixels, so that layers with equal inputs can share one file. It
        // must be filled before the zoom is rewritten below, and a new setting that changes the
        // picture has to be added here, or differing layers would get the same file.
        TPhotoLayerInputs inputs;
        inputs.Photo = src;
        inputs.ZoomX = r.ZoomX;
        inputs.ZoomY = r.ZoomY;
        inputs.UseMask = r.UseMask != 0;
        inputs.Mask = mask;
        inputs.AlphaPercent = r.Alpha;
        inputs.SrcMode = r.SrcMode;
        inputs.DstMode = r.DstMode;
        inputs.MemorySaving = memorySaving;
        inputs.AreaWidth = photoAreaW;
        inputs.AreaHeight = photoAreaH;
        inputs.MaxTexSide = engine.MaxTexSize;
        photoKey = PhotoLayerTextureKey(inputs);
        JpegImage jpeg;
        if (!jpeg.LoadFromBytes(d.PhotoBytes(src)) || jpeg.Width() <= 0 || jpeg.Height() <= 0)
            return false;
        float sx = r.ZoomX > 0 ? r.ZoomX : 1, sy = r.ZoomY > 0 ? r.ZoomY : 1;
        // Decoded no larger than it is drawn: within the side limit, and as
        // small as a zoom below 1 makes it.
        const QSize stored(jpeg.Width(), jpeg.Height());
        // The side limit comes first, then a zoom whose product is below 1 lowers the size
        // further. A photo of 4000 by 3000 at zoom 0.25 needs no more than 1000 by 750, and
        // boundedTo keeps the smaller value of each side.
        QSize cover = DrawnPictureSize(stored, sideLimit);
        if (sx * sy < 1)
            cover = cover.boundedTo(QSize(std::max<int>(1, DelphiRound(stored.width() * sx)),
                                          std::max<int>(1, DelphiRound(stored.height() * sy))));
        if (!jpeg.DecodeCovering(picture, cover.width(), cover.height(), JpegImage::Turn::AsStored))
            return false;
        // The zoom counts stored pixels: a picture decoded smaller is zoomed
        // that much more.
        sx *= float(stored.width()) / float(picture.Width());
        sy *= float(stored.height()) / float(picture.Height());
        // Some shrinking may remain after the decoding. If the 4000 by 3000 photo at zoom 0.25
        // comes out at 2000 by 1500, the zoom left is 0.5 and the target is 1000 by 750.
        if (sx * sy < 1) {
            Bitmap scaled;
            const int w = std::max<int>(1, DelphiRound(picture.Width() * sx));
            const int h = std::max<int>(1, DelphiRound(picture.Height() * sy));
            if (ShrinkBicubic24(picture, scaled, w, h))
                picture = scaled;
            for (int k = 0; k < r.StateCount; ++k) {
                r.State[k]._ScaleX /= sx;
                r.State[k]._ScaleY /= sy;
            }
            sx = sy = 1;
        }
        if (photoAreaW > 0 && photoAreaH > 0 &&
            (picture.Width() * sx > photoAreaW || picture.Height() * sy > photoAreaH)) {
            // The smaller ratio makes both sides fit and keeps the proportions: 2000 by 1500 in an
            // area of 1000 by 1000 gives min(0.5, 0.67) = 0.5, so 1000 by 750.
            const double f = std::min(photoAreaW / (picture.Width() * double(sx)),
                                      photoAreaH / (picture.Height() * double(sy)));
            const int w = std::max(1, int(picture.Width() * sx * f));
            const int h = std::max(1, int(picture.Height() * sy * f));
            const float nsx = float(w) / (picture.Width() * sx), nsy = float(h) / (picture.Height() * sy);
            Bitmap scaled;
            if (ShrinkBicubic24(picture, scaled, w, h)) {
                for (int k = 0; k < r.StateCount; ++k) {
                    r.State[k]._ScaleX *= sx / nsx;
                    r.State[k]._ScaleY *= sy / nsy;
                }
                picture = scaled;
                sx = nsx;
                sy = nsy;
            }
        }
        // LayerSize multiplies ImgW by ZoomX, so the zoom and the picture size have to be written
        // together; either one alone would change the layer's size on screen.
        r.ZoomX = sx;
        r.ZoomY = sy;
        r.ImgW = picture.Width();
        r.ImgH = picture.Height();
        ani.FrameCount = 1;
        // Delays are 16-bit milliseconds, so a longer display time is cut to 65535.
        ani.Delays = {static_cast<std::uint16_t>(std::clamp(r.ImgTM, 0, 65535))};
    } else if (r.isVideo || IsVideoExt(lower)) {
        // The video: the package's own copy, or the file the layer names.
        QString video = r.VideoUrl.Get();
        if (!media.isEmpty())
            video = d.WriteTempCopy(QStringLiteral("~qztmp"), KnownExtension(lower, VideoExtensions(), QStringLiteral(".qzv")),
                                    media, 10000);
        // Its frames are read no larger than the layer is drawn, as a
        // picture's are (the engine's reader of the later frames reads them
        // at the size of this first one).
        TqzVideoReader reader;
        // Has to be set before the first frame is read, since that frame fixes the size the layer
        // is held at.
        reader.MaxFrameSide = sideLimit;
        QSize stored;
        // A video counts as usable once its first frame has been read. Otherwise the layer becomes
        // a still picture with isVideo 0, so ShowSprinkle does not treat it as a video.
        if (!video.isEmpty() && reader.Open(video) && reader.GetFrame(0, reader.FrameBitmap)) {
            picture = reader.FrameBitmap;
            stored = reader.StoredFrameSize;
            ani.DurationMs = reader.TimeLength;
            ani.VideoFile = video;
            r.isVideo = 1;
        } else {
            picture = VideoErrorPicture();
            r.isVideo = 0;
        }
        if (picture.Format() == PixelFormat::pf8bit)
            picture.SetPixelFormat(PixelFormat::pf24bit);
        r.ImgW = picture.Width();
        r.ImgH = picture.Height();
        // For the error picture stored is still a default QSize, which is invalid, so no zoom
        // correction is made.
        if (stored.isValid() && !stored.isEmpty() && stored != QSize(picture.Width(), picture.Height()))
            HoldSmaller(r, ani, stored, QSize(picture.Width(), picture.Height()));
        ani.FrameCount = 1;
        ani.Delays = {static_cast<std::uint16_t>(std::clamp(ani.DurationMs, 0, 65535))};
        // Never at the picture's own size: the engine's texture of a video
        // keeps power-of-two sides, and each frame is written into it at the
        // frame's size.
        memorySaving = false;
    } else if (lower == QLatin1String(".gif")) {
        if (!GifSheet(media, engine.MaxTexSize, picture, ani))
            return false;
        // The sheet holds all frames side by side, so its size cannot serve as the layer's; ImgW
        // and ImgH must be those of one frame.
        TqzGifFrames probe;
        probe.LoadFromBytes(media);
        r.ImgW = probe.FrameWidth;
        r.ImgH = probe.FrameHeight;
    } else if (lower == QLatin1String(".bmpe")) {
        TBmpExPicture bx;
        QString why;
        if (!ReadBmpEx(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(media.constData()),
                                                     static_cast<std::size_t>(media.size())),
                       bx, why))
            return false;
        picture = bx.Sheet;
        r.ImgW = bx.FrameWidth;
        r.ImgH = bx.FrameHeight;
        ani.FrameCount = bx.FrameCount;
        ani.Delays = bx.Delays;
    } else {
        QSize stored;
        picture = DecodeLayerPicture(media, lower, QSize(r.ImgW, r.ImgH), sideLimit, maxTex, stored);
        if (picture.IsEmpty())
            return false;
        // ImgW and ImgH name one frame within the stored sheet. A value that is missing or larger
        // than the sheet means that the sheet is a single frame in that direction.
        if (r.ImgW <= 0 || r.ImgW > stored.width())
            r.ImgW = stored.width();
        if (r.ImgH <= 0 || r.ImgH > stored.height())
            r.ImgH = stored.height();
        // Counted on the stored size, before HoldSmaller changes ImgW. A sheet of 1200 by 400 with
        // frames of 300 by 400 has 4 columns and 1 row; held at 600 by 200, each frame is 150 by
        // 200 and zoomed by 2.
        const int columns = std::max(1, stored.width() / r.ImgW), rows = std::max(1, stored.height() / r.ImgH);
        ani.FrameCount = SheetFrameCount(stored.width(), stored.height(), r.ImgW, r.ImgH);
        if (picture.Width() != stored.width() || picture.Height() != stored.height())
            HoldSmaller(r, ani, QSize(r.ImgW, r.ImgH),
                        QSize(std::max(1, picture.Width() / columns), std::max(1, picture.Height() / rows)));
        ani.Delays.assign(static_cast<std::size_t>(ani.FrameCount),
                          static_cast<std::uint16_t>(std::clamp(r.ImgTM, 0, 65535)));
    }
    if (picture.IsEmpty())
        return false;
    // The file is described below as 4 or 3 bytes per pixel, so any other format has to be
    // converted first.
    if (picture.Format() != PixelFormat::pf32bit && picture.Format() != PixelFormat::pf24bit)
        picture.SetPixelFormat(PixelFormat::pf24bit);

    // The mask, per frame.
    if (r.UseMask && !mask.isEmpty()) {
        Bitmap m;
        // A mask that cannot be read is passed over and the layer is still made, unmasked.
        if (ReadBmpStream(mask, m)) {
            ApplyGrayPalette(m);
            Bitmap sized;
            // The mask is fitted to one frame, not to the sheet, so ImgW and ImgH must be settled
            // by now.
            if (Resample8BitBitmap(m, sized, std::max(1, r.ImgW), std::max(1, r.ImgH))) {
                ApplyLayerMask(picture, sized);
                // The texture holds just the first frame of a video, so the mask is kept for the
                // later ones; ShowSprinkle passes it on to the engine.
                if (r.isVideo)
                    d.Anis[static_cast<std::size_t>(index)].VideoMask = sized;
            }
        }
    }
    ApplyLayerOpacity(picture, r.Alpha, r.SrcMode, r.DstMode);

    // Halve once when a side passes the engine's limit.
    if (picture.Width() > maxTex || picture.Height() > maxTex) {
        Bitmap half = Bitmap::FromQImage(picture.Image().scaled(picture.Width() / 2, picture.Height() / 2,
                                                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                         picture.Format());
        picture = half;
        // Sheet and frame are halved and the zoom doubled, so the layer keeps its size: with a
        // limit of 4096 a single 5000-wide frame becomes 2500, and a zoom of 0, counted as 1,
        // becomes 2.
        r.ImgW /= 2;
        r.ImgH /= 2;
        r.ZoomX = (r.ZoomX == 0 ? 1 : r.ZoomX) * 2;
        r.ZoomY = (r.ZoomY == 0 ? 1 : r.ZoomY) * 2;
        // Kept in step with the zoom because a later layer sharing this media multiplies its own
        // zoom by these factors.
        ani.HeldZoomX *= 2;
        ani.HeldZoomY *= 2;
    }
    // Recorded before the padding, which enlarges the picture to the texture's size; afterwards
    // the part that holds the real picture could no longer be told.
    ani.PicWidth = picture.Width();
    ani.PicHeight = picture.Height();
    // Read after the mask, opacity and halving steps, so that it describes the picture as it is
    // saved.
    ani.Bpp = picture.Format() == PixelFormat::pf32bit ? 4 : 3;
    ani.TexWidth = memorySaving ? picture.Width() : LayerTextureSide(picture.Width(), maxTex);
    ani.TexHeight = memorySaving ? picture.Height() : LayerTextureSide(picture.Height(), maxTex);
    if (!PadLayerSheet(picture, ani.TexWidth, ani.TexHeight))
        return false;
    // Halving can bring a frame side of 1 down to 0; such a layer is refused.
    if (r.ImgW <= 0 || r.ImgH <= 0)
        return false;
    // ShowSprinkle adds up the delays to find when a layer hides by itself, so each frame needs
    // one; those missing get 100.
    if (ani.Delays.size() < static_cast<std::size_t>(ani.FrameCount))
        ani.Delays.resize(static_cast<std::size_t>(ani.FrameCount), 100);
    if (!photoKey.isEmpty()) {
        // Looked up this late on purpose: a layer that reuses a file still needs its own sizes,
        // zoom and delays, which the steps above have set. Only the writing is saved.
        const auto made = d.PhotoLayerFiles.constFind(photoKey);
        if (made != d.PhotoLayerFiles.constEnd()) {
            ani.TexFile = made.value();
            return true;
        }
    }
    ani.TexFile = NewPrivateTempFile(QStringLiteral("~qztmp"), QStringLiteral(".texdat"), 10000);
    if (ani.TexFile.isEmpty())
        return false;
    // Entered before the save, so that a file left half written is on the list as well.
    d.TempFiles << ani.TexFile;
    if (!SaveTexData(picture, ani.TexFile))
        return false;
    // The key is stored only after a successful save, so no later layer can pick up an incomplete
    // file.
    if (!photoKey.isEmpty())
        d.PhotoLayerFiles.insert(photoKey, ani.TexFile);
    return true;
}
