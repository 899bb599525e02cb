#pragma once
// Text layers of the layered image component: the geometry and byte rules
// the text renderer shares with the forms and the document readers, the
// switch that crops text layers to their ink, and the hook through which
// the 3D renderer of the presentation engine draws 3D text.
//
// Byte rules count the encoded bytes of the album code page (GB18030).
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TTextLayerRcd;

// From the time the main window is first shown, every text layer but the
// placed characters (layout 5) is cropped to its ink after rendering.
extern bool CropTextLayers;

// The largest side, in pixels, a text layer's drawing may have (also while
// supersampled); a larger drawing fails rather than exhausting memory.
inline constexpr int MaxTextLayerSide = 30000;
// The most pixels such a drawing may have.
inline constexpr std::int64_t MaxTextLayerPixels = std::int64_t(1) << 28;
// Text sizes and arc radii as records may hold them are held to these: a
// font size in points or pixels, and the radius of arc text in pixels. A
// smoothed text is drawn larger and reduced; its factor is lowered until the
// drawing's size stays within MaxTextSize too.
inline constexpr int MaxTextSize = 2000;
inline constexpr int MaxTextRadius = 2048;
// A record's font size held to ±MaxTextSize.
std::int32_t CapTextSize(std::int64_t size);
// Layout 4's Spacing with its radius (high 16 bits) held to MaxTextRadius.
std::int32_t CapArcRadius(std::int32_t spacing);

// The box of a w × h text turned clockwise by angle degrees, and where the
// text's top-left corner lands in it.
struct TRotatedTextBox {
    int Width = 0;
    int Height = 0;
    int X = 0;
    int Y = 0;
};
TRotatedTextBox RotatedTextBox(int w, int h, int angle);

// The text of a record up to its zero byte (at most 2,000 bytes), decoded.
QString TextOfRecord(const TTextLayerRcd& info);
// Its length in encoded bytes, up to the zero byte.
int TextByteLength(const TTextLayerRcd& info);
// A text layer holds at most this many characters; longer texts are cut.
inline constexpr int MaxLayerTextChars = 2000;
// The first MaxLayerTextChars characters (a surrogate pair is never split).
QString CutLayerText(const QString& text);
// Encodes text into the record, cut on a character boundary to 2,000 bytes
// and ended by a zero byte; the bytes after it are kept.
void SetRecordText(TTextLayerRcd& info, const QString& text);

// The text cut into the pieces the byte rules draw one at a time: a byte
// below leadFrom is one piece; a byte from leadFrom up starts a piece of two
// bytes (four for a four-byte GB18030 character).
QStringList SplitByLeadBytes(const QString& text, int leadFrom);

// Vertical text: the lines turned into columns, the first line the leftmost
// column (see DrawTextLayer's layout 6).
QString TransposeText(const QString& text);

// A font the machine has for the name (GetUsableFontName).
QString SubstituteFontName(const QString& name);

// The 3D text renderer: text, font name, colour, size (points when above 0,
// else a pixel height of -size), bold, italic, extrusion depth relative to the
// size, the turns about x, y and z in degrees, texture on, lighting on, the
// texture-coordinate mode (1 sphere map), the polygon mode (0 points, 1 lines,
// 2 filled), the texture (or none) and the target, made 32-bit with the
// coverage in its fourth bytes. False when it cannot draw.
using TRender3DTextFn = std::function<bool(const QString& text, const QString& fontName, TColor color, int size,
                                           bool bold, bool italic, float depth, float rotX, float rotY, float rotZ,
                                           bool useTexture, bool lighting, std::uint8_t texGenMode,
                                           std::uint8_t polygonMode, const Bitmap* texture, Bitmap& dest)>;
// Installs the renderer (an empty function removes it). The presentation
// engine installs its own when the program starts its GL side.
void SetRender3DTextHook(TRender3DTextFn hook);
bool HasRender3DTextHook();
// Calls the installed renderer; False when none is installed.
bool CallRender3DText(const QString& text, const QString& fontName, TColor color, int size, bool bold, bool italic,
                      float depth, float rotX, float rotY, float rotZ, bool useTexture, bool lighting,
                      std::uint8_t texGenMode, std::uint8_t polygonMode, const Bitmap* texture, Bitmap& dest);
