#include "gl/SceneGL.h"

#include "album/PhotoImport.h"
#include "gl/GlHelpers.h"
#include "gl/GlTarget.h"
#include "gl/SceneBackground.h"
#include "gl/ScenePictureSize.h"
#include "platform/Bitmap.h"
#include "platform/OrderedJobs.h"

#include <QFile>
#include <QImage>

#include <algorithm>

TqzGL3DObjectList::TqzGL3DObjectList(TqzPlayClock* clock, GlTarget* target)
    : clock_(clock ? clock : &PlayClock()), target_(target), originMs_(clock_->CounterMs())
{
}

TqzGL3DObjectList::~TqzGL3DObjectList() = default;

std::uint32_t TqzGL3DObjectList::GetRawMs() const
{
    if (clock_->SceneClockFrozen)
        return static_cast<std::uint32_t>(clock_->SceneFrozenMs);
    // Counted from this player's own start, so that "never" (MaxInt) lies
    // 24.8 days of playing ahead, however long the machine has been up.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(clock_->CounterMs() - originMs_));
}

std::int32_t TqzGL3DObjectList::GetSceneMs() const
{
    if (clock_->SceneClockFrozen)
        return clock_->SceneFrozenMs;
    return static_cast<std::int32_t>(GetRawMs() - static_cast<std::uint32_t>(StartMs));
}

void TqzGL3DObjectList::Restart()
{
    StartMs = GetRawMs();
    const std::int32_t now = GetSceneMs();
    const auto rewind = [now](auto& track) {
        if (track) {
            track->KeyIndex = 0;
            track->KeyStartMs = now;
            track->LoopCount = 0;
        }
    };
    rewind(CameraTrack);
    rewind(LightTrack);
    rewind(FogTrack);
    for (auto& obj : Objects) {
        rewind(obj->TransformTrack);
        rewind(obj->MaterialTrack);
        rewind(obj->TextureTrack);
        rewind(obj->VertexTrack);
    }
    GroupLeaders.fill(0);
}

bool TqzGL3DObjectList::OwnsTexture(GLuint id) const
{
    return id != 0 && std::find(TextureIds.begin(), TextureIds.end(), id) != TextureIds.end();
}

GLuint TqzGL3DObjectList::BuildTexture(int width, int height, const void* pixels, GLenum format)
{
    GLuint id = 0;
    if (target_)
        id = NewTextureName(*target_);
    else
        glGenTextures(1, &id);
    if (id == 0)
        return 0;
    if (!BuildMipmapTexture(id, width, height, format, pixels)) {
        glDeleteTextures(1, &id);
        return 0;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    TextureIds.push_back(id);
    return id;
}

GLuint TqzGL3DObjectList::BitmapToTexture(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> pixels;
    if (bitmap.IsEmpty() || !CopyBitmapRows(bitmap, pixels))
        return 0;
    const bool alpha = bitmap.Format() == PixelFormat::pf32bit;
    return BuildTexture(bitmap.Width(), bitmap.Height(), pixels.data(), alpha ? GL_BGRA : GL_BGR);
}

void TqzGL3DObjectList::DeleteObjectLists()
{
    for (auto& obj : Objects) {
        if (obj->IsText) {
            if (obj->GlyphCount > 0 && glIsList(obj->GlyphListBase))
                glDeleteLists(obj->GlyphListBase, obj->GlyphCount);
            obj->GlyphListBase = 0;
            obj->GlyphCount = 0;
            obj->GlyphLists.fill(0);
        } else if (obj->DisplayList != 0 && glIsList(obj->DisplayList)) {
            glDeleteLists(obj->DisplayList, 1);
        }
        obj->DisplayList = 0;
    }
}

void TqzGL3DObjectList::FreeGL()
{
    DeleteObjectLists();
    for (GLuint id : TextureIds)
        if (glIsTexture(id))
            glDeleteTextures(1, &id);
    TextureIds.clear();
    PhotoTextures.clear();
    GroupLeaders.fill(0);
    DeleteAllObjects();
}

bool SceneSlotAspect(const QString& name, float& aspect)
{
    aspect = 0;
    static const std::pair<const char*, float> tags[] = {
        {"@1x1", 1.0f}, {"@4x3", 4.0f / 3}, {"@3x4", 0.75f}, {"@16x9", 16.0f / 9}, {"@9x16", 0.5625f}};
    for (const auto& tag : tags)
        if (name.contains(QLatin1String(tag.first))) {
            aspect = tag.second;
            return true;
        }
    const int at = name.indexOf('@');
    const int x = name.indexOf('x');
    if (at < 0 || x < 0 || at > x)
        return true;
    const QString rest = name.mid(at + 1);
    const int split = rest.indexOf('x');
    bool okW = false, okH = false;
    const int w = rest.left(split).toInt(&okW);
    const int h = rest.mid(split + 1).toInt(&okH);
    if (!okW || !okH)
        return false;
    aspect = h != 0 ? float(w) / float(h) : 0;
    return true;
}

void TqzGL3DObjectList::PhotoSlot(Tqz3DObject& obj, Bitmap& work, int& slotCounter)
{
    int photoIndex = obj.Texture.SourceKind - SourcePhotoFirst;
    if (!OnGetPhoto)
        return;  // the slot keeps the texture number of the file
    if (slotCounter < ChosenPhotoCount && ChosenPhotos[static_cast<std::size_t>(slotCounter)] > 0)
        photoIndex = ChosenPhotos[static_cast<std::size_t>(slotCounter)] - 1;
    ++slotCounter;
    float aspect = 0;
    if (!SceneSlotAspect(obj.Name, aspect)) {
        obj.Textured = false;
        return;
    }
    const bool fit = obj.Name.contains(QLatin1String(">@"));
    const bool paren = obj.Name.contains(QLatin1String("()"));
    const bool brace = obj.Name.contains(QLatin1String("{}"));
    OnGetPhoto(this, photoIndex, work, aspect, fit, paren, brace);
    const auto known = PhotoTextures.find(photoIndex);
    if (known != PhotoTextures.end()) {
        obj.Texture.TextureId = static_cast<std::int32_t>(known->second);
        return;
    }
    const GLuint id = BitmapToTexture(work);
    if (id == 0) {
        obj.Textured = false;
        return;
    }
    obj.Texture.TextureId = static_cast<std::int32_t>(id);
    PhotoTextures[photoIndex] = id;
}

void TqzGL3DObjectList::LoadTexture(Tqz3DObject& obj, Bitmap& work, int& slotCounter)
{
    const std::int32_t kind = obj.Texture.SourceKind;
    if (kind >= SourcePhotoFirst && kind <= SourcePhotoLast) {
        PhotoSlot(obj, work, slotCounter);
        return;
    }
    if (kind >= SourceSharedFirst && kind <= SourceSharedLast) {
        const int index = kind - SourceSharedFirst;
        // Only a texture this player made is shared; an object whose texture
        // is not built (yet) leaves this one untextured.
        if (index >= Count() || !OwnsTexture(static_cast<GLuint>(Objects[static_cast<std::size_t>(index)]->Texture.TextureId)))
            obj.Textured = false;
        else
            obj.Texture.TextureId = Objects[static_cast<std::size_t>(index)]->Texture.TextureId;
        return;
    }
    // Anything but a picture the file carries (kinds 0 and 1, decoded
    // ahead) has none.
    obj.Textured = false;
}

namespace {

// An object whose texture is a picture the file carries.
bool CarriesPicture(const Tqz3DObject& obj)
{
    return obj.Layer != -1 && obj.Textured
        && (obj.Texture.SourceKind == SourceBmp || obj.Texture.SourceKind == SourceJpeg);
}

// The picture of such an object read from its file; empty when it has none
// or the bytes are not all there.
QByteArray PictureBytes(const Tqz3DObject& obj)
{
    if (obj.Texture.SourceSize <= 0 || obj.Texture.SourceSize > MaxScenePictureBytes)
        return {};
    QFile file(obj.Texture.SourceFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(obj.Texture.SourceOffset))
        return {};
    QByteArray bytes = file.read(obj.Texture.SourceSize);
    return bytes.size() == obj.Texture.SourceSize ? bytes : QByteArray();
}

// A picture is decoded no larger than it is drawn: a JPEG reduced by its
// decoder, a BMP (which has no reduced decode) only when its announced size
// can be drawn and held, then brought down. A few bytes could otherwise
// announce gigabytes of pixels. The pictures of the scene share its texture
// budget as well. Runs on a worker: no GL, nothing shared. Empty when the
// picture cannot be shown.
Bitmap DecodeCarriedPicture(std::int32_t kind, const QByteArray& bytes, int maxSide, int drawable, std::size_t share)
{
    Bitmap picture;
    try {
        if (bytes.isEmpty())
            return picture;
        const QSize announced = AnnouncedPictureSize(bytes);
        const int side = SceneSideWithin(announced, maxSide, share);
        if (kind == SourceJpeg) {
            if (!DecodeJpegDrawn(bytes, side, picture))
                picture = Bitmap();
        } else if (PictureSizeFault(announced, drawable).isEmpty()) {
            QImage image;
            if (DecodeBmpBytes(bytes, image))
                picture = Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
            if (!picture.IsEmpty() && !FitDrawnSize(picture, side))
                picture = Bitmap();
        }
    } catch (...) {
        picture = Bitmap();
    }
    return picture;
}

} // namespace

bool TqzGL3DObjectList::LoadSceneFile(const QString& fileName)
{
    DeleteObjectLists();
    PhotoTextures.clear();
    if (!LoadFromFile(fileName))
        return false;
    Bitmap work;
    int slotCounter = 0;
    int maxPoints = 0;
    // The pictures the file carries share the scene's texture budget equally.
    std::vector<Tqz3DObject*> pictures;
    for (const auto& obj : Objects)
        if (CarriesPicture(*obj))
            pictures.push_back(obj.get());
    const std::size_t share = SceneTextureBudget / std::max<std::size_t>(pictures.size(), 1);
    const int maxSide = ScenePictureSideLimit();
    const int drawable = DrawablePictureSide();
    // They are decoded on workers ahead of the objects, in file order, while
    // the objects before them are made; each is uploaded here, on the thread
    // that owns the target, when its object comes.
    TOrderedJobs<Bitmap> jobs(SceneDecodeJobLimit());
    std::size_t started = 0;
    auto startAhead = [&] {
        while (started < pictures.size() && jobs.Running() <= jobs.Room()) {
            const Tqz3DObject& obj = *pictures[started++];
            jobs.Start([kind = obj.Texture.SourceKind, bytes = PictureBytes(obj), maxSide, drawable, share]() noexcept {
                return DecodeCarriedPicture(kind, bytes, maxSide, drawable, share);
            });
        }
    };
    startAhead();
    for (auto& obj : Objects) {
        // The work arrays serve every morph, layer -1 objects included.
        maxPoints = std::max(maxPoints, obj->Vertices.Count());
        if (obj->Layer == -1 || !obj->Textured)
            continue;
        if (!CarriesPicture(*obj)) {
            LoadTexture(*obj, work, slotCounter);
            continue;
        }
        Bitmap picture = jobs.TakeOldest();
        startAhead();
        const GLuint id = picture.IsEmpty() ? 0 : BitmapToTexture(picture);
        if (id == 0)
            obj->Textured = false;
        else
            obj->Texture.TextureId = static_cast<std::int32_t>(id);
    }
    StartMs = GetRawMs();
    WorkMaterial = TMaterial();
    WorkVertices.SetCount(maxPoints);
    WorkNormals.SetCount(maxPoints);
    WorkTexCoords.SetCount(maxPoints);
    Restart();
    FadeInEndMs = 0;
    FadeOutStartMs = 0x7fffffff;
    EndMs = 0x7fffffff;
    return true;
}
