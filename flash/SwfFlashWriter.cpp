/*
 * Turns pictures, music and timings into an SWF slide show. CreateFlash starts a Movie; the calls
 * after it define pictures as numbered characters and note when and where they appear. Bitmaps are
 * packed on worker threads and join a temporary working file, oldest first, so finished
 * definitions are held as byte ranges. FlashToFile waits for the workers, lists for every frame
 * what stands at which depth, writes the differences between neighbouring frames as tags and sends
 * these and the definitions through TSwfBodyStream. The building calls need a started movie and
 * leave the reason of a failure in ErrorText.
 */
#include "flash/SwfFlashWriter.h"

#include "flash/FlashSprinkleRcd.h"
#include "flash/Mp3Frames.h"
#include "flash/SwfBodyStream.h"
#include "flash/SwfFormat.h"
#include "media/KaraokeDrawing.h"
#include "media/LyricFiles.h"
#include "media/LrcLyrics.h"
#include "media/Mp3Encoder.h"
#include "media/Mp3ToWav.h"
#include "platform/JpegImage.h"
#include "platform/OrderedJobs.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QDir>
#include <QTemporaryFile>

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>

namespace {

// Music files larger than this are refused (an hour of 320 kbit/s is 144 MB).
constexpr qint64 MaxMusicBytes = qint64(512) << 20;
// Ceilings for the times handed in: ten minutes for an effect, an hour for a photo at rest. A
// photo at all three limits lasts 600000 + 3600000 + 600000 = 4800000 ms, which fits the int that
// DurationMs returns.
constexpr int MaxEffectMs = 600000;
constexpr int MaxDisplayMs = 3600000;

// A picture already defined in the movie. Width and Height measure the character, which may be
// smaller than the source, so a placement divides the wanted size by them and not by the source
// size: a photo shown 400.5 pixels wide from a character of 401 is scaled by 400.5 / 401.
struct Picture {
    std::uint16_t Id = 0;   // the character to place: a shape or a sprite
    int Width = 0;          // pixels, as defined
    int Height = 0;
    int SourceWidth = 0;    // the frame size of the stream
    int SourceHeight = 0;
    int RunMs = 0;          // one run through the frames (0 for a still)
    bool Animated = false;
};

// What stands at one depth in one frame. FlashToFile compares it with the same depth in the frame
// before, and equal placements produce no tag, so a field added here must take part in the
// comparison.
struct Placement {
    std::uint16_t CharId = 0;
    SwfMatrix M;
    int Alpha = 256;        // colour transform multiplier, 8.8
    std::uint8_t Blend = 0; // 0: none given
    bool operator==(const Placement&) const = default;
};

// One frame of the timeline. Items holds everything visible by depth, not just what changed, and
// the map keeps the depths in rising order. Actions lacks its end marker, so that further actions
// can be appended until the frame is written.
struct FrameContent {
    std::map<std::uint16_t, Placement> Items;
    QByteArray Actions;
    std::vector<std::uint16_t> Sounds;
};

// A definition's tags lie in the movie's working file, not in memory, so that
// what a build holds does not grow with its pictures.
struct Definition {
    // The byte range of the tags in the working file, header included.
    qint64 Offset = 0;
    qint64 Length = 0;
    // Characters this one refers to. A player must know them first, so FlashToFile writes them
    // ahead of it.
    std::vector<std::uint16_t> Needs;
    bool Packed = false;  // compressed already: stored in the movie's body as it is
};

// Position and size are stage pixels and may be fractional. The three times follow one another as
// show effect, rest and hide effect, and their sum is what the photo takes on the timeline.
struct PhotoEntry {
    Picture Pic;
    double X = 0, Y = 0, W = 0, H = 0; // where it stands
    int DisplayMs = 0, ShowEffect = 0, ShowMs = 0, HideEffect = 0, HideMs = 0;
    int DurationMs() const { return ShowMs + DisplayMs + HideMs; }
};

// ShowTime and HideTime are event codes and the values beside them are milliseconds. They are kept
// unresolved until FlashToFile, since a code may name a photo that is added after the
// embellishment.
struct SprinkleEntry {
    Picture Pic;
    TFlashSprinkleRcd Rcd{};
    bool AutoZoom = false, AutoZoomEx = false, AutoHide = false;
    int ShowTime = 0, ShowTimeValue = 0, HideTime = 0, HideTimeValue = 0;
    int ShowEff = 0, HideEff = 0, ShowEffTM = 0, HideEffTM = 0;
    bool ShowWithAlpha = false;
    int BlendMode = 0;
    float ZoomX = 1, ZoomY = 1;
};

// Ms counts from the start of the line's own piece of music. Blank lines are kept in the list
// because their time is what takes the line before them off the screen.
struct LyricLine {
    int Ms = 0;
    Picture Pic; // Id 0: a blank line
};

struct SoundEntry {
    std::uint16_t Id = 0;
    std::int64_t DurationMs = 0;
    std::vector<LyricLine> Lines;
};

// Affine composition: (m ∘ n)(p) = m(n(p)).
SwfMatrix Compose(const SwfMatrix& m, const SwfMatrix& n)
{
    // n acts first and m second. Scaling by 2 and then moving by 10 takes x = 3 to 16; with the
    // arguments exchanged it would be 26.
    return {m.A * n.A + m.C * n.B, m.B * n.A + m.D * n.B, m.A * n.C + m.C * n.D, m.B * n.C + m.D * n.D,
            m.A * n.Tx + m.C * n.Ty + m.Tx, m.B * n.Tx + m.D * n.Ty + m.Ty};
}

void WriteRgba(SwfBuffer& b, TColor c, int alpha = 255)
{
    b.U8(unsigned(ColorRed(c)));
    b.U8(unsigned(ColorGreen(c)));
    b.U8(unsigned(ColorBlue(c)));
    b.U8(unsigned(alpha));
}

// What packing one picture needs besides the picture and its tag: its pixels
// in the tag's byte order and the compressor. A movie keeps one set for each
// picture in flight and hands them on, so the megabytes a picture needs are
// not asked of the system, and faulted in, picture by picture.
struct TPackScratch {
    // Resized for each picture, but a vector keeps its capacity when it shrinks, so after the
    // largest picture no further memory is asked for.
    std::vector<std::uint8_t> Data;
    libdeflate_compressor* Compressor = nullptr;
    TPackScratch() = default;
    TPackScratch(const TPackScratch&) = delete;
    TPackScratch& operator=(const TPackScratch&) = delete;
    ~TPackScratch() { libdeflate_free_compressor(Compressor); }
};

// Lends scratch sets to the packing jobs. Between Take and Give a set belongs to one job alone, so
// the lock covers the list and not the packing. A new set is made only when none is free, so there
// are no more sets than jobs that ran at the same time.
class TPackScratchPool {
public:
    std::unique_ptr<TPackScratch> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty())
            return std::make_unique<TPackScratch>();
        std::unique_ptr<TPackScratch> s = std::move(free_.back());
        free_.pop_back();
        return s;
    }
    void Give(std::unique_ptr<TPackScratch> s)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(s));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<TPackScratch>> free_;
};

// A tag whose body is head and then scratch.Data compressed as one zlib stream
// at the movie's level; empty when the memory could not be had. The movie's
// body stores such tags as they are, so each picture is compressed once. The
// whole data is at hand, so it goes through libdeflate, which writes the same
// zlib format as the zlib library in far less processor time: pictures are
// most of a movie's bytes.
QByteArray PackedTag(std::uint16_t code, const QByteArray& head, TPackScratch& scratch)
{
    if (!scratch.Compressor)
        scratch.Compressor = libdeflate_alloc_compressor(swf::CompressionLevel);
    if (!scratch.Compressor)
        return {};
    // Room for the worst case; only the pages written are ever touched.
    const std::size_t bound = libdeflate_zlib_compress_bound(scratch.Compressor, scratch.Data.size());
    // Six bytes for the long tag header: two for code and length marker, four for the length
    // itself.
    const qint64 room = 6 + head.size() + qint64(bound);
    if (room > 0x7FFFFFFF)
        return {};
    QByteArray tag(qsizetype(room), Qt::Uninitialized);
    if (tag.size() != room)
        return {};
    // Compresses straight into its place behind the header and head, which spares a copy. The
    // header can be filled in only afterwards, when the packed length is known.
    const std::size_t packed = libdeflate_zlib_compress(scratch.Compressor, scratch.Data.data(), scratch.Data.size(),
                                                        tag.data() + 6 + head.size(), bound);
    if (packed == 0)
        return {};
    const qint64 body = head.size() + qint64(packed);
    // Ones in the low six bits announce the 32-bit length. Code 36 gives 36 * 64 + 63 = 2367, or
    // 0x093F, which goes out as 3F 09.
    const unsigned word = unsigned(code << 6) | 0x3F;
    const std::uint8_t start[6] = {std::uint8_t(word),      std::uint8_t(word >> 8),  std::uint8_t(body),
                                   std::uint8_t(body >> 8), std::uint8_t(body >> 16), std::uint8_t(body >> 24)};
    std::memcpy(tag.data(), start, 6);
    std::memcpy(tag.data() + 6, head.constData(), std::size_t(head.size()));
    tag.resize(qsizetype(6 + body));
    return tag;
}

// Frame i of the sheet as a premultiplied image; opaque sheets keep their
// blue-green-red rows, shared with the sheet when the frame is all of it.
// Colours above their alpha, which no premultiplied picture has, are cut to it.
QImage FrameImage(const TBmpExPicture& pic, int i)
{
    const QRect r = pic.FrameRect(i);
    if (!pic.HasAlpha() && pic.Sheet.Image().format() == QImage::Format_BGR888)
        return r == pic.Sheet.Image().rect() ? pic.Sheet.Image() : pic.Sheet.Image().copy(r);
    QImage out(r.width(), r.height(), pic.HasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int bpp = pic.HasAlpha() ? 4 : 3;
    for (int y = 0; y < r.height(); ++y) {
        // Sheet rows run blue, green, red and, with alpha, a fourth byte, so bpp is the step along
        // the row as well as the sign of which case applies.
        const std::uint8_t* src = pic.Sheet.ScanLine(r.y() + y) + r.x() * bpp;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < r.width(); ++x, src += bpp) {
            if (bpp == 4) {
                const int a = src[3];
                // A blue of 200 at alpha 120 becomes 120.
                dst[x] = qRgba(std::min<int>(src[2], a), std::min<int>(src[1], a), std::min<int>(src[0], a), a);
            } else {
                dst[x] = qRgb(src[2], src[1], src[0]);
            }
        }
    }
    return out;
}

// A picture with an alpha channel still counts as opaque when its pixels are all at 255, and then
// goes out in the tag without alpha. The rows are read as 32-bit pixels, so an image with an alpha
// channel has to arrive in such a format.
bool IsOpaque(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return true;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// A bitmap definition made away from the movie: its id, its tag (empty when
// it failed) and why it failed.
struct TPendingDefinition {
    std::uint16_t Id = 0;
    QByteArray Tags;
    QString Error;
};

// The tag defining bitmap id as the image: lossless (with alpha when the image
// has any), or as JPEG when the movie asks for JPEG compression. Reads nothing
// but its arguments, so it may run on any thread.
TPendingDefinition BitmapTag(std::uint16_t id, const QImage& img, bool jpegCompression, TPackScratch& scratch)
{
    TPendingDefinition out;
    out.Id = id;
    // An empty Tags is the sign by which Collect knows a failure, so whatever was built is cleared
    // before the reason is set.
    const auto outOfMemory = [&] {
        out.Tags.clear();
        out.Error = QStringLiteral("Out of memory while writing a picture");
        return out;
    };
    // This runs on a worker, where an exception has no caller to reach. Running out of memory
    // therefore becomes a failed definition, which Collect reports on the thread that builds the
    // movie.
    try {
        const bool opaque = IsOpaque(img);
        SwfBuffer b;
        b.U16(unsigned(id));
        if (jpegCompression) {
            // The JPEG of a JPEG3 tag holds the colours multiplied by alpha, as
            // players compose them: the pixels go in as they are, alpha dropped.
            QImage straight = img;
            // This changes the label of the format and not the pixels, so the conversion to RGB888
            // does not divide the colours by alpha: a red of 128 at alpha 128 stays 128.
            if (straight.format() == QImage::Format_ARGB32_Premultiplied)
                straight.reinterpretAsFormat(QImage::Format_ARGB32);
            QImage rgb = straight.convertToFormat(QImage::Format_RGB888);
            JpegImage jpeg;
            if (rgb.isNull() || !jpeg.Encode(Bitmap::FromQImage(rgb, PixelFormat::pf24bit), swf::JpegQuality)) {
                out.Error = QStringLiteral("A picture could not be compressed as JPEG: %1").arg(jpeg.ErrorText);
                return out;
            }
            // Without transparency the id and the JPEG bytes are the whole body, and no alpha
            // plane has to be packed.
            if (opaque) {
                b.Bytes(jpeg.Bytes());
                out.Tags = SwfTag(swf::TagDefineBitsJPEG2, b.Data(), true);
                return out;
            }
            // The length of the JPEG tells a player where the packed alpha plane begins. That
            // plane has one byte a pixel, row after row without padding.
            b.U32(std::uint32_t(jpeg.Bytes().size()));
            b.Bytes(jpeg.Bytes());
            std::vector<std::uint8_t>& alpha = scratch.Data;
            alpha.resize(std::size_t(img.width()) * std::size_t(img.height()));
            std::uint8_t* a = alpha.data();
            for (int y = 0; y < img.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    *a++ = std::uint8_t(qAlpha(row[x]));
            }
            out.Tags = PackedTag(swf::TagDefineBitsJPEG3, b.Data(), scratch);
            return out.Tags.isEmpty() ? outOfMemory() : out;
        }
        b.U8(swf::LosslessFormat32);
        b.U16(unsigned(img.width()));
        b.U16(unsigned(img.height()));
        const bool bgr = img.format() == QImage::Format_BGR888;
        // Four bytes a pixel, alpha first and then red, green and blue. Rows of this kind need no
        // padding and follow one another directly; 640 x 480 pixels take 1228800 bytes before
        // packing.
        scratch.Data.resize(std::size_t(img.width()) * std::size_t(img.height()) * 4);
        std::uint8_t* px = scratch.Data.data();
        for (int y = 0; y < img.height(); ++y) {
            if (bgr) {
                const std::uint8_t* src = img.constScanLine(y);
                for (int x = 0; x < img.width(); ++x, src += 3) {
                    *px++ = 255;
                    *px++ = src[2];
                    *px++ = src[1];
                    *px++ = src[0];
                }
            } else {
                const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = row[x];
                    *px++ = std::uint8_t(opaque ? 255 : qAlpha(c));
                    *px++ = std::uint8_t(qRed(c));
                    *px++ = std::uint8_t(qGreen(c));
                    *px++ = std::uint8_t(qBlue(c));
                }
            }
        }
        out.Tags = PackedTag(opaque ? swf::TagDefineBitsLossless : swf::TagDefineBitsLossless2, b.Data(), scratch);
        return out.Tags.isEmpty() ? outOfMemory() : out;
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

// A rectangle of w × h twips from the origin, filled by the one style fill writes.
QByteArray RectShapeBody(std::uint16_t id, int w, int h, const std::function<void(SwfBuffer&)>& fill)
{
    SwfBuffer b;
    b.U16(id);
    b.Rect(0, w, 0, h);
    // One fill style follows, and fill must write exactly one, since the path below refers to it
    // by index 1.
    b.U8(1);
    fill(b);
    b.U8(0);          // no line styles
    b.UBits(1, 4);    // fill index bits
    b.UBits(0, 4);    // line index bits
    b.UBits(0, 1);    // style change record
    b.UBits(0, 1);    // new styles
    b.UBits(0, 1);    // line style
    b.UBits(1, 1);    // fill style 1
    b.UBits(0, 1);    // fill style 0
    b.UBits(1, 1);    // move to
    // The move goes to the origin, so its two coordinates fit in fields of one bit each.
    b.UBits(1, 5);
    b.SBits(0, 1);
    b.SBits(0, 1);
    b.UBits(1, 1);    // fill style 1 = 1: the inside lies right of the clockwise path
    // Right, down, left and up, with y growing downwards: the path runs clockwise and ends where
    // it began.
    const int edges[4][2] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
    for (const auto& e : edges) {
        const int d = e[0] != 0 ? e[0] : e[1];
        // The field holds the number of bits less two, so two is the least. An edge of 12800 twips
        // needs 15 bits and is written with 13 in the field; four bits reach up to 17, an edge of
        // 65535 twips.
        const int bits = std::max(SwfSignedBits(d), 2);
        b.UBits(1, 1); // edge
        b.UBits(1, 1); // straight
        b.UBits(static_cast<std::uint32_t>(bits - 2), 4);
        b.UBits(0, 1); // not general
        // 0 stands for a horizontal edge and 1 for a vertical one, and so a single distance is
        // enough.
        b.UBits(e[0] != 0 ? 0 : 1, 1);
        b.SBits(d, bits);
    }
    b.UBits(0, 6); // end of shape
    b.Align();
    return b.Data();
}

// Places a character at a depth, or changes the one that stands there. A null before means the
// depth is empty; otherwise before must hold the same character as now, because the id is written
// for a fresh placement alone.
QByteArray PlaceTag(std::uint16_t depth, const Placement* before, const Placement& now)
{
    SwfBuffer b;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
    // A move keeps the character: a new one is placed afresh (see the frame loop).
    const bool newChar = !before;
    const bool matrix = !before || before->M != now.M;
    // A fresh placement starts out unfaded, so 256 needs no transform. On a move the way back to
    // 256 has to be written, or the earlier fade would stay.
    const bool cx = (!before && now.Alpha != 256) || (before && before->Alpha != now.Alpha);
    const bool blend = (!before && now.Blend != 0) || (before && before->Blend != now.Blend);
    if (before)
        flags |= 0x01;
    if (newChar)
        flags |= 0x02;
    if (matrix)
        flags |= 0x04;
    if (cx)
        flags |= 0x08;
    if (blend)
        flags2 |= 0x02;
    // The flags say which of the optional fields follow. A player reads them in this fixed order,
    // so flag and field have to be added or dropped together.
    b.U8(flags);
    b.U8(flags2);
    b.U16(depth);
    if (newChar)
        b.U16(now.CharId);
    if (matrix)
        b.Matrix(now.M, swf::TwipsPerPixel);
    if (cx)
        b.ColorTransformAlpha(256, 256, 256, now.Alpha);
    // A blend of 0 gets here only on a move away from another blend mode, and then normal has to
    // be named to end it.
    if (blend)
        b.U8(now.Blend == 0 ? swf::BlendNormal : now.Blend);
    return SwfTag(swf::TagPlaceObject3, b.Data());
}

QByteArray RemoveTag(std::uint16_t depth)
{
    SwfBuffer b;
    b.U16(depth);
    return SwfTag(swf::TagRemoveObject2, b.Data());
}

// The photo's point (anchor) a zoom effect grows from, in the order of the
// wizard's list: top left, left, bottom left, bottom, bottom right, right,
// top right, top, centre.
constexpr double ZoomAnchors[9][2] = {{0, 0}, {0, 0.5}, {0, 1}, {0.5, 1}, {1, 1}, {1, 0.5}, {1, 0}, {0.5, 0}, {0.5, 0.5}};
// Where a move effect comes from, in the same order (without the centre).
constexpr int MoveDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

// The rate code of DefineSound for an MP3 sample rate, 0 for a rate a movie cannot play.
int SoundRateCode(int rate)
{
    // AddSound takes a 0 as the sign that the music has to be converted first.
    return rate == 11025 ? 1 : rate == 22050 ? 2 : rate == 44100 ? 3 : 0;
}

// Music at another rate (48 and 32 kHz are common) decoded, resampled to the
// nearest rate a movie plays and encoded again.
bool ReencodeMp3(const QString& file, QByteArray& out, QString& error)
{
    TMp3In input;
    input.FileName = file;
    if (!input.Valid()) {
        error = input.ErrorText;
        return false;
    }
    // 48000 and 32000 Hz become 44100, 24000 and 16000 become 22050, and 12000 and 8000 become
    // 11025.
    const int rate = input.GetSampleRate() >= 32000 ? 44100 : input.GetSampleRate() >= 16000 ? 22050 : 11025;
    TWaveConverter converter;
    converter.Source = &input;
    converter.SampleRate = rate;
    converter.BitsPerSample = 16;
    if (!converter.Init()) {
        error = converter.ErrorText;
        return false;
    }
    const int channels = converter.GetChannels();
    TMp3Encoder encoder;
    if (!encoder.Open(rate, channels, channels == 2 ? 128 : 64)) {
        // Once Init has succeeded, both ways out pass through Flush, this early one included.
        converter.Flush();
        error = encoder.ErrorText;
        return false;
    }
    // Room for 4096 samples of each channel. GetData counts in bytes and Encode in samples per
    // channel, so a full stereo block is 16384 bytes there and 16384 / 2 / 2 = 4096 here.
    std::vector<std::int16_t> block(std::size_t(4096) * std::size_t(channels));
    out.clear();
    bool ok = true;
    while (ok) {
        const int got = converter.GetData(block.data(), int(block.size() * sizeof(std::int16_t)));
        if (got <= 0)
            break;
        ok = encoder.Encode(block.data(), got / int(sizeof(std::int16_t)) / channels, out);
        // The limit for music files holds for the converted music too. Stopping here leaves the
        // encoder without an error of its own, and the general text below is used.
        if (out.size() > MaxMusicBytes)
            ok = false;
    }
    converter.Flush();
    if (!ok || !encoder.Finish(out)) {
        error = encoder.ErrorText.isEmpty() ? QStringLiteral("The music could not be converted") : encoder.ErrorText;
        return false;
    }
    return true;
}

} // namespace

// Gives the pose of a picture part way through an effect. Number 1 fades, 2 to 9 move, 10 to 17
// move and fade, 18 to 26 zoom, 27 to 35 zoom and fade; other numbers return the untouched pose. p
// tells how far the picture has arrived: 0 is fully away and 1 at rest. The same effect serves for
// leaving when the caller lets p fall from 1 to 0.
SwfPose PhotoEffectPose(int effect, double p, double x, double y, double w, double h, int stageW, int stageH)
{
    SwfPose pose;
    p = std::clamp(p, 0.0, 1.0);
    if (effect < 1 || effect > 35)
        return pose;
    const bool fade = effect == 1 || (effect >= 10 && effect <= 17) || effect >= 27;
    if (fade)
        pose.Alpha = p;
    int move = -1;
    int zoom = -1;
    if (effect >= 2 && effect <= 9)
        move = effect - 2;
    else if (effect >= 10 && effect <= 17)
        move = effect - 10;
    else if (effect >= 18 && effect <= 26)
        zoom = effect - 18;
    else if (effect >= 27)
        zoom = effect - 27;
    if (move >= 0) {
        const int ux = MoveDirections[move][0];
        const int uy = MoveDirections[move][1];
        // The shift that puts the picture just outside the stage. One that stands at x = 100, is
        // 400 wide and comes from the left starts 500 pixels to the left of its place; at p = 0.25
        // it is still 375 away.
        const double offX = ux < 0 ? -(x + w) : ux > 0 ? stageW - x : 0;
        const double offY = uy < 0 ? -(y + h) : uy > 0 ? stageH - y : 0;
        pose.Dx = offX * (1 - p);
        pose.Dy = offY * (1 - p);
    }
    if (zoom >= 0) {
        // The lower bound keeps the matrix invertible at p = 0. The anchor is a point of the
        // stage, which the caller holds still while the picture grows around it.
        pose.Scale = std::max(p, 0.001);
        pose.AnchorX = x + w * ZoomAnchors[zoom][0];
        pose.AnchorY = y + h * ZoomAnchors[zoom][1];
    }
    return pose;
}

int PhotoEffectFor(int effect, int photoIndex)
{
    // A number in range is kept as asked. For others photo 0 gets 5, photo 1 gets 18, photo 2 gets
    // 31 and photo 3 gets 9; since 13 and 35 share no factor, 35 photos pass before a number comes
    // back.
    if (effect >= 1 && effect <= 35)
        return effect;
    // A spread that does not repeat an effect on neighbouring photos.
    return 1 + static_cast<int>((std::uint32_t(photoIndex) * 13u + 4u) % 35u);
}

// Everything known of the movie being built, from CreateFlash until FreeFlashObj or the next
// CreateFlash. Definitions may lie in the working file in whatever order they were made, because
// FlashToFile looks them up by id and decides the order in the movie.
struct TSwfFlashWriter::Movie {
    int W = 0, H = 0, AreaW = 0, AreaH = 0;
    bool Jpeg = false;
    TFlashProgressProc Progress;
    // Counting begins at 1 because 0 stands for no character, in Picture::Id as in the results of
    // the Define functions.
    int NextId = 1;
    std::map<std::uint16_t, Definition> Defs;

    bool HasLoading = false;
    TColor LoadingColor = 0;
    Picture Loading;
    bool HasTitle = false;
    Picture Title;
    int TitleLeft = 0, TitleTop = 0;
    bool HasOpening = false;
    TColor OpeningColor = 0;
    Picture Opening;
    // 0 until CreateBackGround makes the fill; when it was not called, FlashToFile makes a plain
    // one.
    std::uint16_t BackShape = 0;
    // Also the colour in the movie's background tag, and that of the preloader when no loading
    // picture was given.
    TColor BackColor = RgbColor(255, 255, 255);
    bool HasBackPicture = false;
    Picture BackPicture;
    int BackMode = 0;
    std::uint16_t BackTileShape = 0; // the first frame as a tiling fill

    std::vector<SoundEntry> Sounds;
    std::vector<SprinkleEntry> Sprinkles;
    std::vector<PhotoEntry> Photos;

    int NewId(QString& error)
    {
        // Ids are not handed back, so a definition that fails leaves a gap. They have to be
        // distinct, not consecutive.
        if (NextId > swf::MaxCharacterId) {
            error = QStringLiteral("The movie holds more pictures than it can name");
            return 0;
        }
        return NextId++;
    }

    std::unique_ptr<QTemporaryFile> Spool;
    // Where the next tag goes. It grows only after a whole write, so a write that failed part way
    // is not counted.
    qint64 SpoolSize = 0;
    // The system's reason the working file could not be made or written (a
    // full disk): the movie cannot be finished.
    QString SpoolFailure;
    // Bitmaps are compressed here while the caller prepares the next picture.
    TOrderedJobs<TPendingDefinition> Workers;
    // Shared with the jobs, which may end after the movie.
    std::shared_ptr<TPackScratchPool> Scratch = std::make_shared<TPackScratchPool>();

    // packed: the tags' data is compressed already, so the movie stores it as it is.
    std::uint16_t Define(std::uint16_t id, const QByteArray& tags, QString& error,
                         std::vector<std::uint16_t> needs = {}, bool packed = false)
    {
        if (!Spool) {
            Spool = std::make_unique<TWholeWritesFile<QTemporaryFile>>(QDir::tempPath()
                                                                       + QStringLiteral("/qzalbum-swf-XXXXXX"));
            if (!Spool->open()) {
                SpoolFailure = Spool->errorString();
                error = QStringLiteral("The movie's working file cannot be made: %1").arg(SpoolFailure);
                Spool.reset();
                return 0;
            }
        }
        // The position is set before the write because the same file is read when the movie is put
        // together.
        if (!Spool->seek(SpoolSize) || Spool->write(tags) != tags.size()) {
            SpoolFailure = Spool->errorString();
            error = QStringLiteral("The movie's working file cannot be written: %1").arg(SpoolFailure);
            return 0;
        }
        Defs[id] = Definition{SpoolSize, tags.size(), std::move(needs), packed};
        SpoolSize += tags.size();
        return id;
    }

    // A bitmap character of the image; 0 with error when it cannot be made.
    // The tag is made on a worker: the id is the bitmap's at once, its bytes
    // join the working file later (Collect).
    std::uint16_t DefineBitmap(const QImage& img, QString& error)
    {
        const int id = NewId(error);
        // Older jobs are collected before a new one starts, which bounds the pictures held in
        // memory. An earlier picture that could not be packed is therefore reported here, while a
        // later one is being defined.
        if (id == 0 || !Collect(Workers.Room(), error))
            return 0;
        // A local copy, because naming the member inside the lambda would capture this and tie the
        // job to the life of the movie.
        const bool jpeg = Jpeg;
        Workers.Start([img, id, jpeg, pool = Scratch] {
            std::unique_ptr<TPackScratch> scratch = pool->Take();
            TPendingDefinition tag = BitmapTag(std::uint16_t(id), img, jpeg, *scratch);
            pool->Give(std::move(scratch));
            return tag;
        });
        return std::uint16_t(id);
    }

    // Definitions made on workers join the working file, the oldest first,
    // until no more than keep are left running.
    bool Collect(std::size_t keep, QString& error)
    {
        while (Workers.Running() > keep) {
            // Jobs are taken in the order they were started, so the error that comes out is that
            // of the earliest picture that failed.
            TPendingDefinition done = Workers.TakeOldest();
            if (done.Tags.isEmpty()) {
                error = done.Error;
                return false;
            }
            // Bitmap tags hold JPEG or zlib data, hence the true for packed: deflating them again
            // would cost time and gain next to nothing.
            if (Define(done.Id, done.Tags, error, {}, true) == 0)
                return false;
        }
        return true;
    }

    // A w × h pixel rectangle showing the bitmap at one pixel a pixel.
    std::uint16_t DefineBitmapShape(std::uint16_t bitmap, int w, int h, std::uint8_t fillType, QString& error)
    {
        const int id = NewId(error);
        if (id == 0)
            return 0;
        const QByteArray body = RectShapeBody(std::uint16_t(id), w * swf::TwipsPerPixel, h * swf::TwipsPerPixel,
                                              [&](SwfBuffer& b) {
                                                  // A bitmap fill is measured in twips, so the bitmap
                                                  // is scaled by the twips of a pixel to appear at its
                                                  // own size. The 1 tells Matrix that the translation,
                                                  // zero here, is in twips already.
                                                  b.U8(fillType);
                                                  b.U16(bitmap);
                                                  b.Matrix(SwfMatrix::Scale(swf::TwipsPerPixel, swf::TwipsPerPixel), 1);
                                              });
        // Naming the bitmap as a need puts its definition ahead of the shape. Its tag may still be
        // with a worker at this point, as nothing but the id is used.
        return Define(std::uint16_t(id), SwfTag(swf::TagDefineShape3, body), error, {bitmap});
    }

    // The stage filled with one colour, or a two-colour gradient when the colours differ.
    std::uint16_t DefineStageFill(TColor c1, TColor c2, int gradientKind, QString& error)
    {
        const int id = NewId(error);
        if (id == 0)
            return 0;
        const int w = W * swf::TwipsPerPixel;
        const int h = H * swf::TwipsPerPixel;
        const QByteArray body = RectShapeBody(std::uint16_t(id), w, h, [&](SwfBuffer& b) {
            if (c1 == c2) {
                b.U8(swf::FillSolid);
                WriteRgba(b, c1);
                return;
            }
            // The gradient square spans -16384..16384 twips; it is stretched over
            // the stage, across it for kind 0 (c1 left), down it for kind 1 (c2 at the top).
            b.U8(swf::FillLinearGradient);
            SwfMatrix m;
            // Kind 1 exchanges the axes, so the gradient runs down the stage. With h = 9600 the
            // factor is 9600 / 32768, and the ends -16384 and 16384 land on 0 and 9600 once h / 2
            // is added.
            if (gradientKind == 1)
                m = {0, h / 32768.0, w / 32768.0, 0, w / 2.0, h / 2.0};
            else
                m = {w / 32768.0, 0, 0, h / 32768.0, w / 2.0, h / 2.0};
            b.Matrix(m, 1);
            // Plain spread and interpolation, then the count of two colour stops. They stand at
            // ratios 0 and 255, the two ends of the gradient.
            b.UBits(0, 2);
            b.UBits(0, 2);
            b.UBits(2, 4);
            b.U8(0);
            WriteRgba(b, gradientKind == 1 ? c2 : c1);
            b.U8(255);
            WriteRgba(b, gradientKind == 1 ? c1 : c2);
        });
        return Define(std::uint16_t(id), SwfTag(swf::TagDefineShape3, body), error);
    }

    // The stream as a character: one frame a shape, several a sprite timed by
    // the delays. fitW/fitH > 0: frames larger than that box are scaled down
    // into it, keeping their shape.
    bool DefinePicture(const std::uint8_t* data, std::uint32_t size, Picture& out, QString& error, int fitW = 0,
                       int fitH = 0, int fps = swf::FrameRate)
    {
        if (!data || size == 0) {
            error = QStringLiteral("No picture was given");
            return false;
        }
        TBmpExPicture pic;
        if (!ReadBmpEx({data, size}, pic, error))
            return false;
        out = Picture{};
        out.SourceWidth = pic.FrameWidth;
        out.SourceHeight = pic.FrameHeight;
        std::vector<std::uint16_t> shapes;
        for (int i = 0; i < pic.FrameCount; ++i) {
            QImage img = FrameImage(pic, i);
            if (img.isNull()) {
                error = QStringLiteral("Out of memory while reading a picture");
                return false;
            }
            if (fitW > 0 && fitH > 0 && (img.width() > fitW || img.height() > fitH)) {
                // The smaller ratio makes both sides fit: a frame of 1600 x 900 in a box of 800 x
                // 600 takes 0.5 and becomes 800 x 450. Very flat frames keep at least one pixel a
                // side.
                const double scale = std::min(double(fitW) / img.width(), double(fitH) / img.height());
                img = img.scaled(std::max(1, int(std::lround(img.width() * scale))),
                                 std::max(1, int(std::lround(img.height() * scale))), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
            }
            const std::uint16_t bitmap = DefineBitmap(img, error);
            if (bitmap == 0)
                return false;
            const std::uint16_t shape = DefineBitmapShape(bitmap, img.width(), img.height(), swf::FillClippedBitmap, error);
            if (shape == 0)
                return false;
            shapes.push_back(shape);
            out.Width = img.width();
            out.Height = img.height();
        }
        // A single frame needs no timeline of its own, so its shape is the character to place.
        if (shapes.size() == 1) {
            out.Id = shapes[0];
            return true;
        }
        const int id = NewId(error);
        if (id == 0)
            return false;
        SwfBuffer body;
        body.U16(unsigned(id));
        QByteArray frames;
        int frameCount = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            SwfBuffer place;
            place.U8(i == 0 ? 0x02 : 0x03); // character (and move after the first)
            place.U16(1);
            place.U16(shapes[i]);
            frames += SwfTag(swf::TagPlaceObject2, place.Data());
            // A delay of 100 ms at 24 frames a second comes to 2.4 and is shown for 2 frames. A
            // delay under half a frame still gets one, so no picture of the run is lost.
            const int n = std::max(1, int(std::lround(pic.Delays[i] * double(fps) / 1000.0)));
            // The sprite's frame count is a 16-bit field, so a longer run is cut off at 65535.
            for (int k = 0; k < n && frameCount < 65535; ++k, ++frameCount)
                frames += SwfTag(swf::TagShowFrame, {});
        }
        frames += SwfTag(swf::TagEnd, {});
        body.U16(unsigned(frameCount));
        body.Bytes(frames);
        out.Id = Define(std::uint16_t(id), SwfTag(swf::TagDefineSprite, body.Data(), true), error, shapes);
        if (out.Id == 0)
            return false;
        out.Animated = true;
        // Taken from the frames written and not from the delays, which rounding may have changed.
        // The length of the opening and the automatic hiding of embellishments rest on it.
        out.RunMs = int(std::lround(frameCount * 1000.0 / fps));
        return true;
    }
};

TSwfFlashWriter::TSwfFlashWriter() : fps_(swf::FrameRate) {}
TSwfFlashWriter::~TSwfFlashWriter() = default;

// Sprites are timed at the rate in force when they are defined, and the timeline at the rate when
// the file is written, so the rate has to be set before the first picture.
void TSwfFlashWriter::SetFrameRate(int fps) { fps_ = std::clamp(fps, 1, 120); }

bool TSwfFlashWriter::Fail(const QString& text)
{
    ErrorText = text;
    return false;
}

bool TSwfFlashWriter::Started()
{
    if (movie_)
        return true;
    return Fail(QStringLiteral("No movie has been started"));
}

bool TSwfFlashWriter::CreateFlash(int width, int height, int photoAreaWidth, int photoAreaHeight,
                                  bool jpegCompression, TFlashProgressProc progress)
{
    ErrorText.clear();
    // The former movie goes before the size is checked. A refused size thus leaves no movie, and
    // the calls that follow fail in Started.
    movie_.reset();
    if (width < 1 || height < 1 || width > swf::MaxStageSide || height > swf::MaxStageSide)
        return Fail(QStringLiteral("A movie of %1 x %2 pixels cannot be made").arg(width).arg(height));
    movie_ = std::make_unique<Movie>();
    movie_->W = width;
    movie_->H = height;
    // At least one pixel and no larger than the stage, which keeps the ratios in AddPhoto above
    // zero.
    movie_->AreaW = std::clamp(photoAreaWidth, 1, width);
    movie_->AreaH = std::clamp(photoAreaHeight, 1, height);
    movie_->Jpeg = jpegCompression;
    movie_->Progress = std::move(progress);
    return true;
}

bool TSwfFlashWriter::CreateLoading(TColor backColor, const std::uint8_t* data, std::uint32_t size)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    if (!m.DefinePicture(data, size, m.Loading, ErrorText, m.W, m.H, fps_))
        return false;
    // Set after the picture has been defined, so a failed call does not switch on a screen without
    // a picture. CreateTitle and CreatePTDH keep the same order.
    m.HasLoading = true;
    m.LoadingColor = backColor;
    return true;
}

bool TSwfFlashWriter::CreateTitle(const std::uint8_t* data, std::uint32_t size, int left, int top)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    // The two zeros switch fitting off: the title keeps its own size, even where it reaches beyond
    // the stage.
    if (!m.DefinePicture(data, size, m.Title, ErrorText, 0, 0, fps_))
        return false;
    m.HasTitle = true;
    m.TitleLeft = left;
    m.TitleTop = top;
    return true;
}

bool TSwfFlashWriter::CreatePTDH(TColor backColor, const std::uint8_t* data, std::uint32_t size)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    if (!m.DefinePicture(data, size, m.Opening, ErrorText, m.W, m.H, fps_))
        return false;
    m.HasOpening = true;
    m.OpeningColor = backColor;
    return true;
}

bool TSwfFlashWriter::CreateBackGround(TColor color1, TColor color2, int gradientKind, const std::uint8_t* data,
                                       std::uint32_t size, int pictureMode)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    // Without a picture the call sets the colours alone. It may come first and be followed by a
    // call with a picture, which is then laid over the gradient made here.
    if (size == 0 || !data) {
        m.BackColor = color1;
        m.BackShape = m.DefineStageFill(color1, color2, gradientKind == 1 ? 1 : 0, ErrorText);
        return m.BackShape != 0;
    }
    // A picture without an earlier fill gets a plain one of color1, seen around the picture and
    // through its transparent parts. An existing fill is left as it is.
    if (m.BackShape == 0) {
        m.BackColor = color1;
        m.BackShape = m.DefineStageFill(color1, color1, 0, ErrorText);
        if (m.BackShape == 0)
            return false;
    }
    if (!m.DefinePicture(data, size, m.BackPicture, ErrorText, 0, 0, fps_))
        return false;
    m.BackMode = std::clamp(pictureMode, 0, 2);
    m.HasBackPicture = true;
    // The tiles are counted with rounding up: a picture of 300 x 200 on a stage of 800 x 600 takes
    // 3 * 3 = 9.
    if (m.BackMode == 2) {
        // Tiles beyond what the display list should carry become one fill of the first frame.
        const int tiles = ((m.W + m.BackPicture.Width - 1) / m.BackPicture.Width)
                          * ((m.H + m.BackPicture.Height - 1) / m.BackPicture.Height);
        // A still takes the single repeating fill whatever the count. An animated picture stays a
        // set of sprites unless there would be too many; then its first frame stands for it and
        // does not move.
        if (!m.BackPicture.Animated || tiles > swf::MaxBackTiles) {
            TBmpExPicture pic;
            QString ignored;
            // The stream is read a second time because DefinePicture keeps ids and sizes but no
            // pixels.
            if (!ReadBmpEx({data, size}, pic, ignored))
                return Fail(ignored);
            const std::uint16_t bitmap = m.DefineBitmap(FrameImage(pic, 0), ErrorText);
            if (bitmap == 0)
                return false;
            // The shape covers the whole stage and the fill repeats the bitmap inside it, so one
            // placement does for all tiles.
            m.BackTileShape = m.DefineBitmapShape(bitmap, m.W, m.H, swf::FillRepeatingBitmap, ErrorText);
            if (m.BackTileShape == 0)
                return false;
        }
    }
    return true;
}

bool TSwfFlashWriter::AddSound(const QString& musicFile, const QString& lyricsFile, const QString& fontName,
                               int fontSize, TColor color, bool bold, bool italic, bool underline, bool strikeOut,
                               bool outline, int outlineSize, TColor outlineColor)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    QFile file(musicFile);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("The music file %1 cannot be read").arg(musicFile));
    if (file.size() > MaxMusicBytes)
        return Fail(QStringLiteral("The music file %1 is too large").arg(musicFile));
    QByteArray bytes = file.readAll();
    file.close();
    TMp3Frames frames;
    // Start and End in frames are offsets into bytes, so the scan has to be repeated whenever
    // bytes is replaced, as the conversion below does.
    const auto scan = [&] {
        return ScanMp3Frames({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())},
                             frames);
    };
    if (!scan())
        return Fail(QStringLiteral("The music file %1 holds no MP3 sound").arg(musicFile));
    if (SoundRateCode(frames.SampleRate) == 0) {
        QString error;
        if (!ReencodeMp3(musicFile, bytes, error) || !scan() || SoundRateCode(frames.SampleRate) == 0)
            return Fail(QStringLiteral("The music file %1 (%2 Hz) could not be converted to a rate the movie plays: %3")
                            .arg(musicFile)
                            .arg(frames.SampleRate)
                            .arg(error));
    }
    const int rateCode = SoundRateCode(frames.SampleRate);
    // The sample count is a 32-bit field; at 44100 Hz it reaches about 27 hours.
    if (frames.SampleCount() > 0xFFFFFFFFLL)
        return Fail(QStringLiteral("The music file %1 is too long").arg(musicFile));
    const int id = m.NewId(ErrorText);
    if (id == 0)
        return false;
    SwfBuffer b;
    b.U16(unsigned(id));
    // The four bit fields fill one byte exactly, so the sample count after them begins without
    // padding.
    b.UBits(swf::SoundFormatMp3, 4);
    b.UBits(std::uint32_t(rateCode), 2);
    b.UBits(1, 1); // 16 bits
    b.UBits(frames.Channels == 2 ? 1 : 0, 1);
    b.U32(std::uint32_t(frames.SampleCount()));
    b.S16(0); // seek samples
    // Just the frames of sound go in. Tags and a descriptive frame lie outside Start and End, and
    // the sample count above leaves them out as well.
    b.Bytes(bytes.constData() + frames.Start, frames.End - frames.Start);

    SoundEntry sound;
    sound.DurationMs = frames.DurationMs();

    // Each lyric line becomes a picture, drawn once a text.
    TLRCList lyrics;
    // Lyrics are optional: an empty name, a missing file or one that cannot be read gives music
    // without lines. A line that was read but cannot be drawn does fail the call.
    if (!lyricsFile.isEmpty() && QFileInfo(lyricsFile).isFile() && ReadLyricsAsLrc(lyricsFile, lyrics)) {
        TKLOKFont font;
        font.Name = fontName;
        // Points become pixels at 96 to the inch: 12 points give 16, handed over as -16.
        font.Height = -std::max(1, int(std::lround(fontSize * 96.0 / 72.0)));
        font.Color = color;
        font.Style = std::uint8_t((bold ? KLOKFontBold : 0) | (italic ? KLOKFontItalic : 0)
                                  | (underline ? KLOKFontUnderline : 0) | (strikeOut ? KLOKFontStrikeOut : 0));
        // A refrain is drawn once and its character used again. The text alone serves as the key
        // because font, colour and outline are the same for the whole piece.
        std::map<QString, Picture> drawn;
        for (int i = 0; i < lyrics.Count && i < int(lyrics.Items.size()); ++i) {
            const TLRCRcd& item = lyrics.Items[std::size_t(i)];
            LyricLine line;
            // Added in 64 bits and cut at 0, so a line at 500 ms with an offset of -800 stands at
            // the very start.
            line.Ms = int(std::clamp<std::int64_t>(std::int64_t(item.Time) + lyrics.Offset, 0, INT32_MAX));
            const QString text = item.Text.trimmed();
            if (!text.isEmpty()) {
                auto found = drawn.find(text);
                if (found == drawn.end()) {
                    Bitmap picture;
                    if (!DrawKLOKText(text, font, picture, outline, std::uint8_t(std::clamp(outlineSize, 1, 5)),
                                      outlineColor))
                        return Fail(QStringLiteral("A lyric line of %1 cannot be drawn").arg(lyricsFile));
                    QImage img = picture.ToQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    Picture pic;
                    const std::uint16_t bitmap = m.DefineBitmap(img, ErrorText);
                    if (bitmap == 0)
                        return false;
                    pic.Id = m.DefineBitmapShape(bitmap, img.width(), img.height(), swf::FillClippedBitmap, ErrorText);
                    if (pic.Id == 0)
                        return false;
                    pic.Width = img.width();
                    pic.Height = img.height();
                    found = drawn.emplace(text, pic).first;
                }
                line.Pic = found->second;
            }
            sound.Lines.push_back(line);
        }
    }
    // The id was taken before those of the lyric pictures, but the tag is stored after their
    // shapes. That changes nothing, as definitions are found by id; the true marks MP3 data, which
    // goes into the movie as it is.
    sound.Id = m.Define(std::uint16_t(id), SwfTag(swf::TagDefineSound, b.Data(), true), ErrorText, {}, true);
    if (sound.Id == 0)
        return false;
    m.Sounds.push_back(std::move(sound));
    return true;
}

bool TSwfFlashWriter::CreateSound(int musicCount)
{
    if (!Started())
        return false;
    // Fails when music was wanted and no piece got in; fewer pieces than musicCount are accepted.
    if (musicCount > 0 && movie_->Sounds.empty())
        return Fail(QStringLiteral("None of the music could be added"));
    return true;
}

bool TSwfFlashWriter::AddSprinkle(const std::uint8_t* data, std::uint32_t size, int posX, const std::uint8_t* record,
                                  bool autoZoom, bool autoZoomEx, bool autoHide, int showTime, int showTimeValue,
                                  int hideTime, int hideTimeValue, int showEff, int hideEff, int showEffTM,
                                  int hideEffTM, bool showWithAlpha, int blendMode, float zoomX, float zoomY)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    // An embellishment takes a depth of its own, DepthSprinkle plus its index, so this limit also
    // bounds the depths in use.
    if (int(m.Sprinkles.size()) >= swf::MaxSprinkles)
        return Fail(QStringLiteral("A movie holds at most %1 embellishments").arg(swf::MaxSprinkles));
    SprinkleEntry s;
    // record points into the middle of the structure, so its bytes go to the same offset here, and
    // it has to reach to the structure's end. The fields in front of the offset stay zero, as they
    // do throughout when record is null.
    if (record)
        std::memcpy(reinterpret_cast<std::uint8_t*>(&s.Rcd) + FlashSprinkleWriterOffset, record,
                    sizeof(TFlashSprinkleRcd) - FlashSprinkleWriterOffset);
    // Set after the copy, so the argument wins over the record. It carries the choice of place
    // that PlaceFor reads.
    s.Rcd.PosX = posX;
    if (!m.DefinePicture(data, size, s.Pic, ErrorText, 0, 0, fps_))
        return false;
    s.AutoZoom = autoZoom;
    s.AutoZoomEx = autoZoomEx;
    s.AutoHide = autoHide;
    s.ShowTime = showTime;
    s.ShowTimeValue = std::clamp(showTimeValue, 0, INT32_MAX / 2);
    s.HideTime = hideTime;
    s.HideTimeValue = std::clamp(hideTimeValue, 0, INT32_MAX / 2);
    // 0 is no effect, 1 the fade and 2 to 9 the moves of PhotoEffectPose; the zooms lie outside
    // this range.
    s.ShowEff = std::clamp(showEff, 0, 9);
    s.HideEff = std::clamp(hideEff, 0, 9);
    s.ShowEffTM = std::clamp(showEffTM, 0, MaxEffectMs);
    s.HideEffTM = std::clamp(hideEffTM, 0, MaxEffectMs);
    s.ShowWithAlpha = showWithAlpha;
    s.BlendMode = blendMode;
    // A zoom that is no number or out of range falls back to 1 and not to the nearest limit: 250
    // gives 1, not 100.
    s.ZoomX = std::isfinite(zoomX) && zoomX > 0.001f && zoomX < 100.0f ? zoomX : 1.0f;
    s.ZoomY = std::isfinite(zoomY) && zoomY > 0.001f && zoomY < 100.0f ? zoomY : 1.0f;
    m.Sprinkles.push_back(std::move(s));
    return true;
}

bool TSwfFlashWriter::AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect,
                               int showEffectMs, int hideEffect, int hideEffectMs, bool enlargeSmall, bool showText,
                               const QString& text, const QString& fontName, int fontSize, std::uint32_t fontColorRgb,
                               bool bold, bool italic, bool underline, bool strikeOut, bool outline, int outlineSize,
                               TColor outlineColor)
{
    // The photo text is not drawn: the build never asks for it.
    Q_UNUSED(showText);
    Q_UNUSED(text);
    Q_UNUSED(fontName);
    Q_UNUSED(fontSize);
    Q_UNUSED(fontColorRgb);
    Q_UNUSED(bold);
    Q_UNUSED(italic);
    Q_UNUSED(underline);
    Q_UNUSED(strikeOut);
    Q_UNUSED(outline);
    Q_UNUSED(outlineSize);
    Q_UNUSED(outlineColor);
    if (!Started())
        return false;
    Movie& m = *movie_;
    if (!data || size < BmpExHeaderSize)
        return Fail(QStringLiteral("No picture was given"));
    // The frame size first, to define the frames no larger than they are shown.
    std::int32_t fw = 0, fh = 0;
    // Copied byte by byte because the stream need not be aligned for a 32-bit read.
    std::memcpy(&fw, data, 4);
    std::memcpy(&fh, data + 4, 4);
    PhotoEntry photo;
    if (fw > 0 && fh > 0 && fw <= BmpExMaxSide && fh <= BmpExMaxSide) {
        // A frame of 1400 x 800 in an area of 700 x 500 takes the smaller of 0.5 and 0.625 and is
        // shown at 700 x 400. Without enlargeSmall the scale ends at 1.
        double scale = std::min(double(m.AreaW) / fw, double(m.AreaH) / fh);
        if (!enlargeSmall)
            scale = std::min(scale, 1.0);
        photo.W = fw * scale;
        photo.H = fh * scale;
    }
    // Rounded up, so the definition is not smaller than what is shown, and the placement takes off
    // the fraction. A photo that is to be enlarged is defined at its own size, since DefinePicture
    // scales down but not up.
    const int fitW = std::max(1, int(std::ceil(photo.W)));
    const int fitH = std::max(1, int(std::ceil(photo.H)));
    if (!m.DefinePicture(data, size, photo.Pic, ErrorText, fitW, fitH, fps_))
        return false;
    if (photo.W <= 0 || photo.H <= 0) {
        // A stream whose header names frame size 0: its frames are the whole sheet.
        double scale = std::min(double(m.AreaW) / photo.Pic.SourceWidth, double(m.AreaH) / photo.Pic.SourceHeight);
        if (!enlargeSmall)
            scale = std::min(scale, 1.0);
        photo.W = photo.Pic.SourceWidth * scale;
        photo.H = photo.Pic.SourceHeight * scale;
    }
    // Centred on the stage; the photo area limits the size and has no say in the position.
    photo.X = (m.W - photo.W) / 2;
    photo.Y = (m.H - photo.H) / 2;
    photo.DisplayMs = std::clamp(displayMs, 0, MaxDisplayMs);
    photo.ShowEffect = PhotoEffectFor(showEffect, int(m.Photos.size()));
    // An index 17 further on keeps a photo from leaving the way it came when both effects are left
    // open: photo 0 comes with 5 and goes with 16.
    photo.HideEffect = PhotoEffectFor(hideEffect, int(m.Photos.size()) + 17);
    photo.ShowMs = std::clamp(showEffectMs, 0, MaxEffectMs);
    photo.HideMs = std::clamp(hideEffectMs, 0, MaxEffectMs);
    m.Photos.push_back(std::move(photo));
    return true;
}

void TSwfFlashWriter::FreeFlashObj() { movie_.reset(); }

QString TSwfFlashWriter::WriteFailureReason() const
{
    // The reason lives in the movie, so it has to be asked for before FreeFlashObj or another
    // CreateFlash.
    return movie_ ? movie_->SpoolFailure : QString();
}

namespace {

// Where a picture of w × h stands for a place choice of the wizard (0 centre,
// 1 top left, 2 left, 3 bottom left, 4 bottom, 5 bottom right, 6 right,
// 7 top right, 8 top, 9 the packed point of posY as its centre).
void PlaceFor(int place, std::int32_t posY, double w, double h, int stageW, int stageH, double& x, double& y)
{
    static constexpr double Places[9][2] = {{0.5, 0.5}, {0, 0}, {0, 0.5}, {0, 1}, {0.5, 1}, {1, 1}, {1, 0.5}, {1, 0}, {0.5, 0}};
    if (place == 9) {
        // Two signed numbers in thousandths of the stage, x in the high half and y in the low. A
        // negative y has borrowed one from the high half, which is given back here: x = 500 and y
        // = -100 arrive as 32767900, whose halves read 499 and -100.
        const auto low = static_cast<std::int16_t>(posY & 0xFFFF);
        const std::int32_t high = (posY >> 16) + (low < 0 ? 1 : 0);
        x = high / 1000.0 * stageW - w / 2;
        y = low / 1000.0 * stageH - h / 2;
        return;
    }
    // An unknown place counts as the centre. The entries are shares of the free room: a picture
    // 200 wide on a stage of 800 stands at 0, 300 or 600.
    const auto& p = Places[(place >= 0 && place <= 8) ? place : 0];
    x = (stageW - w) * p[0];
    y = (stageH - h) * p[1];
}

QByteArray PreloaderActions(int lastFrame)
{
    // Frame 2: when the last frame has arrived, jump over the way back to frame 1.
    SwfBuffer a;
    a.U8(swf::ActionWaitForFrame);
    a.U16(3);
    a.U16(unsigned(lastFrame));
    // One action is skipped when the frame has not arrived. That one is the jump, so playback then
    // goes on to the step back to the first frame.
    a.U8(1);
    a.U8(swf::ActionJump);
    a.U16(2);
    // Five bytes are the length of the action that follows: its code, a 16-bit length and a 16-bit
    // frame number. Changing that action means changing this distance.
    a.S16(5);
    a.U8(swf::ActionGotoFrame);
    a.U16(2);
    // Frame numbers in actions count from 0.
    a.U16(0);
    return a.Data();
}

QByteArray GotoActions(int frame)
{
    SwfBuffer a;
    a.U8(swf::ActionGotoFrame);
    a.U16(2);
    a.U16(unsigned(frame));
    a.U8(swf::ActionPlay);
    return a.Data();
}

} // namespace

bool TSwfFlashWriter::FlashToFile(const QString& fileName)
{
    if (!Started())
        return false;
    Movie& m = *movie_;
    const int fps = fps_;
    // Stays 0 on each failing way out; the count is set once the file has been put in place.
    writtenFrames_ = 0;
    // Waits for all workers, so that the bitmaps have their place in the working file and in Defs
    // before either is read.
    if (!m.Collect(0, ErrorText))
        return false;

    // The photo phase, in ms from its start.
    std::vector<std::int64_t> photoStart;
    // Photos follow one another without a gap, so the start of each is the sum of the durations
    // before it.
    std::int64_t total = 0;
    for (const PhotoEntry& p : m.Photos) {
        photoStart.push_back(total);
        total += p.DurationMs();
    }
    // With no photos, or photos without duration, the phase still has a length: at 24 frames a
    // second 41 + 1 = 42 ms, which gives 2 frames.
    const std::int64_t phaseMs = std::max<std::int64_t>(total, 1000 / fps + 1);

    int openingFrames = 0;
    if (m.HasOpening) {
        const int ms = m.Opening.Animated ? m.Opening.RunMs : swf::OpeningStillMs;
        // A product that should be whole can come out slightly above it, and ceil would then add a
        // frame. Taking off 1e-9 prevents that, so 1000 ms at 24 frames a second stay 24 frames.
        openingFrames = std::max(1, int(std::ceil(ms * double(fps) / 1000.0 - 1e-9)));
    }
    // The timeline is the preloader, the opening, the photo phase from frame p0 on and one closing
    // frame that leads back to p0.
    const int p0 = swf::PreloaderFrames + openingFrames;
    const std::int64_t phaseFrames64 = std::max<std::int64_t>(1, std::int64_t(std::ceil(phaseMs * double(fps) / 1000.0 - 1e-9)));
    // The frame count in the header and the frame numbers in the actions are 16-bit fields. At 24
    // frames a second this allows a little over 45 minutes.
    if (p0 + phaseFrames64 + 1 > 65535)
        return Fail(QStringLiteral("The movie would run longer than %1 frames").arg(65535));
    const int phaseFrames = int(phaseFrames64);
    const int frameCount = p0 + phaseFrames + 1;
    firstPhotoFrame_ = p0;

    // The first frame that begins at or after the given time: at 24 frames a second 100 ms come to
    // 2.4 and give p0 + 3. The cap is the index of the closing frame, so the result can be used as
    // an index.
    auto frameAt = [&](std::int64_t ms) {
        return p0 + int(std::min<std::int64_t>(phaseFrames, std::int64_t(std::ceil(ms * double(fps) / 1000.0 - 1e-9))));
    };
    auto timeOf = [&](int frame) { return (frame - p0) * 1000.0 / fps; };

    std::vector<FrameContent> frames(static_cast<std::size_t>(frameCount));
    // Fills the stage with one colour at a depth, from the frame from up to but not including to.
    // The fill is a character of its own, placed alike in those frames, and so costs one placement
    // in the file.
    auto stageRect = [&](std::uint16_t depth, TColor color, int from, int to) {
        QString error;
        const std::uint16_t shape = m.DefineStageFill(color, color, 0, error);
        for (int f = from; f < to; ++f)
            frames[std::size_t(f)].Items[depth] = Placement{shape, {}, 256, 0};
        return shape != 0;
    };
    auto centred = [&](const Picture& pic) {
        // Rounded to whole pixels, so the picture is not smeared between two: 400 pixels on a
        // stage of 801 stand at 200, not 200.5. A picture larger than the stage gets a negative
        // offset and is cut on both sides.
        return SwfMatrix::Translate(std::floor((m.W - pic.Width) / 2.0), std::floor((m.H - pic.Height) / 2.0));
    };

    // Preloader.
    if (m.HasLoading) {
        if (!stageRect(swf::DepthScreen, m.LoadingColor, 0, swf::PreloaderFrames))
            return Fail(QStringLiteral("The movie holds more pictures than it can name"));
        for (int f = 0; f < swf::PreloaderFrames; ++f)
            frames[std::size_t(f)].Items[swf::DepthScreenPicture] = Placement{m.Loading.Id, centred(m.Loading), 256, 0};
    } else if (!stageRect(swf::DepthScreen, m.BackColor, 0, swf::PreloaderFrames)) {
        return Fail(QStringLiteral("The movie holds more pictures than it can name"));
    }
    // The test sits on the last preloader frame and asks for the very last frame of the movie.
    // Until that has arrived playback circles through the preloader, and then it runs on.
    frames[swf::PreloaderFrames - 1].Actions += PreloaderActions(frameCount - 1);

    // Opening.
    if (m.HasOpening) {
        if (!stageRect(swf::DepthScreen, m.OpeningColor, swf::PreloaderFrames, p0))
            return Fail(QStringLiteral("The movie holds more pictures than it can name"));
        for (int f = swf::PreloaderFrames; f < p0; ++f)
            frames[std::size_t(f)].Items[swf::DepthScreenPicture] = Placement{m.Opening.Id, centred(m.Opening), 256, 0};
    }

    // Background and title over the whole photo phase.
    if (m.BackShape == 0) {
        // No fill was made, so BackColor is used, which is white if it was not set.
        m.BackShape = m.DefineStageFill(m.BackColor, m.BackColor, 0, ErrorText);
        if (m.BackShape == 0)
            return false;
    }
    for (int f = p0; f < frameCount; ++f) {
        auto& items = frames[std::size_t(f)].Items;
        items[swf::DepthBackColor] = Placement{m.BackShape, {}, 256, 0};
        if (m.HasBackPicture) {
            const Picture& bp = m.BackPicture;
            if (m.BackMode == 1) {
                // Each axis is scaled by itself, so the shape is not kept: 400 x 300 on a stage of
                // 800 x 450 is scaled by 2 and 1.5.
                items[swf::DepthBackPicture] =
                    Placement{bp.Id, SwfMatrix::Scale(double(m.W) / bp.Width, double(m.H) / bp.Height), 256, 0};
            } else if (m.BackMode == 2 && m.BackTileShape != 0) {
                items[swf::DepthBackPicture] = Placement{m.BackTileShape, {}, 256, 0};
            } else if (m.BackMode == 2) {
                // Each tile needs a depth of its own. The count was held to MaxBackTiles when the
                // background was set, which bounds how far depth climbs.
                int depth = swf::DepthBackPicture;
                for (int y = 0; y < m.H; y += bp.Height)
                    for (int x = 0; x < m.W; x += bp.Width)
                        items[std::uint16_t(depth++)] = Placement{bp.Id, SwfMatrix::Translate(x, y), 256, 0};
            } else {
                items[swf::DepthBackPicture] = Placement{bp.Id, centred(bp), 256, 0};
            }
        }
        if (m.HasTitle)
            items[swf::DepthTitle] = Placement{m.Title.Id, SwfMatrix::Translate(m.TitleLeft, m.TitleTop), 256, 0};
    }

    // Photos, one after another.
    for (std::size_t i = 0; i < m.Photos.size(); ++i) {
        const PhotoEntry& p = m.Photos[i];
        // The end of a photo is computed from the same time as the start of the next, so the two
        // meet without gap or overlap at the photo depth. A photo shorter than a frame may fall
        // between two frames and not appear.
        const int from = frameAt(photoStart[i]);
        const int to = frameAt(photoStart[i] + p.DurationMs());
        const SwfMatrix base = Compose(SwfMatrix::Translate(p.X, p.Y), SwfMatrix::Scale(p.W / p.Pic.Width, p.H / p.Pic.Height));
        for (int f = from; f < to; ++f) {
            const double t = timeOf(f) - double(photoStart[i]);
            SwfPose pose;
            // p rises from 0 to 1 over ShowMs, the pose is untouched during DisplayMs, and p falls
            // back to 0 over HideMs. 250 ms into a show effect of 1000 p is 0.25; 100 ms into a
            // hide effect of 500 it is 0.8.
            if (t < p.ShowMs)
                pose = PhotoEffectPose(p.ShowEffect, t / p.ShowMs, p.X, p.Y, p.W, p.H, m.W, m.H);
            else if (t >= p.ShowMs + p.DisplayMs && p.HideMs > 0)
                pose = PhotoEffectPose(p.HideEffect, 1.0 - (t - p.ShowMs - p.DisplayMs) / p.HideMs, p.X, p.Y, p.W, p.H,
                                       m.W, m.H);
            // Scaling about the anchor: a point a goes to a * s + a * (1 - s) = a and so stays
            // where it is, while the rest grows around it. The shift of a move is added after
            // that.
            const SwfMatrix posed = Compose(SwfMatrix{pose.Scale, 0, 0, pose.Scale,
                                                      pose.AnchorX * (1 - pose.Scale) + pose.Dx,
                                                      pose.AnchorY * (1 - pose.Scale) + pose.Dy},
                                            base);
            frames[std::size_t(f)].Items[swf::DepthPhoto] =
                Placement{p.Pic.Id, posed, int(std::lround(pose.Alpha * 256)), 0};
        }
    }

    // Embellishments at their times.
    auto eventMs = [&](int event, int value) -> std::int64_t {
        if (event == 0)
            return 0;
        if (event == 1)
            return value;
        // Codes from 2 on come in pairs, the start and the end of a photo: 2 and 3 belong to the
        // first, 4 and 5 to the second. Code 5 gives (5 - 2) / 2 = 1 and, being odd, the end. A
        // photo that does not exist gives -1, which drops the embellishment as a show time and
        // counts as no hide time.
        const int photo = (event - 2) / 2;
        if (event < 2 || photo >= int(m.Photos.size()))
            return -1;
        return event % 2 == 0 ? photoStart[std::size_t(photo)]
                              : photoStart[std::size_t(photo)] + m.Photos[std::size_t(photo)].DurationMs();
    };
    for (std::size_t i = 0; i < m.Sprinkles.size(); ++i) {
        const SprinkleEntry& s = m.Sprinkles[i];
        const std::int64_t show = eventMs(s.ShowTime, s.ShowTimeValue);
        if (show < 0 || show >= phaseMs)
            continue;
        std::int64_t hide = eventMs(s.HideTime, s.HideTimeValue);
        // A hide time that is not after the show time means none was set. The end then lies beyond
        // the phase, so the embellishment is placed up to the phase's last frame.
        if (hide <= show)
            hide = phaseMs + 1000;
        // An animated picture goes after one run: with 500 ms of show effect, a run of 2000 and
        // 300 of hide effect it ends 2800 ms after it appeared, or sooner if its hide time comes
        // first.
        if (s.AutoHide && s.Pic.Animated)
            hide = std::min<std::int64_t>(hide, show + s.ShowEffTM + s.Pic.RunMs + s.HideEffTM);
        // The hide effect does not begin before the show effect is over. When there is no time for
        // both, the hide effect is the one cut short.
        const std::int64_t hideStart = std::max<std::int64_t>(show + s.ShowEffTM, hide - s.HideEffTM);
        double w = s.Pic.SourceWidth * s.ZoomX;
        // AutoZoom keeps the shape by using ZoomX for both sides.
        double h = s.Pic.SourceHeight * (s.AutoZoom ? s.ZoomX : s.ZoomY);
        if (s.AutoZoomEx) {
            // AutoZoomEx sets the zoom factors aside. Alone it covers the stage exactly; with
            // AutoZoom it takes the largest size that fits and keeps the shape.
            const double fit = std::min(double(m.W) / s.Pic.SourceWidth, double(m.H) / s.Pic.SourceHeight);
            w = s.AutoZoom ? s.Pic.SourceWidth * fit : m.W;
            h = s.AutoZoom ? s.Pic.SourceHeight * fit : m.H;
        }
        double x = 0, y = 0;
        PlaceFor(s.Rcd.PosX, s.Rcd.PosY, w, h, m.W, m.H, x, y);
        const SwfMatrix base = Compose(SwfMatrix::Translate(x, y), SwfMatrix::Scale(w / s.Pic.Width, h / s.Pic.Height));
        const std::uint8_t blend = s.BlendMode == 1 ? swf::BlendAdd : s.BlendMode == 2 ? swf::BlendScreen : 0;
        // The order of adding decides the depth, so a later embellishment lies in front of an
        // earlier one.
        const std::uint16_t depth = std::uint16_t(swf::DepthSprinkle + i);
        for (int f = frameAt(show); f < frameAt(std::min(hide, phaseMs)); ++f) {
            const double t = timeOf(f);
            double p = 1;
            int effect = 0;
            bool alpha = false, rx = false, ry = false, rz = false;
            if (t < show + s.ShowEffTM && s.ShowEffTM > 0) {
                p = (t - show) / s.ShowEffTM;
                effect = s.ShowEff;
                // While showing, the fade may be asked for by the argument or by the record; while
                // hiding, by the record alone.
                alpha = s.ShowWithAlpha || s.Rcd.ShowWithAlpha;
                rx = s.Rcd.ShowWithXRc;
                ry = s.Rcd.ShowWithYRc;
                rz = s.Rcd.ShowWithZRc;
            } else if (t >= hideStart && s.HideEffTM > 0) {
                p = 1.0 - (t - hideStart) / s.HideEffTM;
                effect = s.HideEff;
                alpha = s.Rcd.HideWithAlpha;
                rx = s.Rcd.HideWithXRc;
                ry = s.Rcd.HideWithYRc;
                rz = s.Rcd.HideWithZRc;
            }
            p = std::clamp(p, 0.0, 1.0);
            // No zoom can come out of this range, so the fade and the shift are what the pose
            // adds. Fading and turning from the flags are laid on top below.
            SwfPose pose = PhotoEffectPose(effect >= 1 && effect <= 9 ? effect : 0, p, x, y, w, h, m.W, m.H);
            // Multiplied and not set, so effect 1 together with this flag fades by the square of
            // p: 0.25 at p = 0.5.
            if (alpha)
                pose.Alpha *= p;
            // Turning about an axis shows as the picture narrowing to its middle line.
            const double cx = x + w / 2, cy = y + h / 2;
            const double sx = ry ? std::max(p, 0.001) : 1.0;
            const double sy = rx ? std::max(p, 0.001) : 1.0;
            // One whole turn, ending upright at p = 1; at p = 0.75 a quarter turn is left.
            const double angle = rz ? (1 - p) * 2 * std::numbers::pi : 0.0;
            SwfMatrix turn{std::cos(angle) * sx, std::sin(angle) * sx, -std::sin(angle) * sy, std::cos(angle) * sy, 0, 0};
            // Read from the inside out: the centre moves to the origin, the picture is turned and
            // narrowed there, and then goes back with the shift of the effect. Without the first
            // step it would turn about the corner of the stage.
            turn = Compose(SwfMatrix::Translate(cx + pose.Dx, cy + pose.Dy), Compose(turn, SwfMatrix::Translate(-cx, -cy)));
            frames[std::size_t(f)].Items[depth] = Placement{s.Pic.Id, Compose(turn, base),
                                                            int(std::lround(pose.Alpha * 256)), blend};
        }
    }

    // Music one piece after another from the first photo on; each lyric line at its frame.
    std::int64_t soundStart = 0;
    for (const SoundEntry& sound : m.Sounds) {
        // A piece that would begin after the photos have ended is left out, and those behind it
        // too.
        if (soundStart >= phaseMs)
            break;
        frames[std::size_t(frameAt(soundStart))].Sounds.push_back(sound.Id);
        const std::int64_t soundEnd = soundStart + sound.DurationMs;
        for (std::size_t k = 0; k < sound.Lines.size(); ++k) {
            const LyricLine& line = sound.Lines[k];
            if (line.Pic.Id == 0)
                continue;
            const std::int64_t from = soundStart + line.Ms;
            // A line stands until the time of the next one, blank or not, and the last until its
            // music ends. Where the next line is not later, the loop below does not run.
            const std::int64_t to = k + 1 < sound.Lines.size() ? soundStart + sound.Lines[k + 1].Ms : soundEnd;
            const SwfMatrix at = SwfMatrix::Translate(std::floor((m.W - line.Pic.Width) / 2.0),
                                                      m.H - swf::LyricBottomMargin - line.Pic.Height);
            // Both ends are held to the phase and the end also to the music, so a line does not
            // reach into the next piece.
            for (int f = frameAt(std::min(from, phaseMs)); f < frameAt(std::min(std::min(to, soundEnd), phaseMs)); ++f)
                frames[std::size_t(f)].Items[swf::DepthLyric] = Placement{line.Pic.Id, at, 256, 0};
        }
        soundStart = soundEnd;
    }

    // The last frame shows the first photo frame again and goes back to it.
    frames[std::size_t(frameCount - 1)].Items = frames[std::size_t(p0)].Items;
    // The items alone were copied above; the sounds of frame p0 start when playback gets there.
    // Going to p0 leaves the preloader and the opening out of later rounds.
    frames[std::size_t(frameCount - 1)].Actions += GotoActions(p0);

    // The file: the tags as runs of bytes made here and definitions in the working
    // file, then compressed on the way out once their length is known.
    struct Segment {
        QByteArray Bytes;
        // -1 marks bytes held here; otherwise the segment is a range of the working file.
        qint64 Offset = -1;
        qint64 Length = 0;
        bool Packed = false;
    };
    std::vector<Segment> segments;
    qint64 bodyBytes = 0;
    const auto put = [&](const QByteArray& bytes) {
        // Neighbouring tags are joined in one segment; a new one begins only at the start or after
        // a definition.
        if (segments.empty() || segments.back().Offset >= 0)
            segments.emplace_back();
        segments.back().Bytes += bytes;
        bodyBytes += bytes.size();
    };
    {
        SwfBuffer head;
        head.Rect(0, m.W * swf::TwipsPerPixel, 0, m.H * swf::TwipsPerPixel);
        // The rate is 8.8 fixed point, low byte first, so 24 goes out as 00 18.
        head.U16(unsigned(fps) << 8);
        head.U16(unsigned(frameCount));
        put(head.Data());
        SwfBuffer attributes;
        attributes.U32(0);
        // This tag has to stand first, ahead of the other tags.
        put(SwfTag(swf::TagFileAttributes, attributes.Data()));
        SwfBuffer back;
        back.U8(unsigned(ColorRed(m.BackColor)));
        back.U8(unsigned(ColorGreen(m.BackColor)));
        back.U8(unsigned(ColorBlue(m.BackColor)));
        put(SwfTag(swf::TagSetBackgroundColor, back.Data()));
    }
    std::set<std::uint16_t> defined;
    // Writes a character once, in front of the first frame that uses it, with what it needs ahead
    // of it: bitmap, then shape, then sprite. A player can so show the early frames while the rest
    // arrives. A character that no frame uses does not get into the movie.
    std::function<void(std::uint16_t)> define = [&](std::uint16_t id) {
        if (id == 0 || defined.count(id))
            return;
        defined.insert(id);
        auto found = m.Defs.find(id);
        if (found == m.Defs.end())
            return;
        for (std::uint16_t need : found->second.Needs)
            define(need);
        segments.push_back(Segment{{}, found->second.Offset, found->second.Length, found->second.Packed});
        bodyBytes += found->second.Length;
    };
    const std::map<std::uint16_t, Placement> none;
    // Within a frame the order is definitions, removals, placements, sounds, actions and then
    // ShowFrame, which closes it. A character must be defined before a placement or a sound start
    // names it.
    for (int f = 0; f < frameCount; ++f) {
        const FrameContent& now = frames[std::size_t(f)];
        const auto& before = f > 0 ? frames[std::size_t(f - 1)].Items : none;
        for (const auto& [depth, item] : now.Items)
            define(item.CharId);
        for (std::uint16_t sound : now.Sounds)
            define(sound);
        // What stood at a depth stays there until it is removed, so a depth missing from this
        // frame needs a tag of its own.
        for (const auto& [depth, item] : before)
            if (!now.Items.count(depth))
                put(RemoveTag(depth));
        for (const auto& [depth, item] : now.Items) {
            auto old = before.find(depth);
            if (old == before.end()) {
                put(PlaceTag(depth, nullptr, item));
            } else if (old->second.CharId != item.CharId) {
                // A new character takes the old one's place by a removal and a
                // fresh placement: players keep a sprite that a move asks to swap.
                put(RemoveTag(depth));
                put(PlaceTag(depth, nullptr, item));
            } else if (!(old->second == item)) {
                put(PlaceTag(depth, &old->second, item));
            }
        }
        for (std::uint16_t sound : now.Sounds) {
            SwfBuffer start;
            start.U16(sound);
            start.U8(0x10); // not again while it plays (the movie goes round)
            put(SwfTag(swf::TagStartSound, start.Data()));
        }
        if (!now.Actions.isEmpty()) {
            QByteArray actions = now.Actions;
            actions.append(char(swf::ActionEnd));
            put(SwfTag(swf::TagDoAction, actions));
        }
        put(SwfTag(swf::TagShowFrame, {}));
        // The next round looks back at frame f alone, so the one before it can give up its memory.
        if (f > 0)
            frames[std::size_t(f - 1)] = FrameContent{};
    }
    put(SwfTag(swf::TagEnd, {}));

    // The 8 bytes are signature, version and this length. The length is that of the movie before
    // compression and has 32 bits, which is the reason for the limit.
    const std::uint64_t fileLength = 8 + std::uint64_t(bodyBytes);
    if (fileLength > 0xFFFFFFFFULL)
        return Fail(QStringLiteral("The movie would be larger than 4 GB"));
    SwfBuffer head;
    // These first 8 bytes go to the file uncompressed; the zlib stream begins right after them.
    head.Bytes(swf::CompressedSignature, 3);
    head.U8(swf::Version);
    head.U32(std::uint32_t(fileLength));
    TOutputFile out(fileName);
    // The reason alone: the caller names the file.
    if (!out.open(QIODevice::WriteOnly) || out.write(head.Data()) != head.Size())
        return Fail(out.errorString());
    TSwfBodyStream body(out, swf::CompressionLevel);
    bool ok = body.Ok();
    bool spoolRead = true;
    qint64 done = 0;
    QByteArray block;
    for (const Segment& seg : segments) {
        if (seg.Offset < 0) {
            ok = body.Deflate(seg.Bytes.constData(), seg.Bytes.size());
        } else {
            // Segments follow the order of first use and not that of the working file, so each one
            // has to seek.
            spoolRead = m.Spool && m.Spool->seek(seg.Offset);
            ok = spoolRead;
            for (qint64 at = 0; ok && at < seg.Length;) {
                block = m.Spool->read(std::min<qint64>(seg.Length - at, qint64(1) << 20));
                // An empty block before the end of the range means the working file failed.
                // spoolRead keeps that apart from a failed output, so the message at the end names
                // the right file.
                spoolRead = !block.isEmpty();
                ok = spoolRead && (seg.Packed ? body.Store(block.constData(), block.size())
                                                     : body.Deflate(block.constData(), block.size()));
                at += block.size();
            }
        }
        if (!ok)
            break;
        // Progress counts bytes before compression, in units of 1024, so that it ends at the
        // maximum whatever the compressed size.
        done += seg.Offset < 0 ? seg.Bytes.size() : seg.Length;
        if (m.Progress)
            m.Progress(int(std::min<qint64>(bodyBytes / 1024, INT32_MAX)), int(std::min<qint64>(done / 1024, INT32_MAX)));
    }
    // Finish is left out after a failure; without it the stream has no end and no checksum, and
    // the file is not committed.
    ok = ok && body.Finish();
    // Nothing stops the movie here: the build writes it beside its name and
    // puts it in place with its page, asking its stop then.
    if (!ok || !out.commit(NoStop))
        return Fail(ok || spoolRead ? out.errorString() : QStringLiteral("the movie's working file cannot be read"));
    writtenFrames_ = frameCount;
    return true;
}
