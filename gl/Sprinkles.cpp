// The engine's embellishment operations: making the graphics of a key with
// their picture and frames, showing, moving, hiding and removing them, and
// keeping their pictures in the texture cache.
#include "gl/Sprinkles.h"

#include "gl/GlHelpers.h"
#include "gl/PhotoResample.h"
#include "gl/PictureRows.h"
#include "gl/VideoSprinkles.h"
#include "gl/qzSlideClass.h"
#include "platform/Bitmap.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// Arithmetic

std::vector<TSprinkleFrameOffset> SprinkleFrameOffsets(int sheetWidth, int sheetHeight, int frameWidth,
                                                       int frameHeight, int frameCount)
{
    // The result has frameCount entries whatever the sheet holds, so CreateSprinkle gets one
    // rectangle for each frame and each delay. Frames that find no place on the sheet keep their
    // value-initialised offset. A negative count gives an empty list.
    std::vector<TSprinkleFrameOffset> offsets(static_cast<std::size_t>(std::max(0, frameCount)));
    // Guards the two divisions below; the offsets then stay as they were initialised.
    if (frameWidth <= 0 || frameHeight <= 0)
        return offsets;
    // Integer division leaves out a partial frame at the right or bottom edge: a sheet 450 wide
    // with frames of 100 has 4 columns, and the last 50 pixels are unused.
    const int rows = sheetHeight / frameHeight;
    const int columns = sheetWidth / frameWidth;
    std::size_t i = 0;
    // Frames are numbered along a row and then downwards. With a 400 x 200 sheet and 100 x 100
    // frames, frame 4 is the first of the second row, at {0, 100}. With a count of 10, frames 8
    // and 9 are not filled in.
    for (int row = 0; row < rows && i < offsets.size(); ++row) {
        for (int column = 0; column < columns && i < offsets.size(); ++column, ++i)
            offsets[i] = {column * frameWidth, row * frameHeight};
    }
    return offsets;
}

// Turns a frame's pixels into texture coordinates, drawn in by one pixel on each side so that
// filtering at the edge does not pick up the neighbouring frame. V runs against y, hence the
// subtraction from 1. A 100 x 100 frame at (100, 0) on a 400 x 200 picture gives 0.2525, 0.995,
// 0.4975, 0.505. The texture sides must not be zero.
TTexRect SprinkleFrameRect(int x, int y, int frameWidth, int frameHeight, int texWidth, int texHeight)
{
    const auto w = static_cast<float>(texWidth);
    const auto h = static_cast<float>(texHeight);
    return {static_cast<float>(x + 1) / w, 1.0f - static_cast<float>(y + 1) / h,
            static_cast<float>(x + frameWidth - 1) / w, 1.0f - static_cast<float>(y + frameHeight - 1) / h};
}

// Scales a frame so that it fills the output on both axes and keeps its proportions; one axis may
// overhang. The frame sides must not be zero. They are passed by value, so a caller may give the
// same variables as input and result, as CreateSprinkle does.
void SprinkleCoverSize(int frameWidth, int frameHeight, int renderWidth, int renderHeight, int& width, int& height)
{
    const double byHeight = static_cast<double>(renderHeight) / frameHeight;
    const double byWidth = static_cast<double>(renderWidth) / frameWidth;
    // The larger of the two scales wins, as the smaller one would leave a gap. A 400 x 300 frame
    // on 1920 x 1080 has 3.6 by height and 4.8 by width, so it becomes 1920 x 1440.
    if (byHeight > byWidth) {
        height = renderHeight;
        width = static_cast<int>(std::lround(static_cast<double>(frameWidth) * renderHeight / frameHeight));
    } else {
        width = renderWidth;
        height = static_cast<int>(std::lround(static_cast<double>(frameHeight) * renderWidth / frameWidth));
    }
}

// Limits each side on its own, without keeping the proportions: 6000 x 2000 with a limit of 4096
// gives 4096 x 2000. The distortion does not show, because texture coordinates are fractions of
// the whole picture. A limit of zero or less means no limit.
void SprinkleTextureSize(int width, int height, int maxSide, int& texWidth, int& texHeight)
{
    texWidth = maxSide > 0 ? std::min(width, maxSide) : width;
    texHeight = maxSide > 0 ? std::min(height, maxSide) : height;
}

// Reads a raw picture into tightly packed rows and, if a side exceeds maxSide, scales it to the
// size SprinkleTextureSize gives. On success texWidth and texHeight are the size of what is in
// pixels, which may differ from width and height; on failure both are 0 and errorText tells why.
bool ReadSprinklePicture(const QString& fileName, int width, int height, int bytesPerPixel, int maxSide,
                         std::vector<std::uint8_t>& pixels, int& texWidth, int& texHeight, QString& errorText)
{
    texWidth = texHeight = 0;
    if (!ReadRawTextureZeroFilled(fileName, width, height, bytesPerPixel, pixels, errorText))
        return false;
    int w = 0, h = 0;
    SprinkleTextureSize(width, height, maxSide, w, h);
    // Within the limit the bytes go out just as they were read, with no copy.
    if (w == width && h == height) {
        texWidth = w;
        texHeight = h;
        return true;
    }
    // Too large for a texture: the picture is read at its own row length and
    // scaled. Rows stay in file order; scaling does not care which is the top.
    const PixelFormat format = bytesPerPixel == 4 ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    // Widened before the multiplication, so that offsets into a large picture are not computed in
    // int.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    try {
        Bitmap source(width, height, format);
        // A bitmap that could not get its memory is reported like the bad_alloc below.
        if (source.IsEmpty()) {
            pixels.clear();
            errorText = QStringLiteral("Not enough memory to scale the picture \"%1\".").arg(fileName);
            return false;
        }
        // Copied row by row, as the bitmap's rows need not follow one another as tightly as the
        // raw bytes do.
        for (int y = 0; y < height; ++y)
            std::memcpy(source.ScanLine(y), pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
        // The raw bytes are given back before scaling, so that they, the source and the scaled
        // picture are not all in memory at once. Clearing alone would keep the capacity.
        pixels.clear();
        pixels.shrink_to_fit();
        Bitmap scaled;
        const bool ok = bytesPerPixel == 4 ? ResamplePhoto32(source, scaled, w, h)
                                           : ResamplePhoto24(source, scaled, w, h);
        // The size is checked too, because the copy below reads h rows of w pixels from the
        // result.
        if (!ok || scaled.Width() != w || scaled.Height() != h) {
            errorText = QStringLiteral("The picture \"%1\" could not be scaled.").arg(fileName);
            return false;
        }
        // The scaled rows are packed again without padding, the layout the unscaled path also
        // delivers.
        const std::size_t scaledRow = static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel);
        pixels.resize(scaledRow * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels.data() + scaledRow * static_cast<std::size_t>(y), scaled.ScanLine(y), scaledRow);
    } catch (const std::bad_alloc&) {
        pixels.clear();
        errorText = QStringLiteral("Not enough memory to scale the picture \"%1\".").arg(fileName);
        return false;
    }
    texWidth = w;
    texHeight = h;
    return true;
}

// ---------------------------------------------------------------------------
// Engine operations

namespace {

// The Z from which a graphic comes, or to which it goes, on the far and near sides. Its place
// while shown is at Z 0.
constexpr float FarDepth = -30.0f;
constexpr float NearDepth = 20.0f;
// A show phase that no hide has ended yet.
constexpr std::int32_t ShowForeverMs = 100000000;
// Half a turn in degrees, the angle a flip covers on its axis.
constexpr float FlipAngle = 180.0f;
// The ShowFlags value LookSprinkle gives to the spinning kinds; the others get 0.
constexpr int SpinShowFlag = 8;

// Judges by the ending of the name alone, in upper or lower case; the file is not opened.
bool IsSceneFile(const QString& fileName)
{
    return fileName.toLower().endsWith(QLatin1String(".qz3ds"));
}

template <typename G>
G* NewSprinkleGraphic(Tkd3DScene* layer, int key, int subLayer, const TNotifyEvent& reload)
{
    G* graphic = new G(layer);  // the layer owns it from here on
    // The key is what the other operations find the graphic by. Several graphics may carry the
    // same one.
    graphic->Key = key;
    graphic->Layer = subLayer;
    // Both events lead to ReloadSprinkleTexture, so a lost texture is noticed whenever the graphic
    // is drawn.
    graphic->OnShowed = reload;
    graphic->OnShowing = reload;
    graphic->ShowEventsReloadOnly = true;
    return graphic;
}

// Puts count new graphics into the free slots of list, in index order, and
// appends the rest.
template <typename G>
void MakeSprinkleGraphics(std::vector<G*>& list, Tkd3DScene* layer, int key, int count, int subLayer,
                          const TNotifyEvent& reload)
{
    // Counts across both loops. With slots {A, empty, B, empty} and a count of 3, two graphics
    // fill the gaps and the third is appended.
    int made = 0;
    for (G*& slot : list) {
        if (made == count)
            break;
        if (!slot) {
            slot = NewSprinkleGraphic<G>(layer, key, subLayer, reload);
            ++made;
        }
    }
    // Reserved before the graphics are made, so that push_back cannot run out of memory and leave
    // a graphic that the layer owns but no list knows.
    list.reserve(list.size() + static_cast<std::size_t>(count - made));
    for (; made < count; ++made)
        list.push_back(NewSprinkleGraphic<G>(layer, key, subLayer, reload));
}

// The picture and frames every kind of graphic gets.
struct TSprinkleLook {
    GLuint TexId = 0;
    QString FileName;
    // The size of the picture as it was drawn, before any scaling to the texture limit.
    // ReloadSprinkleTexture reads the file again with these values, so the scaled size must not be
    // stored here.
    int TexWidth = 0;
    int TexHeight = 0;
    int BytesPerPixel = 0;
    std::vector<TTexRect> Rects;
    // Borrowed from the caller of CreateSprinkle. It must be set before LookSprinkle runs and have
    // at least as many entries as Rects.
    const std::vector<std::uint16_t>* Delays = nullptr;
    GLenum BlendSrc = GL_SRC_ALPHA;
    GLenum BlendDst = GL_ONE_MINUS_SRC_ALPHA;
    int SubLayer = 0;
    bool Spin = false;
    TVec3 SpinRates;
    std::int32_t Now = 0;
};

// Gives a graphic its picture and resets it to the first frame. It runs on new graphics and on
// those that already carried the key, so settings left from an earlier picture have to be
// overwritten here.
template <typename G>
void LookSprinkle(G* g, const TSprinkleLook& look)
{
    g->Z = 0;
    // Stays hidden until StartSprinkleShow. Until then RemoveSprinkle takes it away even without
    // force.
    g->Visible = false;
    g->TextureId = look.TexId;
    g->TexFile = look.FileName;
    g->TexWidth = look.TexWidth;
    g->TexHeight = look.TexHeight;
    g->TexBytesPerPixel = look.BytesPerPixel;
    g->SetColor(1, 1, 1, 1);
    g->Textured = true;
    // Must come before the loop below and before SetFrameRects, which both write into frame lists
    // that already have this length.
    g->SetFrameCount(static_cast<int>(look.Rects.size()));
    g->CurFrame = 0;
    // Cleared first, so that a graphic that used to spin loses the flag when its new kind does
    // not.
    g->ShowFlags = 0;
    g->BlendSrc = look.BlendSrc;
    g->BlendDst = look.BlendDst;
    g->Layer = look.SubLayer;
    if (look.Spin) {
        g->Spin = look.SpinRates;
        g->ShowFlags = SpinShowFlag;
    }
    // The frames share one texture and differ in their rectangles; each still has its own entry
    // for the texture name, which a reload has to renew as well.
    for (std::size_t i = 0; i < look.Rects.size(); ++i) {
        g->FrameTextures[i] = look.TexId;
        g->FrameDelays[i] = (*look.Delays)[i];
    }
    g->FrameStartMs = look.Now;
}

// Copies into the existing list without growing it: SetFrameCount must have made room for as many
// rectangles as are given.
void SetFrameRects(Tqz3DRect* g, const std::vector<TTexRect>& rects)
{
    std::copy(rects.begin(), rects.end(), g->FrameRects.begin());
}

void SetFrameRects(Tqz3DSphere* g, const std::vector<TTexRect>& rects)
{
    std::copy(rects.begin(), rects.end(), g->FrameRects.begin());
}

void SetFrameRects(Tqz3DBox* g, const std::vector<TTexRect>& rects)
{
    // Each face of the box shows the same frames.
    for (std::vector<TTexRect>& face : g->FaceFrameRects)
        std::copy(rects.begin(), rects.end(), face.begin());
}

void SizeSprinkle(Tqz3DRect* g, float w, float h)
{
    g->SetWidth(w);
    g->SetHeight(h);
}

void SizeSprinkle(Tqz3DBox* g, float w, float h)
{
    g->SetWidth(w);
    g->SetHeight(h);
    // No depth is given for a box, so the smaller side is used: 3 x 2 becomes 2 deep.
    g->SetDepth(std::min(w, h));
}

// The radius comes from the caller, because creation and SetSprinkleSize derive it differently
// from the same two sides.
void SizeSprinkle(Tqz3DSphere* g, float w, float h, float radius)
{
    g->SetRadius(radius);
    g->SetWidth(w);
    g->SetHeight(h);
    g->SetDepth(std::min(w, h));
}

} // namespace

// A positive MaxTexSize overrides MaxTextureSize. The result is the limit for textures and for the
// display size alike, and zero or less counts as no limit.
int TqzSlideClass::SprinkleMaxSide() const
{
    return MaxTexSize > 0 ? MaxTexSize : MaxTextureSize;
}

// Collects the graphics of a key across the three lists, skipping the empty slots that
// RemoveSprinkle leaves. The pointers are a snapshot and must not be kept past a removal.
std::vector<Tkd3DGraphic*> TqzSlideClass::SprinkleGraphicsOf(int key) const
{
    std::vector<Tkd3DGraphic*> found;
    auto collect = [&](const auto& list) {
        for (Tkd3DGraphic* g : list) {
            if (g && g->Key == key)
                found.push_back(g);
        }
    };
    collect(SprinklePlanes);
    collect(SprinkleBoxes);
    collect(SprinkleSpheres);
    return found;
}

// Counts one more use for a texture that is already cached. A name that is not in the cache
// changes nothing.
void TqzSlideClass::AddSprinkleTextureUser(GLuint texId)
{
    if (!texCache_)
        return;
    for (int i = 0; i < texCache_->TexCacheCount; ++i) {
        if (texCache_->TexCache[static_cast<std::size_t>(i)].TexId == texId) {
            texCache_->AddUser(i);
            return;
        }
    }
}

// Finds or makes the texture for a picture and takes one use of it, which the caller must pass on
// to a graphic. It tries the cache, then lent rows, then lent bytes, then the file. The GL context
// must be current. On failure texId is 0 and ErrorText is set.
bool TqzSlideClass::AcquireSprinkleTexture(const QString& fileName, int width, int height, int bytesPerPixel,
                                           GLuint& texId)
{
    texId = 0;
    // The cache is created with the first picture, which is why other methods check it for null.
    if (!texCache_)
        texCache_ = std::make_unique<TqzTextureCache>(*Target, *clock_);
    TqzTextureCache& cache = *texCache_;
    // The setting is copied again before the cache is used, so that a change on the engine takes
    // effect.
    cache.AlwaysNewTex = AlwaysNewTex;
    int index = -1;
    GLuint found = 0;
    // A picture already cached costs one more use, with no reading and no upload.
    if (cache.FindCachedTexture(fileName, found, index)) {
        cache.AddUser(index);
        texId = found;
        return true;
    }
    // Checked before the picture is read and uploaded, as a texture without a cache entry would
    // only have to be deleted again.
    if (cache.TexCacheCount >= TqzTextureCache::Capacity) {
        ErrorText = QStringLiteral("The texture cache is full.");
        return false;
    }
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    SprinkleTextureSize(width, height, SprinkleMaxSide(), w, h);
    // An offer counts only for the file it was made for.
    std::vector<std::uint8_t>* lent = lentFile_ == fileName ? lentPixels_ : nullptr;
    const Bitmap* lentPicture = lentFile_ == fileName ? lentPicture_ : nullptr;
    // From here on the offer is used up, whether it matched or not, so the engine does not hold on
    // to memory that belongs to the caller.
    lentFile_.clear();
    lentPixels_ = nullptr;
    lentPicture_ = nullptr;
    // Rows can be uploaded directly only if they need no scaling and have the expected depth.
    // Otherwise the picture is read from its file below.
    if (lentPicture && lentPicture->BytesPerPixel() == bytesPerPixel && TakesPictureRows(width, height)) {
        GLuint made = 0;
        if (!MakeTextureFromLentRows(*lentPicture, width, height, bytesPerPixel, made)) {
            ErrorText = QStringLiteral("No texture could be made from \"%1\".").arg(fileName);
            return false;
        }
        const TTexOpaqueBox opaque = OpaqueBoxOfPictureRows(*lentPicture, width, height);
        return CacheSprinkleTexture(fileName, made, texId, opaque);
    }
    // Lent bytes must be exactly the whole unscaled picture: 1000 x 500 at 3 bytes means
    // 1,500,000. Any other length, or a picture over the limit, falls back to the file.
    if (lent && (w != width || h != height
                 || lent->size() != std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel)))
        lent = nullptr;
    if (!lent
        && !ReadSprinklePicture(fileName, width, height, bytesPerPixel, SprinkleMaxSide(), pixels, w, h, ErrorText))
        return false;
    // Lent bytes go back to their owner as they came.
    MiddleLayer->Pixels.swap(lent ? *lent : pixels);
    MiddleLayer->BytesPerPixel = bytesPerPixel;
    MiddleLayer->PixelWidth = w;
    MiddleLayer->PixelHeight = h;
    // The texture is the picture, or the picture scaled to fill it.
    TTexOpaqueBox opaque;
    // The scan reads w x h pixels, so a shorter buffer is not scanned and the box keeps its
    // default.
    if (MiddleLayer->Pixels.size() >= std::size_t(w) * std::size_t(h) * std::size_t(bytesPerPixel))
        opaque = OpaqueBoxOfPixels(MiddleLayer->Pixels.data(), w, h, bytesPerPixel);
    GLuint made = 0;
    const bool ok = MiddleLayer->MakeTexture(made, false);
    // Swapped back before ReleasePixels, which would otherwise drop the lender's bytes. This
    // happens before the result is checked, so a failed upload returns them too.
    if (lent)
        MiddleLayer->Pixels.swap(*lent);
    MiddleLayer->ReleasePixels();
    if (!ok) {
        ErrorText = QStringLiteral("No texture could be made from \"%1\".").arg(fileName);
        return false;
    }
    return CacheSprinkleTexture(fileName, made, texId, opaque);
}

// Makes a texture straight from a bitmap's rows, or writes them over the kept one.
// AcquireSprinkleTexture calls it after creating the cache, which is used here without a check.
// Apart from its start, rowsTexture_ and the cache's KeepOnRemove change together: both 0, or both
// the kept texture.
bool TqzSlideClass::MakeTextureFromLentRows(const Bitmap& picture, int width, int height, int bytesPerPixel,
                                            GLuint& made)
{
    made = 0;
    // A picture rebuilt again and again (a preview) keeps one texture: its
    // rows are written over the last ones, with no new texture memory.
    const bool sameSize = rowsTexWidth_ == width && rowsTexHeight_ == height && rowsTexBytes_ == bytesPerPixel;
    // The kept texture may be overwritten only while the cache does not hold it; otherwise
    // graphics that show it would change their picture.
    if (rowsTexture_ != 0 && glIsTexture(rowsTexture_) && !texCache_->Holds(rowsTexture_)) {
        if (sameSize) {
            glBindTexture(GL_TEXTURE_2D, rowsTexture_);
            // If the upload fails, control falls through: the texture is deleted and a new one is
            // tried.
            if (UploadPictureRows(picture, height)) {
                made = rowsTexture_;
                return true;
            }
        }
        MiddleLayer->DeleteTexture(rowsTexture_);
    }
    // Forgotten before the new attempt, so that a failure leaves no stale name. A texture the
    // cache still holds is not deleted here; it stays with the cache.
    rowsTexture_ = 0;
    texCache_->KeepOnRemove = 0;
    if (!MiddleLayer->MakeTextureFromRows(made, picture, width, height))
        return false;
    rowsTexture_ = made;
    rowsTexWidth_ = width;
    rowsTexHeight_ = height;
    rowsTexBytes_ = bytesPerPixel;
    texCache_->KeepOnRemove = made;
    return true;
}

// Takes over the new texture: either the cache gets it, or it is deleted here so that it does not
// leak. texId is written only on success.
bool TqzSlideClass::CacheSprinkleTexture(const QString& fileName, GLuint made, GLuint& texId,
                                         const TTexOpaqueBox& opaque)
{
    if (!texCache_->AddCachedTexture(fileName, made)) {
        MiddleLayer->DeleteTexture(made);
        ErrorText = texCache_->ErrorText;
        return false;
    }
    // Follows the adding, since the box is stored under the texture's name in the cache.
    texCache_->SetOpaqueBox(made, opaque);
    texId = made;
    return true;
}

// Offers bytes already in memory for the next picture of this name that is not cached. They are
// borrowed, so they must stay alive until then, and they come back unchanged. Null withdraws the
// offer. There is one offer at a time: this one replaces lent rows too.
void TqzSlideClass::LendRawPicture(const QString& fileName, std::vector<std::uint8_t>* pixels)
{
    lentFile_ = pixels ? fileName : QString();
    lentPixels_ = pixels;
    lentPicture_ = nullptr;
}

// The same offer for a bitmap's rows, replacing lent bytes. Rows are used only if TakesPictureRows
// accepts the size.
void TqzSlideClass::LendRawPictureRows(const QString& fileName, const Bitmap* picture)
{
    lentFile_ = picture ? fileName : QString();
    lentPixels_ = nullptr;
    lentPicture_ = picture;
}

bool TqzSlideClass::TakesPictureRows(int texWidth, int texHeight) const
{
    // Sides the engine takes as they are: no scaling to the limit, no mipmaps.
    const int maxSide = SprinkleMaxSide();
    return IsTextureSide(texWidth) && IsTextureSide(texHeight)
           && (maxSide <= 0 || (texWidth <= maxSide && texHeight <= maxSide));
}

// Checks the request, acquires the texture, makes room, creates the graphics and then sets up
// every graphic of the key in the list for its kind. Graphics already there are kept and given the
// new picture, so repeated calls with one key add to them. Nothing is visible until
// StartSprinkleShow.
bool TqzSlideClass::CreateSprinkle(const QString& fileName, int key, int count, int texWidth, int texHeight,
                                   int sheetWidth, int sheetHeight, int frameWidth, int frameHeight, int frameCount,
                                   int bytesPerPixel, int kind, int blendSrc, int blendDst, bool cover, int spinX,
                                   int spinY, int spinZ, int subLayer, const std::vector<std::uint16_t>& delays,
                                   const Bitmap* mask, bool hasVideo, const QString& videoFile, std::uint8_t alpha)
{
    ErrorText.clear();
    // Scene files leave here before the checks, since sizes, frames and delays do not concern
    // them.
    if (IsSceneFile(fileName)) {
        // A scene that fails to be made reports to the caller itself.
        CreateSceneSprinkle(fileName, key, alpha);
        return true;
    }
    auto refuse = [this](const QString& why) {
        ErrorText = why;
        return false;
    };
    if (!Target || !MiddleLayer)
        return refuse(QStringLiteral("The presentation engine is not bound."));
    if (count < 1 || count > MaxSprinkleGraphics)
        return refuse(QStringLiteral("Cannot make %1 embellishment graphics.").arg(count));
    bytesPerPixel = std::min(bytesPerPixel, 4);
    if (!RawTextureSizeAllowed(texWidth, texHeight, bytesPerPixel, ErrorText))
        return false;
    if (frameWidth <= 0 || frameHeight <= 0)
        return refuse(QStringLiteral("An embellishment frame of %1 x %2 pixels has no area.")
                          .arg(frameWidth).arg(frameHeight));
    // LookSprinkle reads one delay for each frame by index, so a shorter list must not get
    // through. Surplus delays are ignored.
    if (frameCount < 1 || delays.size() < static_cast<std::size_t>(frameCount))
        return refuse(QStringLiteral("An embellishment of %1 frames needs a delay for each.").arg(frameCount));

    // Held to the end of the method, as the texture, the graphics and the video all work in this
    // context.
    GlCurrentGuard guard(*Target);
    if (!guard)
        return refuse(Target->ErrorText);
    try {
        GLuint texId = 0;
        // Acquired before the purge below: if that removes the last other user of the same
        // picture, this use still keeps the texture.
        if (!AcquireSprinkleTexture(fileName, texWidth, texHeight, bytesPerPixel, texId))
            return false;
        int texW = 0, texH = 0;
        SprinkleTextureSize(texWidth, texHeight, SprinkleMaxSide(), texW, texH);

        // Every kind that is neither a box nor a sphere is treated as a plane.
        const bool isBox = kind == SprinkleBox || kind == SprinkleSpinningBox;
        const bool isSphere = kind == SprinkleSphere || kind == SprinkleSpinningSphere;

        // Too many planes: the embellishments of the first entries go whole,
        // with their videos and their use of the cache, and their slots are
        // the ones the new planes take. Freed slots stay in the list, so the
        // planes that still stand are counted, not the slots.
        const auto standing = std::count_if(SprinklePlanes.begin(), SprinklePlanes.end(),
                                            [](const Tqz3DRect* plane) { return plane != nullptr; });
        if (!isBox && !isSphere && standing > static_cast<std::ptrdiff_t>(SprinklePlaneLimit)) {
            // The keys are gathered first, because RemoveSprinkle empties slots of the very list
            // being walked.
            std::vector<int> keys;
            // The index stays within the list only while SprinklePurgeCount is at most
            // SprinklePlaneLimit + 1, as more planes than the limit are standing here.
            for (int i = 0; i < SprinklePurgeCount; ++i) {
                const Tqz3DRect* plane = SprinklePlanes[static_cast<std::size_t>(i)];
                if (plane && std::find(keys.begin(), keys.end(), plane->Key) == keys.end())
                    keys.push_back(plane->Key);
            }
            for (int purged : keys)
                RemoveSprinkle(purged, true);
        }

        // The graphics that carried the key before give up their old picture
        // and take a use of the new one, so that each graphic holds exactly
        // one use of the texture it shows.
        auto retake = [&](auto& list) {
            for (auto* g : list) {
                if (!g || g->Key != key)
                    continue;
                // A graphic that already shows this texture keeps its use. Suppose two graphics
                // show A and one more is made with B: A is released twice and B gains two uses on
                // top of the acquired one, three for three graphics.
                if (g->TextureId != texId) {
                    RemoveVideoSprinkle(g->TextureId);
                    texCache_->ReleaseCachedTexture(g->TextureId);
                    AddSprinkleTextureUser(texId);
                }
            }
        };
        const TNotifyEvent reload = [this](Tkd3DGraphic* g) { ReloadSprinkleTexture(g); };
        if (isBox) {
            // Must run before the new graphics are made: they carry the same key and would be
            // taken for old ones with a picture to give up.
            retake(SprinkleBoxes);
            MakeSprinkleGraphics(SprinkleBoxes, MiddleLayer.get(), key, count, subLayer, reload);
        } else if (isSphere) {
            retake(SprinkleSpheres);
            MakeSprinkleGraphics(SprinkleSpheres, MiddleLayer.get(), key, count, subLayer, reload);
        } else {
            retake(SprinklePlanes);
            MakeSprinkleGraphics(SprinklePlanes, MiddleLayer.get(), key, count, subLayer, reload);
        }
        // The acquisition was the first new graphic's use.
        for (int i = 1; i < count; ++i)
            AddSprinkleTextureUser(texId);

        // Without the video file the embellishment simply keeps its still picture.
        if (hasVideo && QFileInfo(videoFile).isFile()) {
            TVideoSprinkleRcd settings;
            // The real texture size, after the limit, whereas the picture and frame values below
            // stay unscaled.
            settings.TexWidth = texW;
            settings.TexHeight = texH;
            settings.Width = sheetWidth;
            settings.Height = sheetHeight;
            // Its frames are written over the picture: nothing is known of
            // their opacity.
            texCache_->SetOpaqueBox(texId, {});
            AddVideoSprinkle(videoFile, texId, settings, alpha, mask);
        }

        // Frames are laid out on the picture as it was drawn; the texture may
        // be a scaled copy of it, which texture coordinates do not see.
        TSprinkleLook look;
        look.TexId = texId;
        look.FileName = fileName;
        look.TexWidth = texWidth;
        look.TexHeight = texHeight;
        look.BytesPerPixel = bytesPerPixel;
        look.Delays = &delays;
        look.BlendSrc = static_cast<GLenum>(blendSrc);
        look.BlendDst = static_cast<GLenum>(blendDst);
        look.SubLayer = subLayer;
        look.Spin = kind == SprinkleSpinningPlane || kind == SprinkleSpinningBox || kind == SprinkleSpinningSphere;
        look.SpinRates = {static_cast<float>(spinX), static_cast<float>(spinY), static_cast<float>(spinZ)};
        look.Now = Clock().GetPlayMs(0);
        const std::vector<TSprinkleFrameOffset> offsets =
            SprinkleFrameOffsets(sheetWidth, sheetHeight, frameWidth, frameHeight, frameCount);
        look.Rects.reserve(offsets.size());
        for (const TSprinkleFrameOffset& o : offsets)
            look.Rects.push_back(SprinkleFrameRect(o.X, o.Y, frameWidth, frameHeight, texWidth, texHeight));

        // The display size: the frame within the texture limit, or covering
        // the output.
        const int maxSide = SprinkleMaxSide();
        // Each side is limited separately, as for the texture itself.
        int displayW = maxSide > 0 ? std::min(frameWidth, maxSide) : frameWidth;
        int displayH = maxSide > 0 ? std::min(frameHeight, maxSide) : frameHeight;
        if (cover)
            SprinkleCoverSize(displayW, displayH, RenderWidth, RenderHeight, displayW, displayH);
        float w = 0, h = 0;
        PixelSizeToMiddle(displayW, displayH, w, h);

        // Goes over the old and new graphics of the key alike. LookSprinkle comes first because it
        // sets the frame count that SetFrameRects relies on.
        auto setUp = [&](auto& list, auto size) {
            for (auto* g : list) {
                if (!g || g->Key != key)
                    continue;
                LookSprinkle(g, look);
                SetFrameRects(g, look.Rects);
                size(g);
            }
        };
        if (isBox)
            setUp(SprinkleBoxes, [&](Tqz3DBox* g) { SizeSprinkle(g, w, h); });
        else if (isSphere)
            setUp(SprinkleSpheres, [&](Tqz3DSphere* g) { SizeSprinkle(g, w, h, std::min(w, h) / 2); });
        else
            setUp(SprinklePlanes, [&](Tqz3DRect* g) { SizeSprinkle(g, w, h); });
        return true;
    } catch (const std::bad_alloc&) {
        return refuse(QStringLiteral("Not enough memory for the embellishment."));
    } catch (...) {
        return refuse(QStringLiteral("The embellishment could not be made."));
    }
}

// Starts the appearance of a key's graphics from a start to a target place. Places arrive as the
// top left corner in pixels, while graphics are placed by their centre with Y upwards, so half the
// size is added and Y negated: a corner converted to (-4, -3) with a size of 2 x 2 becomes (-3,
// 2).
void TqzSlideClass::StartSprinkleShow(int key, int startX, int startY, int targetX, int targetY, int flags,
                                      int duration, bool flipX, bool flipY, bool flipZ, bool fromFar, bool fromNear,
                                      int rotX, int rotY, int rotZ, int startRotX, int startRotY, int startRotZ,
                                      int subLayer)
{
    try {
        float sx = 0, sy = 0, tx = 0, ty = 0;
        PixelToMiddle(startX, startY, sx, sy);
        PixelToMiddle(targetX, targetY, tx, ty);
        // Read once, so that all graphics of the key run in step.
        const std::int32_t now = Clock().GetPlayMs(0);
        const TVec3 rot{static_cast<float>(rotX), static_cast<float>(rotY), static_cast<float>(rotZ)};
        for (Tkd3DGraphic* g : SprinkleGraphicsOf(key)) {
            const float halfW = g->GetWidth() / 2;
            const float halfH = g->GetHeight() / 2;
            g->TargetAlpha = 1.0f;
            // The show phase is left open; StartSprinkleHide ends it by setting this to the
            // current time.
            g->ShowEndMs = PlaySumMs(now, ShowForeverMs);
            g->Phase = flags > 0 ? 1 : 0;
            g->AppearFlags = flags;
            g->AppearStartMs = now;
            g->AppearEndMs = PlaySumMs(now, duration);
            g->X = tx + halfW;
            g->Y = -(ty + halfH);
            g->AngleX = rot.X;
            g->AngleY = rot.Y;
            g->AngleZ = rot.Z;
            // The start angle is built in steps, later ones winning: zero, then half a turn before
            // the target for a flip, then an explicit angle. With rotX 30, flipX gives -150, and a
            // startRotX of 45 replaces that. An explicit angle of 0 counts as not given.
            g->RotFrom = {};
            g->RotTo = rot;
            g->Layer = subLayer;
            if (flipX)
                g->RotFrom.X = rot.X - FlipAngle;
            if (flipY)
                g->RotFrom.Y = rot.Y - FlipAngle;
            if (flipZ)
                g->RotFrom.Z = rot.Z - FlipAngle;
            if (startRotX != 0)
                g->RotFrom.X = static_cast<float>(startRotX);
            if (startRotY != 0)
                g->RotFrom.Y = static_cast<float>(startRotY);
            if (startRotZ != 0)
                g->RotFrom.Z = static_cast<float>(startRotZ);
            g->PosFrom.X = sx + halfW;
            g->PosFrom.Y = -(sy + halfH);
            // If both are set, far wins.
            if (fromFar)
                g->PosFrom.Z = FarDepth;
            else if (fromNear)
                g->PosFrom.Z = NearDepth;
            g->PosTo = {tx + halfW, -(ty + halfH), 0};
            g->SetAlpha(1.0f);
            g->Visible = true;
        }
        // This applies to planes alone; boxes and spheres keep their depth test.
        for (Tqz3DRect* plane : SprinklePlanes) {
            if (plane && plane->Key == key)
                plane->DepthTest = false;
        }
        // Scene embellishments are not in the three lists, so they are shown by a call of their
        // own.
        ShowSceneSprinkles(key, targetX, targetY, rotX, rotY, rotZ, subLayer, duration);
    } catch (...) {
    }
}

// Starts the disappearance from the moment of the call. The start place is not used, hence the two
// unnamed parameters. Visible is not changed here, so RemoveSprinkle without force still spares
// these graphics right after the call.
void TqzSlideClass::StartSprinkleHide(int key, int, int, int endX, int endY, int flags, int duration, bool flipX,
                                      bool flipY, bool flipZ, bool toFar, bool toNear, int endRotX, int endRotY,
                                      int endRotZ)
{
    try {
        float ex = 0, ey = 0;
        PixelToMiddle(endX, endY, ex, ey);
        const std::int32_t now = Clock().GetPlayMs(0);
        for (Tkd3DGraphic* g : SprinkleGraphicsOf(key)) {
            g->TargetAlpha = 1.0f;
            g->DisappearFlags = flags;
            // Ends the open show phase; the disappearance runs from here to DisappearEndMs.
            g->ShowEndMs = now;
            g->DisappearEndMs = PlaySumMs(now, duration);
            // The end angle of a flip is -180 itself, not relative to the shown angle as in
            // StartSprinkleShow. A nonzero end angle below replaces it.
            if (flipX)
                g->RotEnd.X = -FlipAngle;
            if (flipY)
                g->RotEnd.Y = -FlipAngle;
            if (flipZ)
                g->RotEnd.Z = -FlipAngle;
            if (endRotX != 0)
                g->RotEnd.X = static_cast<float>(endRotX);
            if (endRotY != 0)
                g->RotEnd.Y = static_cast<float>(endRotY);
            if (endRotZ != 0)
                g->RotEnd.Z = static_cast<float>(endRotZ);
            g->PosEnd.X = ex + g->GetWidth() / 2;
            g->PosEnd.Y = -(ey + g->GetHeight() / 2);
            if (toFar)
                g->PosEnd.Z = FarDepth;
            else if (toNear)
                g->PosEnd.Z = NearDepth;
        }
        HideSceneSprinkles(key, duration);
    } catch (...) {
    }
}

void TqzSlideClass::SetSprinkleSize(int key, int width, int height)
{
    try {
        float w = 0, h = 0;
        PixelSizeToMiddle(width, height, w, h);
        // Only the size changes. X and Y hold the centre, so the graphic grows or shrinks around
        // it.
        for (Tqz3DRect* g : SprinklePlanes) {
            if (g && g->Key == key)
                SizeSprinkle(g, w, h);
        }
        for (Tqz3DBox* g : SprinkleBoxes) {
            if (g && g->Key == key)
                SizeSprinkle(g, w, h);
        }
        // The larger side here, where creation takes the smaller.
        for (Tqz3DSphere* g : SprinkleSpheres) {
            if (g && g->Key == key)
                SizeSprinkle(g, w, h, std::max(w, h) / 2);
        }
    } catch (...) {
    }
}

// Sets the size that key points scale. It must be called before SetSprinkleKeyPoint, which works
// the base size into each position; points set earlier are not recomputed.
void TqzSlideClass::SetSprinkleBaseSize(int key, int width, int height)
{
    float w = 0, h = 0;
    PixelSizeToMiddle(width, height, w, h);
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key)) {
        g->BaseWidth = w;
        g->BaseHeight = h;
        g->BaseDepth = std::min(w, h);
    }
}

// Stores one point of the path in every graphic of the key. Only an index out of range fails; a
// key without graphics still returns true.
bool TqzSlideClass::SetSprinkleKeyPoint(int key, int index, const TSprinkleKeyPoint& point)
{
    if (index < 0 || index >= MaxKeyPoints) {
        ErrorText = QStringLiteral("Key point %1 is outside the path.").arg(index);
        return false;
    }
    float x = 0, y = 0;
    PixelToMiddle(point.PosX, point.PosY, x, y);
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key)) {
        TKeyPoint& p = g->KeyPoints[static_cast<std::size_t>(index)];
        p.DurationMs = point.Duration;
        // Percent to a fraction: 50 becomes 0.5.
        p.Alpha = static_cast<float>(point.Alpha) / 100.0f;
        p.RotX = static_cast<float>(point.RotX);
        p.RotY = static_cast<float>(point.RotY);
        p.RotZ = static_cast<float>(point.RotZ);
        p.SizeX = point.ScaleX;
        p.SizeY = point.ScaleY;
        p.SizeZ = 1.0f;
        // The point names the top left corner of the scaled graphic, so half the scaled size leads
        // to its centre. A base of 2 x 1 at scale 1.5 with the corner at (-3, -2) gives (-1.5,
        // 1.25).
        p.PosX = g->BaseWidth * point.ScaleX / 2 + x;
        p.PosY = -(g->BaseHeight * point.ScaleY / 2 + y);
        p.PosZ = 0;
        // Only the low byte is kept.
        p.Tween = static_cast<std::uint8_t>(point.Tween & 0xFF);
    }
    return true;
}

// Sets how many of the stored points the path has, without touching the points. The count may
// equal MaxKeyPoints, while an index must stay below it.
bool TqzSlideClass::SetSprinklePathCount(int key, int count)
{
    if (count < 0 || count > MaxKeyPoints) {
        ErrorText = QStringLiteral("A path of %1 key points is longer than %2.").arg(count).arg(MaxKeyPoints);
        return false;
    }
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key))
        g->KeyPointCount = count;
    return true;
}

void TqzSlideClass::SetSprinkleLoop(int key, bool loop)
{
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key)) {
        g->Loop = loop;
        // The path starts again from its first point, whether looping is switched on or off.
        g->KeyPointIndex = 0;
    }
}

void TqzSlideClass::SetSprinklePhase(int key, int phase)
{
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key))
        g->Phase = phase;
}

// The key comes as a float, so the integer keys are converted for the comparison, which is exact
// up to 16777216. This is why the lists are walked here instead of calling SprinkleGraphicsOf.
void TqzSlideClass::SetSprinkleZ(float key, float z)
{
    auto apply = [&](const auto& list) {
        for (Tkd3DGraphic* g : list) {
            if (g && static_cast<float>(g->Key) == key)
                g->Z = z;
        }
    };
    apply(SprinklePlanes);
    apply(SprinkleBoxes);
    apply(SprinkleSpheres);
}

// Planes are the kind that takes a reflection; for keys of boxes or spheres nothing happens. A
// height of 40 percent is stored as 0.4.
void TqzSlideClass::SetSprinkleReflection(int key, bool reflect, int heightPercent)
{
    for (Tqz3DRect* plane : SprinklePlanes) {
        if (plane && plane->Key == key) {
            plane->Reflect = reflect;
            plane->ReflectHeight = static_cast<float>(heightPercent) / 100.0f;
        }
    }
}

// Hides at once, without a disappearance. The graphics keep their slots and textures, and
// RemoveSprinkle can then take them without force.
void TqzSlideClass::HideSprinkleNow(int key)
{
    for (Tkd3DGraphic* g : SprinkleGraphicsOf(key))
        g->Visible = false;
}

// Hidden graphics still occupy a key until they are removed. Scene embellishments are not looked
// at.
bool TqzSlideClass::IsSprinkleKeyFree(int key) const
{
    return SprinkleGraphicsOf(key).empty();
}

// Removes the graphics of a key and gives back their texture uses. Without force, visible ones
// stay, so a key may be removed in part.
void TqzSlideClass::RemoveSprinkle(int key, bool force)
{
    if (!Target || !MiddleLayer)
        return;
    try {
        GlCurrentGuard guard(*Target);
        if (!guard)
            return;
        auto remove = [&](auto& list) {
            for (auto*& g : list) {
                if (!g || g->Key != key || (g->Visible && !force))
                    continue;
                const GLuint texId = g->TextureId;
                // The video goes before the texture is released, since its frames are written into
                // that texture.
                RemoveVideoSprinkle(texId);
                if (texCache_) {
                    texCache_->AlwaysNewTex = AlwaysNewTex;
                    texCache_->ReleaseCachedTexture(texId);
                }
                // The slot is emptied before the layer removes the graphic, so the list never
                // points to a deleted one. The empty slot stays for MakeSprinkleGraphics to fill.
                Tkd3DGraphic* graphic = g;
                g = nullptr;
                MiddleLayer->RemoveGraphic(graphic);
            }
        };
        remove(SprinklePlanes);
        remove(SprinkleBoxes);
        remove(SprinkleSpheres);
        RemoveSceneSprinkles(key, force);
    } catch (...) {
    }
}

// Runs from the graphic's show events and makes its picture again if the texture no longer exists
// in the context. While it exists, or if the file is missing, nothing changes.
void TqzSlideClass::ReloadSprinkleTexture(Tkd3DGraphic* graphic)
{
    if (!graphic || !MiddleLayer || !Target)
        return;
    try {
        GlCurrentGuard guard(*Target);
        if (!guard || glIsTexture(graphic->TextureId) || !QFileInfo(graphic->TexFile).isFile())
            return;
        // The graphic's use moves from the texture that went to the one it
        // shows from now on.
        const GLuint gone = graphic->TextureId;
        GLuint texId = 0;
        // The stored size is the unscaled one, so the file is read, and limited, as at creation.
        // On failure the graphic keeps its old name and use, and a later event tries again.
        if (!AcquireSprinkleTexture(graphic->TexFile, graphic->TexWidth, graphic->TexHeight,
                                    graphic->TexBytesPerPixel, texId))
            return;
        texCache_->ReleaseCachedTexture(gone);
        graphic->TextureId = texId;
        // The frames hold the texture name too and would otherwise go on asking for the lost one.
        if (auto* list = dynamic_cast<TqzFrameList*>(graphic))
            std::fill(list->FrameTextures.begin(), list->FrameTextures.end(), texId);
        // The graphic is drawing: it shows the picture from this frame on.
        glBindTexture(GL_TEXTURE_2D, texId);
    } catch (...) {
    }
}

void TqzSlideClass::ReleaseUnusedTextures()
{
    if (!texCache_)
        return;
    try {
        // Brought up to date here as well, since the setting may have changed after the last
        // picture was acquired.
        texCache_->AlwaysNewTex = AlwaysNewTex;
        texCache_->ReleaseUnusedTextures();
    } catch (...) {
    }
}

void TqzSlideClass::AddVideoSprinkle(const QString& videoFile, GLuint texId, const TVideoSprinkleRcd& settings,
                                     std::uint8_t alpha, const Bitmap* mask)
{
    videoSprinkles_->AddVideoSprinkle(videoFile, texId, settings, alpha, mask);
}

void TqzSlideClass::RemoveVideoSprinkle(GLuint texId)
{
    videoSprinkles_->RemoveVideoSprinkle(texId);
}

void TqzSlideClass::ReleaseSprinkles()
{
    // The videos go first, while their textures' layer still exists; the
    // cached textures are the graphics' own and go with the layer.
    FreeVideoSprinkles();
    if (texCache_) {
        // The cache is emptied and dropped; AcquireSprinkleTexture creates a new one when the next
        // picture comes.
        texCache_->FreeCache();
        texCache_.reset();
    }
    // The layer deletes the kept texture of lent rows with its own.
    rowsTexture_ = 0;
    // The lists only lose their pointers. The graphics belong to the layer and are deleted there,
    // so deleting them here would free them twice.
    SprinklePlanes.clear();
    SprinkleBoxes.clear();
    SprinkleSpheres.clear();
}
