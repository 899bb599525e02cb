#include "gl/PhotoDecodeJob.h"

#include "platform/Canvas.h"
#include "gl/GlHelpers.h"
#include "platform/JpegImage.h"
#include "gl/PhotoResample.h"
#include "imaging/Resample.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

bool PhotoTextOn = false;
QString PhotoText;
TTextFont PhotoTextFont;
int PhotoTextAlign = PhotoTextCentre;
TPhotoTextOptions PhotoTextOptions;
bool EnlargeSmallPhotos = false;
bool MemorySavingMode = false;

const char* const PhotoLoadErrorText = "载入照片出错！";

namespace {

// A mask of exactly this size marks a photo that shows nothing.
constexpr int TransparentMaskSide = 6;
// The picture that stands for a transparent photo.
constexpr int TransparentPhotoSide = 64;
// The picture that stands for a photo that could not be decoded.
constexpr int ErrorPictureSide = 256;
constexpr int ErrorTextPoints = 18;
constexpr int ErrorTextOffset = 10;
// A decoded photo must be at least this wide and high.
constexpr int MinPhotoSide = 2;
// Attempts at the text bitmap before the photo goes without text.
constexpr int TextAttempts = 3;
// Halvings of a texture bitmap that exceeds the driver's limit.
constexpr int MaxHalvings = 2;

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

bool MakeErrorPicture(Bitmap& decoded)
{
    Bitmap picture(ErrorPictureSide, ErrorPictureSide, PixelFormat::pf24bit);
    if (picture.IsEmpty())
        return false;
    Canvas canvas(picture);
    QFont font;
    font.setPointSize(ErrorTextPoints);
    canvas.Font = font;
    canvas.FontColor = RgbColor(255, 0, 0);
    canvas.TextOut(ErrorTextOffset, ErrorTextOffset, QString::fromUtf8(PhotoLoadErrorText));
    decoded = std::move(picture);
    return true;
}

bool MakeTransparentPicture(Bitmap& decoded)
{
    Bitmap picture(TransparentPhotoSide, TransparentPhotoSide, PixelFormat::pf32bit);
    if (picture.IsEmpty())
        return false;
    for (int y = 0; y < picture.Height(); ++y)
        std::memset(picture.ScanLine(y), 0, static_cast<std::size_t>(picture.BytesPerLine()));
    decoded = std::move(picture);
    return true;
}

// The mask as the photo's alpha: resampled to the photo's size first when it
// differs. False (photo left as it was) when the mask cannot be used.
bool ApplyMask(const Bitmap& mask, Bitmap& photo)
{
    if (mask.IsEmpty())
        return false;
    Bitmap grey = mask;
    // The loop below takes each stored byte as the alpha, so it has to be a grey level, not an
    // index into another palette.
    if (grey.Format() != PixelFormat::pf8bit || !IsGrayPalette(grey.Palette()))
        ApplyGrayPalette(grey);
    if (grey.Width() != photo.Width() || grey.Height() != photo.Height()) {
        Bitmap resized(0, 0, PixelFormat::pf8bit);
        if (!Resample8BitBitmap(grey, resized, photo.Width(), photo.Height()) || resized.Width() != photo.Width()
            || resized.Height() != photo.Height())
            return false;
        grey = std::move(resized);
    }
    // Converted in a copy: if the conversion comes out empty, photo still holds the unmasked
    // picture and the caller goes on with that.
    Bitmap masked = photo;
    masked.SetPixelFormat(PixelFormat::pf32bit);
    if (masked.IsEmpty())
        return false;
    for (int y = 0; y < masked.Height(); ++y) {
        std::uint8_t* row = masked.ScanLine(y);
        const std::uint8_t* alpha = grey.ScanLine(y);
        for (int x = 0; x < masked.Width(); ++x)
            row[x * 4 + 3] = alpha[x];
    }
    photo = std::move(masked);
    return true;
}

// Prints the photo text onto the texture bitmap over the photo's part of it.
void DrawPhotoText(const TPhotoJobInput& input, int photoWidth, int photoHeight, Bitmap& texture,
                   TPreparedPhotoInfo& info)
{
    if (!input.TextOn || input.Text.trimmed().isEmpty())
        return;
    Bitmap text;
    bool rendered = false;
    // An exception from the renderer only costs one attempt. After the third failure the photo is
    // kept without text instead of failing the whole job.
    for (int attempt = 0; attempt < TextAttempts && !rendered; ++attempt) {
        try {
            text = Bitmap();
            rendered = RenderTextBitmap(input.Text, input.TextFont, text, input.TextOptions.OutlineColor,
                                        input.TextOptions.OutlineWidth, input.TextOptions.Outline, photoWidth);
        } catch (...) {
            rendered = false;
        }
    }
    if (!rendered || text.IsEmpty())
        return;
    // The position is worked out inside the photo but used in the texture, which holds because
    // FitPhotoToTexture puts the photo in the top-left corner.
    const QPoint at = PhotoTextPosition(input.TextAlign, photoWidth, photoHeight, text.Width(), text.Height());
    BlendBitmap(text, texture, at.x(), at.y());
    info.TextDrawn = true;
    info.TextRect = QRect(at, QSize(text.Width(), text.Height()));
}

// The photo decoded reduced to the smallest size that still covers its place
// in the texture: a few bytes announcing a huge photo cost what is shown.
bool DecodeAtTextureSize(JpegImage& jpeg, const TPhotoJobInput& input, Bitmap& photo)
{
    // FitPhotoToTexture computes this layout again from the stored size, so both calls must get
    // the same area, limit and memory setting. Otherwise the reduced photo may no longer cover its
    // place.
    const TPhotoTextureFit place = PhotoTextureFitFor(jpeg.UprightWidth(), jpeg.UprightHeight(), input.AreaWidth,
                                                      input.AreaHeight, input.MaxTextureSize, input.MemorySaving);
    return jpeg.DecodeCovering(photo, place.PhotoWidth, place.PhotoHeight, JpegImage::Turn::Upright);
}

} // namespace

int ResolvePhotoTextAlign(int align, const std::function<int(int)>& random)
{
    auto rnd = [&random](int n) { return random ? random(n) : QRandomGenerator::global()->bounded(n); };
    // A generator that answers out of range must not move the text off its
    // table.
    auto pick = [&rnd](int first, int count) { return first + std::clamp(rnd(count), 0, count - 1); };
    // Gives 3..10: an answer of 7 becomes 10, and an out-of-range 9 is clamped to 7 and also
    // becomes 10.
    if (align == 0)
        return pick(3, 8);
    if (align == 1)
        return pick(2, 9);
    return align;
}

QPoint PhotoTextPosition(int align, int photoWidth, int photoHeight, int textWidth, int textHeight)
{
    // A text larger than the photo gives negative offsets: 140 pixels on a photo of 100 gets
    // centreX -20 and right -40.
    const int centreX = (photoWidth - textWidth) / 2;
    const int middleY = (photoHeight - textHeight) / 2;
    const int right = photoWidth - textWidth;
    const int bottom = photoHeight - textHeight;
    switch (align) {
    case 2: return {centreX, middleY};
    case 3: return {centreX, 0};
    case 4: return {0, 0};
    case 5: return {0, middleY};
    case 6: return {0, bottom};
    case 7: return {centreX, bottom};
    case 8: return {right, bottom};
    case 9: return {right, middleY};
    case 10: return {right, 0};
    default: return {0, 0};
    }
}

QSize PhotoDisplaySize(int pw, int ph, int areaWidth, int areaHeight, bool enlarge)
{
    if (pw <= 0 || ph <= 0)
        return {0, 0};
    // An area without width or height also ends here, whatever enlarge says, because the ratios
    // below divide by it.
    if ((pw <= areaWidth && ph <= areaHeight && !enlarge) || areaWidth <= 0 || areaHeight <= 0)
        return {pw, ph};
    // The larger ratio decides, so the other side stays inside the area. For 800 x 600 in 400 x
    // 400, byHeight is 1.5 and byWidth is 2, which gives 400 x 300.
    const long double byHeight = static_cast<long double>(ph) / areaHeight;
    const long double byWidth = static_cast<long double>(pw) / areaWidth;
    auto side = [](long double v) { return static_cast<int>(std::max<std::int64_t>(1, DelphiRound(v))); };
    if (byHeight >= byWidth)
        return {side(pw / byHeight), areaHeight};
    return {areaWidth, side(ph / byWidth)};
}

bool DecodePhoto(const TPhotoJobInput& input, Bitmap& decoded, TPreparedPhotoInfo& info)
{
    info = TPreparedPhotoInfo{};
    try {
        if (input.UseMask && input.Mask.Width() == TransparentMaskSide
            && input.Mask.Height() == TransparentMaskSide) {
            if (!MakeTransparentPicture(decoded))
                return false;
            info.Decoded = true;
            info.Transparent = true;
            info.DecodedWidth = decoded.Width();
            info.DecodedHeight = decoded.Height();
            return true;
        }

        JpegImage jpeg;
        Bitmap photo;
        // A failing branch only records its reason; info.Decoded stays false, and that selects the
        // error picture below.
        if (!jpeg.LoadFromBytes(input.Jpeg)) {
            info.ErrorText = jpeg.ErrorText.isEmpty() ? QStringLiteral("The photo is not a JPEG picture.")
                                                      : jpeg.ErrorText;
        } else if (!DecodeAtTextureSize(jpeg, input, photo)) {
            info.ErrorText = jpeg.ErrorText.isEmpty() ? QStringLiteral("The photo cannot be decoded.")
                                                      : jpeg.ErrorText;
        } else if (jpeg.UprightWidth() < MinPhotoSide || jpeg.UprightHeight() < MinPhotoSide) {
            info.ErrorText = QStringLiteral("The photo is smaller than 2 x 2 pixels.");
        } else {
            info.Decoded = true;
            info.StoredWidth = jpeg.UprightWidth();
            info.StoredHeight = jpeg.UprightHeight();
        }
        if (!info.Decoded && !MakeErrorPicture(photo))
            return false;

        // Applies to the error picture as well, so that one can also end up 32-bit with the mask
        // as its alpha.
        if (input.UseMask)
            info.Masked = ApplyMask(input.Mask, photo);
        decoded = std::move(photo);
        info.DecodedWidth = decoded.Width();
        info.DecodedHeight = decoded.Height();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PreparePhotoTexture(const Bitmap& decoded, const TPhotoJobInput& input, TPhotoJobResult& result)
{
    try {
        Bitmap texture;
        TPhotoTextureFit fit;
        TPreparedPhotoInfo& info = result.Info;
        // DecodePhoto must have filled the stored size in result.Info. Without it, a photo that
        // the decoder reduced would get a texture chosen for its reduced size.
        if (!FitPhotoToTexture(decoded, input.AreaWidth, input.AreaHeight, input.MaxTextureSize, input.MemorySaving,
                               texture, fit, QSize(info.StoredWidth, info.StoredHeight))) {
            result.ErrorText = QStringLiteral("The photo does not fit into a texture.");
            return false;
        }
        info.TexWidth = fit.TexWidth;
        info.TexHeight = fit.TexHeight;
        info.PhotoWidth = fit.PhotoWidth;
        info.PhotoHeight = fit.PhotoHeight;
        result.TexRect = TTexRect{fit.Left, fit.Top, fit.Right, fit.Bottom};

        // Printed before the halving, so the text shrinks with the photo; info.TextRect and the
        // sizes in info keep the units of the unhalved texture.
        DrawPhotoText(input, fit.PhotoWidth, fit.PhotoHeight, texture, info);

        // The driver cannot take a larger texture; the photo keeps its place
        // in it, so the rectangle stays as it is.
        const int limit = std::max(PhotoTextureMinSide, input.MaxTextureSize);
        // PhotoTextureSide ignores the driver's limit for photos up to PhotoTextureLargeSide, so
        // the bitmap can exceed it. A side of 4096 with a limit of 2048 takes one pass.
        for (int pass = 0; pass < MaxHalvings; ++pass) {
            if (texture.Width() > limit || texture.Height() > limit)
                HalveTexture(texture);
        }
        if (texture.IsEmpty() || !CopyBitmapRows(texture, result.Pixels)) {
            result.Pixels.clear();
            result.ErrorText = QStringLiteral("Not enough memory for the photo's texture.");
            return false;
        }
        result.PixelWidth = texture.Width();
        result.PixelHeight = texture.Height();
        result.BytesPerPixel = texture.Format() == PixelFormat::pf32bit ? 4 : 3;

        // Starts from the photo's size inside the texture, not the stored one, so a photo reduced
        // for its texture may be shown smaller than the area.
        const QSize shown = PhotoDisplaySize(fit.PhotoWidth, fit.PhotoHeight, input.AreaWidth, input.AreaHeight,
                                             input.Enlarge);
        info.DisplayWidth = shown.width();
        info.DisplayHeight = shown.height();
        return true;
    } catch (const std::bad_alloc&) {
        result.Pixels.clear();
        result.ErrorText = QStringLiteral("Not enough memory for the photo's texture.");
        return false;
    }
}

TPhotoJobResult RunPhotoJob(const TPhotoJobInput& input, const std::atomic<bool>* stop)
{
    TPhotoJobResult result;
    try {
        Bitmap decoded;
        if (!DecodePhoto(input, decoded, result.Info)) {
            result.ErrorText = QStringLiteral("Not enough memory to decode the photo.");
            return result;
        }
        // The only test of the flag: a stop raised during decoding takes effect here, a later one
        // lets the preparation finish. A stopped result has an empty ErrorText, unlike a failed
        // one.
        if (Stopped(stop))
            return result;
        result.Prepared = PreparePhotoTexture(decoded, input, result);
    } catch (...) {
        // Nothing may escape, because an exception leaving the worker's thread function would end
        // the process through std::terminate. A more exact text set earlier is kept.
        result.Prepared = false;
        result.Pixels.clear();
        if (result.ErrorText.isEmpty())
            result.ErrorText = QStringLiteral("The photo could not be prepared.");
    }
    if (!result.Prepared)
        result.Pixels.clear();
    return result;
}

// ---------------------------------------------------------------------------
// Job

TPhotoDecodeJob::~TPhotoDecodeJob()
{
    // A std::thread destroyed while joinable ends the process, and the worker uses this object's
    // members, so it has to be joined first.
    Cancel();
}

bool TPhotoDecodeJob::Start(TPhotoJobInput input)
{
    // A finished worker stays joinable until it is joined, so a result not yet taken also blocks a
    // new start.
    if (worker_.joinable())
        return false;
    finished_.store(false, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    result_ = TPhotoJobResult{};
    try {
        worker_ = std::thread([this, in = std::move(input)]() {
            TPhotoJobResult done = RunPhotoJob(in, &stop_);
            result_ = std::move(done);
            finished_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TPhotoDecodeJob::Take(TPhotoJobResult& result)
{
    if (!worker_.joinable())
        return false;
    // Blocks until the work is done if IsFinished is not true yet. The join also makes the
    // worker's write to result_ visible here.
    worker_.join();
    result = std::move(result_);
    result_ = TPhotoJobResult{};
    finished_.store(false, std::memory_order_relaxed);
    return true;
}

void TPhotoDecodeJob::Cancel()
{
    if (!worker_.joinable())
        return;
    // Must come before the join, which still waits for the step in progress and can hold the
    // caller up for a whole decode.
    stop_.store(true, std::memory_order_relaxed);
    worker_.join();
    result_ = TPhotoJobResult{};
    finished_.store(false, std::memory_order_relaxed);
}
