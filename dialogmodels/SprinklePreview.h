#pragma once
// The live preview of the embellishment being edited: the picture, animation,
// video or album photo becomes embellishment key 1 of a presentation engine
// bound to any GlTarget (the step wizard's panel, or an offscreen target), and
// every choice of the dialog rebuilds it the way the album player will show
// it. All of it runs on the thread that owns the target.
#include "dialogmodels/PreviewTextureFile.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/SprinkleEditing.h"
#include "enhanced/WizardPreviewRules.h"
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GlTarget;
class TqzPlayClock;
class TqzGL3DObjectList;
class TqzSlideClass;
class Tqz3DObjectList;

// ---- Pure rules of the preview

// The file kind: of a picture, the kind its bytes are (FileKindExtension),
// whatever its name says - 1 JPEG, 2 GIF, 0 every other picture kind the
// program reads (PictureKinds: BMP, PNG, TIFF, WebP); of any other file, by
// its lower-case extension: 3 bmpex, 10 video; -1 for others.
int SprinkleFileKind(const QString& fileName);
// The OpenGL blend factor pair of a blend-mode item (0 "Normal" .. 7).
void BlendFactorsOfItem(int item, std::int32_t& srcMode, std::int32_t& dstMode);
// The displayed size of a frame of imgW x imgH in an output of W x H: fitted
// with its aspect (autoZoom), filling it (autoZoomEx), else zoomed by the
// positive factors (each side at least 1).
QSize SprinkleShowSize(bool autoZoom, bool autoZoomEx, float zoomX, float zoomY, int imgW, int imgH, int W, int H);
// The rest position of the top-left corner for a position choice 0..9 (9
// unpacks posY), margin m from the edges.
QPoint SprinkleRestPosition(int posX, std::int32_t posY, QSize size, int W, int H, int m);
// Where a disappear effect starts from: the rest position without margin.
QPoint SprinkleHideAnchor(int posX, std::int32_t posY, QSize size, int W, int H);

// A motion: the start (appear) or end (disappear) point and the engine's
// motion flags (1 fade, 8 rotate, 16 move or depth).
struct TSprinkleMotion {
    QPoint At;
    int Flags = 0;
};
// The appear effect's start; effects 10 and 11 set the from-far and from-near
// flags of w.
TSprinkleMotion SprinkleAppearMotion(TSprinkleRcd& w, QPoint rest, QSize size, int W, int H);
// The disappear effect's end; effects 10 and 11 set the to-far and to-near
// flags of w.
TSprinkleMotion SprinkleHideMotion(TSprinkleRcd& w, QPoint anchor, QSize size, int W, int H);
// Copies the effect choices of the dialog into w (effects, durations, the
// additional effect flags, the appear-from and disappear-to positions).
// Durations that are no decimal number read as 0.
void RefShowHideEff(TSprinkleRcd& w, const TSprinkleDialogResult& d);
// "Video length:" + mm:ss.mmm + " (" + seconds + " s)".
QString VideoLengthText(int ms);
// The picture shown for a video that cannot be read: white, "Unsupported
// video format!" in red type of pointSize at 10,10.
Bitmap UnsupportedVideoPicture(QSize size, int pointSize);
// ---- The preview

class TSprinklePreview {
public:
    // clock: the engine's play clock (tests freeze one); nullptr for its own.
    explicit TSprinklePreview(TqzPlayClock* clock = nullptr);
    ~TSprinklePreview();
    TSprinklePreview(const TSprinklePreview&) = delete;
    TSprinklePreview& operator=(const TSprinklePreview&) = delete;

    // Binds the engine to target (its size is the view) for an album of
    // albumSize: ViewZoom, the photo area (photoPercent of the view), the
    // gradient background. False with ErrorText when the engine cannot bind.
    bool Init(GlTarget& target, QSize albumSize, int photoPercent = 100, bool softwareRenderer = false);
    // Releases the engine's video embellishments, scene textures and binding.
    void Free();
    bool IsBound() const;
    TqzSlideClass& Engine() { return *engine_; }
    // One frame (the frame clock's tick); nothing while unbound or busy.
    void Timer1Timer();

    // Fills WorkSprinkle from the file and the dialog and builds the texture.
    bool LoadSprinkle(const QString& fileName, const TSprinkleDialogResult& d);
    // Builds the texture (its bytes, and its file on a worker thread); false
    // when no texture could be made.
    bool MakeTexData(const QString& fileName, const QString& maskFile, bool useMask);
    // Waits until the texture file is written; true when it was written whole.
    bool FinishTexFile();
    // Writes the look of the dialog (shape, fit, blend, angles, speeds) into
    // WorkSprinkle; the appear effect becomes a fade.
    void ApplyLook(const TSprinkleDialogResult& d);
    // (Re)creates key 1 and starts its appear effect.
    bool ShowSprinkle(const QString& fileName);
    void HideSprinkle(bool remove);
    // Starts the disappear effect of the shown embellishment.
    void HideSprinkleEx();

    TSprinkleRcd WorkSprinkle{};
    float ViewZoom = 1.0f;
    int Margin = 0;                      // minimum distance to the edge, view pixels
    QString Panel7Hint;                  // the file being previewed
    QString CurrentFile;                 // the file built last
    QString TexFile;                     // "~qztmpTex.texdat" in our temporary folder
    std::vector<std::uint16_t> FrameDelays;
    int SheetFrameCount = 0;
    int SheetWidth = 0, SheetHeight = 0;
    int TexWidth = 0, TexHeight = 0;
    int TexBytesPerPixel = 3;
    Bitmap MaskBitmap;                   // the resampled mask
    Bitmap PictureBmp;                   // the first frame: the dialog's picture
    int PreviewState = 0;                // 0 nothing built, 1 shown, 2 disappearing
    QRect PreviewRect;                   // the shown embellishment, output pixels
    bool PreviewRectValid = false;
    int VideoLengthMs = -1;              // -1: not a readable video
    QString VideoText;
    // A message for the user from the last build ("" none).
    QString Message;
    QString ErrorText;
    // An album photo's JPEG bytes by index (0-based); empty when none.
    std::function<QByteArray(int)> PhotoJpeg;
    int PhotoCount = 0;

    // ---- 3D scene embellishments (".qz3ds")
    // The dialog state whose 3D texts and photo slots the preview keeps in
    // step with the scene shown (nullptr: none).
    TSprinkleDialogResult* SceneState = nullptr;
    // The scene shown; nullptr when the file is no scene or did not load.
    TqzGL3DObjectList* SceneObject = nullptr;
    int SceneTextCount = 0;              // text objects met, 0..8
    int ScenePhotoSlotCount = 0;         // photo slots met, 0..16
    // Moves the shown scene to (x, y, z) scene units; the next frame shows it.
    void Ref3DSPos(float z, float x, float y);

private:
    std::unique_ptr<TqzSlideClass> engine_;
    bool bound_ = false;
    bool LoadSheet(const QString& fileName, Bitmap& sheet);
    bool ShowScene(const QString& fileName);
    bool StartTexData(const Bitmap& sheet);
    // The texture file's bytes of the last build (kept, so that the next build
    // writes over the same memory), and the writer of the file.
    std::vector<std::uint8_t> texBytes_;
    Bitmap texPicture_;   // the picture itself, when the engine takes its rows
    TTexFileWriter texFile_;
};
