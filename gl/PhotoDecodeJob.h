#pragma once
// The GL-free half of the photo pipeline: a photo's JPEG bytes (and its mask)
// turned into the pixels of its texture, with the text printed on it, and the
// sizes the engine places it with. The engine runs this either at once on its
// own thread or as a job on a worker thread (TPhotoDecodeJob), and stages the
// result in its photo layer when it collects it.
//
// Everything the work reads is copied into a TPhotoJobInput on the owner's
// thread before it starts, and everything it produces is owned by its
// TPhotoJobResult until the owner takes it: the worker shares nothing with the
// engine, makes no GL call, and reads none of the settings below.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "gl/TextPlanes.h"
#include "gl/kdOpenGLPlot.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// How the text printed on photos is drawn: with an outline of OutlineWidth
// pixels in OutlineColor around the letters.
struct TPhotoTextOptions {
    bool Outline = false;
    std::uint8_t OutlineWidth = 1;
    TColor OutlineColor = 0;
};

// Settings of the photo pipeline, one set for the process, read by
// PreparePic on the owner's thread (the album renderer sets PhotoText before
// every photo).
extern bool PhotoTextOn;               // print PhotoText on every prepared photo
extern QString PhotoText;
extern TTextFont PhotoTextFont;
// Where the text goes (PhotoTextPosition): 2..10 a fixed place, 0 any place
// but the centre, 1 any place.
extern int PhotoTextAlign;
extern TPhotoTextOptions PhotoTextOptions;
extern bool EnlargeSmallPhotos;        // a photo smaller than the photo area is enlarged to fit it
extern bool MemorySavingMode;          // the texture is no larger than the photo itself

// The text printed on a photo that could not be decoded.
extern const char* const PhotoLoadErrorText;

// Position codes of the photo text, once the random ones are resolved.
constexpr int PhotoTextCentre = 2;
constexpr int PhotoTextTopRight = 10;

// The position code of the text: 0 becomes 3 + random(8) (never the centre),
// 1 becomes 2 + random(9); other codes stay. random(n) gives 0..n-1; the
// process's generator when none is given.
int ResolvePhotoTextAlign(int align, const std::function<int(int)>& random = {});
// The top-left corner of a textWidth x textHeight text inside a photo of
// photoWidth x photoHeight for a resolved code: 2 centre, 3 top centre, 4 top
// left, 5 middle left, 6 bottom left, 7 bottom centre, 8 bottom right,
// 9 middle right, 10 top right (halves truncated). Any other code puts the
// text at the top-left corner.
QPoint PhotoTextPosition(int align, int photoWidth, int photoHeight, int textWidth, int textHeight);

// The size a pw x ph photo is shown at in an areaWidth x areaHeight area: its
// own size when it fits and enlarge is off; otherwise fitted into the area
// keeping its aspect (nearest integers, ties to even, at least 1).
QSize PhotoDisplaySize(int pw, int ph, int areaWidth, int areaHeight, bool enlarge);

// What one photo is made from.
struct TPhotoJobInput {
    QByteArray Jpeg;
    bool UseMask = false;
    Bitmap Mask;                 // 8-bit, one alpha byte a pixel; 6 x 6 stands for "fully transparent"
    int AreaWidth = 0;           // the photo area, pixels
    int AreaHeight = 0;
    int MaxTextureSize = 4096;   // the driver's limit
    bool MemorySaving = false;
    bool Enlarge = false;
    bool TextOn = false;
    QString Text;
    TTextFont TextFont;
    int TextAlign = PhotoTextCentre;  // resolved: 2..10
    TPhotoTextOptions TextOptions;
};

// What the owner learns about a prepared photo.
struct TPreparedPhotoInfo {
    bool Decoded = false;        // the JPEG decoded; false: the error picture stands in
    bool Transparent = false;    // a 6 x 6 mask: the photo shows nothing
    bool Masked = false;         // the mask became the photo's alpha
    int DecodedWidth = 0;        // the decoded photo (or the picture standing in)
    int DecodedHeight = 0;
    int StoredWidth = 0;         // the photo as stored and shown upright: its texture is laid
    int StoredHeight = 0;        // out for that size (0: the decoded size)
    int TexWidth = 0;            // the texture bitmap
    int TexHeight = 0;
    int PhotoWidth = 0;          // the photo inside it, at the top-left corner
    int PhotoHeight = 0;
    int DisplayWidth = 0;        // the size it is shown at, pixels
    int DisplayHeight = 0;
    bool TextDrawn = false;
    QRect TextRect;              // where the text went, in texture pixels from the top-left
    QString ErrorText;           // why decoding failed
};

// The result of one job.
struct TPhotoJobResult {
    bool Prepared = false;             // Pixels hold the texture; false when nothing could be made
    std::vector<std::uint8_t> Pixels;  // rows bottom-up, tightly packed, BGR or BGRA
    int PixelWidth = 0;
    int PixelHeight = 0;
    int BytesPerPixel = 0;
    TTexRect TexRect;                  // the photo's part of its texture
    TPreparedPhotoInfo Info;
    QString ErrorText;                 // why nothing could be made
};

// Decodes the photo into decoded (24-bit, or 32-bit with the mask as alpha),
// no larger than its texture shows it: reduced by the JPEG decoder to the
// smallest size that covers its place in the texture (PhotoTextureFitFor the
// size it is stored at, which info keeps).
// A 6 x 6 mask gives a 64 x 64 picture of zero bytes without decoding. A JPEG
// that does not decode, or decodes to less than 2 x 2 pixels, gives the
// 256 x 256 error picture (PhotoLoadErrorText in red) and info.Decoded false.
// A mask of another size is resampled to the photo's; one that cannot be is
// dropped. False only when no picture at all could be made (memory).
bool DecodePhoto(const TPhotoJobInput& input, Bitmap& decoded, TPreparedPhotoInfo& info);
// Fits the decoded photo into its texture bitmap, prints the text on it and
// stages the bitmap's rows in result (halved while a side exceeds the
// driver's limit). False, with result.ErrorText, when it cannot be made.
bool PreparePhotoTexture(const Bitmap& decoded, const TPhotoJobInput& input, TPhotoJobResult& result);
// DecodePhoto then PreparePhotoTexture; never throws. stop, when given and
// set, ends the work between its steps (the result is then not prepared).
TPhotoJobResult RunPhotoJob(const TPhotoJobInput& input, const std::atomic<bool>* stop = nullptr);

// One photo prepared on a worker thread. The owner starts it, polls IsFinished
// from its timer, and takes the result on its own thread; the result is
// handed over once, under the job's own synchronisation (the worker publishes
// it with a release store of the finished flag, Take joins the thread). The
// destructor asks the worker to stop and waits for it.
class TPhotoDecodeJob {
public:
    TPhotoDecodeJob() = default;
    ~TPhotoDecodeJob();
    TPhotoDecodeJob(const TPhotoDecodeJob&) = delete;
    TPhotoDecodeJob& operator=(const TPhotoDecodeJob&) = delete;

    // Starts the work; false when a job is already running or held, or the
    // thread cannot be started.
    bool Start(TPhotoJobInput input);
    // True while a started job has not been taken.
    bool IsPending() const { return worker_.joinable(); }
    // True once the worker has finished its result.
    bool IsFinished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the worker, then moves its result out. False when no job was
    // started.
    bool Take(TPhotoJobResult& result);
    // Stops the work as soon as it can and forgets it.
    void Cancel();

private:
    std::thread worker_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    TPhotoJobResult result_;  // written by the worker only before finished_ is set
};
