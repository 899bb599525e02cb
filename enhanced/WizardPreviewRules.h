#pragma once
// What the wizard's previewing pages compute, free of widgets: the background
// the live preview shows for the background page's settings, the frames a
// picture file declares, the layout of the photo text preview and the text
// layers from which the album data file renders every photo's texts. The
// pages call these and hand the results to the presentation engine or the
// layered image; the data file writer calls the photo text routines itself,
// so its pictures are drawn by the very layers the page shows.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/SprinkleEditing.h"
#include "imaging/kdLayerRecords.h"
#include "platform/DelphiMath.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class Bitmap;
class Tqz3DObjectList;
class TkdImageVcl;
class TqzSlideClass;
struct TAddSceneRcd;
class TWizardSettings;

// ---- Background page ---------------------------------------------------------

// The four gradient corners (bottom-left, bottom-right, top-right, top-left)
// of a gradient kind: 0 horizontal (c1 left, c2 right), 1 vertical (c1 top,
// c2 bottom), 2 one colour a corner (c4, c3, c2, c1). Another kind is taken
// as vertical.
std::array<TColor, 4> GradientCorners(int kind, TColor c1, TColor c2, TColor c3, TColor c4);

// What the preview shows behind the photos: the picture file (loaded when
// LoadPicture), or the gradient, or the plain colour; Type is the engine's
// background type (0 plain, 1 gradient, 2 drifting gradient, 3..5 picture
// centred, stretched, tiled).
struct TPreviewBackground {
    bool LoadPicture = false;
    int Type = 0;
    TColor Color = 0;
    std::array<TColor, 4> Corners{};
};
// The picture is used only when it is switched on and its file exists; a
// missing file falls back to the gradient (when ticked) or the plain colour.
TPreviewBackground PlanPreviewBackground(const TWizardSettings& settings, bool pictureExists);

// ---- Loading and background pictures -----------------------------------------

// How a background file reaches the engine: a picture by what its bytes are
// (FileKindExtension), a GIF as an animation, every other picture kind the
// program reads (PictureKinds) as a picture; any other file by its
// extension, a ".bmpex" as an animation, a video's as a video.
enum class TPreviewMediaKind { None, Gif, BmpEx, Picture, Video };
TPreviewMediaKind PreviewMediaKindOf(const QString& fileName);

// The frames the name of a BMP or JPEG picture (GetActImageInfo: by what its
// bytes are) declares as name_WxH[_delay]: Sheet is false for a plain
// picture (one background picture); a sheet without a delay part shows each
// frame 200 ms.
struct TSheetLayout {
    bool Sheet = false;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int Delay = 0;
};
TSheetLayout SheetLayoutOf(const QString& fileName);

// An animated picture stream (".bmpex"): frame size, one delay a frame and the
// sheet of frames. False for a file that is missing, short or whose counts do
// not fit the file and the sheet.
bool ReadBmpExFile(const QString& fileName, Bitmap& sheet, int& frameWidth, int& frameHeight,
                   std::vector<std::uint16_t>& delays);

// The messages of the background loader ("File: " + name + " Malformed!
// Loading animation failed!" and "Open the file " + name + "  failed! Reset
// the background image.").
QString MalformedAnimationText(const QString& fileName);
QString OpenBackgroundFailedText(const QString& fileName);

// True for the names of software OpenGL renderers: the preview then uses the
// fastest texture quality and no GPU scaling.
bool IsSoftwareRenderer(const QString& rendererName);

// ---- Window size page ----------------------------------------------------------

// The display area drawn in a w x h box for percent p of the window: p % of
// each side (rounded), centred.
QRect DisplayAreaRect(int width, int height, int percent);

// ---- Photo text page ---------------------------------------------------------

inline constexpr int PhotoTextMargin = 6;
inline constexpr int PhotoTextLayerCount = 4;

// Where a layer of w x h lies in a W x H document for position p (0 middle,
// 1 upper left, 2 left, 3 lower left, 4 bottom, 5 lower right, 6 right,
// 7 upper right, 8 top edge), 6 pixels from the edges it touches. Another
// position is taken as the middle.
QPoint PhotoTextPlacement(int position, int docWidth, int docHeight, int layerWidth, int layerHeight);

// The displayed size of a W x H document fitted into a client area keeping its
// proportions: the width fills when W / client width >= H / client height.
QSize PreviewFitSize(int docWidth, int docHeight, int clientWidth, int clientHeight);

// One of the four photo texts (1 name, 2 photographer, 3 shooting time,
// 4 description) as the page sets it.
struct TPhotoTextSetting {
    bool Visible = false;
    TDocumentFont Font;
    int Position = 0;
    bool Stroke = false;
    int StrokeWidth = 1;
    TColor StrokeColor = 0;
    // Set when the text is drawn in the single-text look instead of Font
    // (horizontal, supersampled); Font still colours an outlined text.
    std::optional<TDocumentFont> SingleTextFont;
};
// The font of the single-text settings: face Cb7, size Cb8 (GetFontSizeEx),
// colour CorBox9, styles Ck18 to CK21.
TDocumentFont SingleTextFont(const TWizardSettings& settings);
std::array<TPhotoTextSetting, PhotoTextLayerCount> PhotoTextSettings(const TWizardSettings& settings,
                                                                     const TEnhancedDocument& document);
// The placeholder texts "Name", "Photographer", "Shooting time", "Description".
QString PhotoTextPlaceholder(int layer);

// The text layer record of a photo text: the font's name (the wizard's font
// when empty), colour, size and styles; vertical text (layout 6) at the left
// and right positions; supersampling 3 from size 11 up, none below.
TTextLayerRcd PhotoTextRecord(const QString& text, const TPhotoTextSetting& setting);

// The album window the photo text preview stands for: the screen size in
// full screen, else the window size of page 1.
QSize PhotoTextDocumentSize(const TWizardSettings& settings, QSize screen);

// Builds the photo text document anew: a transparent W x H document (its
// background layer hidden over the checkerboard) and text layers 1 to 4 with
// the placeholders, each placed, outlined and shown by its setting. False
// when the document cannot be made.
bool BuildPhotoTextLayers(TkdImageVcl& image, int docWidth, int docHeight,
                          const std::array<TPhotoTextSetting, PhotoTextLayerCount>& settings);
// Draws the four existing layers again with the settings, keeping their texts.
bool RedrawPhotoTextLayers(TkdImageVcl& image, const std::array<TPhotoTextSetting, PhotoTextLayerCount>& settings);

// The picture of one photo's text through text layer k (1..4) of a document
// built above: the text is put into the layer and drawn; with the stroke on,
// the layer's coverage becomes outlined text (CreateFrameText) in the font's
// colour and the stroke's width and colour, else the layer's own 32-bit
// picture. False, picture untouched, when the text cannot be drawn.
bool PhotoTextPicture(TkdImageVcl& image, int layer, const QString& text, const TPhotoTextSetting& setting,
                      Bitmap& picture);

// ---- Caption page --------------------------------------------------------------

// The folder of the outside image editor's program, from its registry entry;
// "" without one.
QString ImageEditorFolder();
// The entries of a text effect list: "Do not add any text effects", the names
// of the program's "Text effects/*.style", of the image editor's
// "LayerStyle/*Text*.style", and the entry that loads another style file.
QStringList TextEffectItems(const QString& programFolder, const QString& editorFolder);
// The same list for other dialogs: their first and last entries, the
// program's effects folder (with its trailing "/") and the pattern of the
// image editor's "LayerStyle" files.
struct TTextEffectList {
    QString NoneItem;
    QString OtherItem;
    QString EffectsFolder;
    QString EditorPattern;
};
QStringList TextEffectItems(const QString& programFolder, const QString& editorFolder, const TTextEffectList& list);
// The style file of entry index (text the entry's text, count the list's
// length, hint the file chosen through the last entry): entry 0 the program's
// "null.style", the last entry the hint, others the program's effect before
// the image editor's. "" unless the file exists.
QString TextEffectStyleFile(int index, int count, const QString& text, const QString& hint,
                            const QString& programFolder, const QString& editorFolder,
                            const QString& effectsFolder = QStringLiteral("Text effects/"));

// The caption's text layer record: the text (whole, up to the record's
// limit), font name (at most 100 characters), colour, size in points and the
// four styles; plain horizontal text, supersampled 4 times.
TTextLayerRcd CaptionTextRecord(const QString& text, const QString& fontName, TColor color, int size, bool bold,
                                bool italic, bool underline, bool strikeOut);
// Draws text layer 1 of the caption preview from info, with the style of
// styleFile (none when "" or unreadable), every switched-on effect rebuilt,
// and centres it in a view of viewWidth x viewHeight. A blank text changes
// nothing (false).
bool RenderCaptionLayer(TkdImageVcl& image, const TTextLayerRcd& info, const QString& styleFile, int viewWidth,
                        int viewHeight);
// Whether the caption drawn by RenderCaptionLayer lies whole in its view of
// viewWidth x viewHeight: the album takes the caption from that view, so a
// larger one is cut at both ends everywhere it is shown.
bool CaptionFitsView(const TkdImageVcl& image, int viewWidth, int viewHeight);
// Draws text layer `layer` again from info with the style of styleFile (none
// when "" or unreadable) and every switched-on effect rebuilt; the layer keeps
// its place and the document is not composed. A blank text changes nothing
// (false).
bool RestyleTextLayer(TkdImageVcl& image, int layer, const TTextLayerRcd& info, const QString& styleFile);

// ---- Start and end animation pages ---------------------------------------------

// The names (without extension, in directory order) of the ".addscene" files
// of an "Additional scenes" folder.
QStringList AdditionalSceneNames(const QString& folder);
// The scene file an ".addscene" file names by its Info/File value, relative
// to the file's folder unless it holds a drive or absolute path; "" when the
// file is missing or the value has at most 3 characters.
QString AdditionalSceneFile(const QString& addSceneFile);
// The default animation video of a built-in scene name ("3D Text 1", "Cubes
// and text", "Photos and text": Video004.avi; "3D Text 2": Video005.avi),
// below the program folder; "" for other names.
QString BuiltInSceneVideo(const QString& sceneName, const QString& programFolder);

inline constexpr int AddSceneTextLines = 8;
inline constexpr int AddScenePictureSlots = 16;
// What a loaded scene offers: its text lines and its picture slots.
struct TAddSceneOffer {
    int Texts = 0;
    int Pictures = 0;
};
// Walks the scene's objects in order: a picture slot (a textured object
// whose texture number, the kind of its picture, lies in 1000..9999) takes the record's photo when the
// user set one, else the record takes the scene's own (number - 1000), up to
// 16 slots; a 3D text object takes the user's line (text, font, colour over
// the colours equal to the first, depth) when set, else the record takes the
// object's. The walk ends after the eighth text object. The counts go into
// the record's 3DSetCnt and 3DPhotoSetCnt.
TAddSceneOffer SyncAddScene(Tqz3DObjectList& scene, TAddSceneRcd& record);
// The same walk for a scene layer's text lines and photo slots (the layer
// dialog's fields): the lines the user set replace the scene's texts; the
// other lines and the slots the user left take the scene's own values. The
// lines met take their objects' names, and so do photoNames' slots.
TAddSceneOffer SyncSceneLines(Tqz3DObjectList& scene, std::array<TSceneTextLine, 8>& texts,
                              std::array<std::int32_t, 16>& photoIDs, const std::array<std::uint8_t, 16>& photoSet,
                              std::array<QString, 16>* photoNames = nullptr);
// A stored scene layer's text lines over its scene as it is played.
void ApplySceneLayerTexts(Tqz3DObjectList& scene, const TSprinkleRcd& layer);

// Starts the scene of layer `key` where the layer places it in the scene's
// space: for a position choice 0..8 at the scene's own point for it, at depth
// 0; for "Custom ..." at the layer's own x, y and depth (its z, x, y block,
// which holds the whole range of the custom position dialog), x and y kept
// to thousandths of a unit; a value that is not a number stands at 0. The
// scene is turned as the layer says, goes on the sub-layer given and fades
// in over the layer's appear time. Nothing happens when the engine holds no
// scene for the key. The wizard's preview and the album renderer both show
// scene layers through this.
void ShowSceneLayer(TqzSlideClass& engine, int key, const TSprinkleRcd& layer, int subLayer);
