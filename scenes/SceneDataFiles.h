#pragma once
// Scene data files: one file per use of a 3D scene (types 1 to 12), read by
// the presentation engine's scene-background and stage loaders. The file is
// the scene record (TSceneBackRecord), the background's bytes when it is
// embedded, then one entry per photo of the scene in album order:
//   WriteSceneFile (types 1 to 3): u32 byte count + a square JPEG;
//   WriteStageFile (types 4 to 12): a TScenePhotoEntry, the JPEG bytes at a
//   power-of-two texture size, then a GIF mask whose 3-pixel rim is black.
// The photos come from the album's photo table. Widget-free: progress and the
// video conversion dialog are reached through hooks.
#include "gl/SceneBackground.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/OrderedJobs.h"
#include "scenes/SceneCatalogue.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

// A photo entry of a stage file: JPEG byte count, the photo's own width and
// height, a mask flag and the mask's byte count. The engine's loader reads
// the same record.
using TScenePhotoEntry = TStageImageHeader;

enum class TVideoOffer { NotOffered, Converted, Declined };

struct TSceneFileHooks {
    // (done, total): called with (0, N) before the first photo and after each
    // one. A progress display that throws is ignored.
    std::function<void(int done, int total)> Progress;
    // The video conversion dialog for an animated background: gets the source
    // and a proposed ".qzv" target and says what became of it: converted
    // (target set to the converted file), declined (the dialog was closed
    // otherwise: the background is dropped) or not offered (the background
    // stays referenced by its name, as when the hook is empty).
    std::function<TVideoOffer(const QString& source, QString& target)> ConvertVideo;
    // Photos made ready at once on worker threads (0: one at a time on the
    // calling thread). The file is the same either way.
    std::size_t Workers = OrderedJobLimit();
};
// The hooks the program installs for the writers (the main window's progress
// bar, the conversion dialog while the wizard is open and not exporting
// video). Empty hooks by default.
TSceneFileHooks& SceneFileHooks();

// Writes the scene data file of scene types 1 to 3 from option over
// option.PicCnt photos from photoIndex (fewer at the album's end). True when
// the whole file was written; photoIndex then points past the scene's last
// photo. NoDialog keeps the video conversion dialog away. Photos are scaled
// to their textures by smooth drawing when the AutoScalePhoto setting is on,
// else by the cubic shrink.
bool WriteSceneFile(const QString& fileName, const TSceneOption& option, int& photoIndex, bool noDialog,
                    const TSceneFileHooks& hooks = SceneFileHooks());
// The same for stage types 4 to 12; withMask adds each photo's rim mask.
bool WriteStageFile(const QString& fileName, const TSceneOption& option, bool withMask, bool noDialog,
                    int& photoIndex, const TSceneFileHooks& hooks = SceneFileHooks());

// The size of a background picture or video, a picture's as it stands once
// read (upright); animated for a GIF of two or more frames and for any
// video. A picture is read as what its bytes are, whatever its name says
// (FileKindExtension), in MakeTextureFile too. False when it cannot be read.
bool GetMediaSize(const QString& fileName, int& width, int& height, bool& animated);
// A still background as a texture of power-of-two sides (32 .. 1024), read
// upright as every picture from outside (ReadChosenPicture; a BMP as its
// stream holds it, ReadChosenBmp): a picture with transparent parts as a BMP
// (fileName's extension becomes ".bmp"), any other as a JPEG of quality 96
// (".jpg"). False when the picture cannot be read.
bool MakeTextureFile(QString& fileName, QByteArray& stream);
// The photo as a square JPEG texture (side 256, 512, 1024 or 2048): the whole
// photo padded with padColor (showAll) or its centred square. A photo that
// cannot be prepared is copied unchanged.
void MakeSquareJpeg(const QByteArray& src, QByteArray& dst, bool showAll, TColor padColor,
                    bool autoScale = false);
// The photo as a JPEG texture for a stage: entry's width and height are the
// photo's own, texWidth x texHeight the texture's (0 x 0 when the photo could
// not be prepared and is stored unchanged), entry's JPEG byte count dst's.
void MakeStageJpeg(const QByteArray& src, QByteArray& dst, TScenePhotoEntry& entry, bool border, int& texHeight,
                   int& texWidth, bool autoScale = false);
// The rim mask of a texture: 8-bit grey, black with white from (3, 3) to
// (width - 3, height - 3), as a GIF. Empty for a size below 1.
QByteArray MakeRimMask(int width, int height);

// Texture sides: a square side or a stage width (256, 512, 1024, 2048), a
// stage height (the same with 1,080 in place of 1,024 as the bound), a
// background side (32 .. 1024).
int SquareTextureSide(int side);
int StageTextureHeight(int height);
int BackgroundTextureSide(int side);
