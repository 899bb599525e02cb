#pragma once
// Karaoke drawing: one karaoke line at one moment as a picture with an alpha
// channel. The words already sung take one colour and outline, the rest
// another, and the boundary moves through the current word in proportion to
// the time spent in it.
//
// Text is drawn at four times its size into an 8-bit coverage mask and
// reduced with a 4x4 box filter (Downsample4x4 of ImageRoutines.h), which
// gives smooth edges whatever the font engine's own smoothing; an outline is
// grown by blurring the reduced mask. The reduced masks of the last few
// texts are kept (safely across threads), so a line drawn frame after frame
// has its text drawn once.
//
// Every picture made here is 32 bits per pixel, bytes blue, green, red,
// alpha, the alpha straight (colours are not multiplied by it); alpha 0 is
// fully transparent. Nothing here throws or shows a message: a drawing that
// fails leaves a transparent 1x1 picture and a false result.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "imaging/ImageRoutines.h"
#include "media/KaraokeLyrics.h"
#include "platform/ShortStr.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Font style bits of TKLOKDrawStyle::FontStyle and TKLOKFont::Style.
constexpr std::uint8_t KLOKFontBold = 0x01;
constexpr std::uint8_t KLOKFontItalic = 0x02;
constexpr std::uint8_t KLOKFontUnderline = 0x04;
constexpr std::uint8_t KLOKFontStrikeOut = 0x08;

// The largest font height (in pixels, either sign) that is drawn; larger
// heights fail, as their four-times mask could not be held anyway.
constexpr int KLOKMaxFontHeight = 1024;

// The outline of one half of a line (unsung or sung).
struct TKLOKBorder {
    bool Enabled;                // 0
    std::uint8_t Width;          // 1
    std::uint8_t Pad2[2];        // 2
    TColor Color;                // 4
};
static_assert(sizeof(TKLOKBorder) == 8);
static_assert(offsetof(TKLOKBorder, Width) == 1);
static_assert(offsetof(TKLOKBorder, Color) == 4);

// How a line is drawn; filled in by the caller (value-initialise it first).
struct TKLOKDrawStyle {
    ShortStr<60> FontName;       // 0
    std::uint8_t Pad61[3];       // 61
    std::int32_t FontHeight;     // 64 negative: character height in pixels; positive: cell height
    TColor TextColor;            // 68 words not yet sung
    std::uint8_t FontStyle;      // 72 KLOKFont* bits
    std::uint8_t Pad73[3];       // 73
    TColor SungColor;            // 76 words already sung
    TKLOKBorder TextBorder;      // 80 outline of the unsung text
    TKLOKBorder SungBorder;      // 88 outline of the sung text
};
static_assert(sizeof(TKLOKDrawStyle) == 96);
static_assert(offsetof(TKLOKDrawStyle, FontHeight) == 64);
static_assert(offsetof(TKLOKDrawStyle, TextColor) == 68);
static_assert(offsetof(TKLOKDrawStyle, FontStyle) == 72);
static_assert(offsetof(TKLOKDrawStyle, SungColor) == 76);
static_assert(offsetof(TKLOKDrawStyle, TextBorder) == 80);
static_assert(offsetof(TKLOKDrawStyle, SungBorder) == 88);
static_assert(std::is_trivially_copyable_v<TKLOKDrawStyle>);

// The font of one DrawKLOKText call.
struct TKLOKFont {
    QString Name;
    std::int32_t Height = 0;     // as TKLOKDrawStyle::FontHeight
    TColor Color = 0;
    std::uint8_t Style = 0;      // KLOKFont* bits
};

// Left by the word walk of DrawKLOKLine, both 0 at start; the easy karaoke
// wizard reads and writes them with its timing keys. Every word a call
// passes sets PassedWordsMs to the sum of the durations passed so far; the
// word still being sung sets CurrentWordIndex to its index. A call that
// passes no word leaves PassedWordsMs, one that finds no word being sung
// leaves CurrentWordIndex, and a line before its begin or after its end
// leaves both. Only DrawKLOKLine itself changes them.
extern int PassedWordsMs;
extern int CurrentWordIndex;

// Where the word walk of a line at timeMs stops: the index of the word still
// being sung (the word count when every word has passed) and the time that
// word began.
struct TKLOKWordWalk {
    int Index = 0;
    std::int64_t WordBegin = 0;
};
// The word walk DrawKLOKLine does between a line's begin and end: every word
// passed sets passedWordsMs to the durations passed so far, the word being
// sung sets currentWordIndex; a value not reached is left as it was.
TKLOKWordWalk WalkKLOKWords(const TqzKLOKLineRcd& line, int timeMs, int& passedWordsMs, int& currentWordIndex);

// One text in one colour, optionally outlined, into bitmap (made 32-bit and
// sized to the text). A blank text gives a transparent 1x1 picture and true.
// With border the picture has 2 x borderWidth pixels more on every side;
// the letters are in the font colour, shading at their edges into the
// border colour, and the outline is the blurred coverage. False, with a transparent 1x1 picture,
// when the font height is 0 or beyond KLOKMaxFontHeight or memory runs out.
bool DrawKLOKText(const QString& text, const TKLOKFont& font, Bitmap& bitmap, bool border,
                  std::uint8_t borderWidth, TColor borderColor);

// Makes two 32-bit pictures the same size: when they differ, the common size
// is the larger width by the larger height, and each smaller one is replaced
// by a transparent picture of that size with its old picture centred in it
// (at the differences div 2). A picture of another format is converted to
// 32 bits (opaque) when it is replaced. False when memory runs out.
bool MatchBitmapSizes(Bitmap& a, Bitmap& b);

// Line at timeMs on the line's own clock (the caller takes off the
// document's Offset): before BeginTime all unsung, from EndTime on all sung
// with the sung outline, in between the sung picture up to the boundary
// column and the unsung one after it. False (transparent 1x1 picture) when
// drawing fails.
bool DrawKLOKLine(const TqzKLOKLineRcd& line, int timeMs, const TKLOKDrawStyle& style, Bitmap& bitmap);

// Line lineIndex of a whole document. With Mode 2 a line whose singer
// differs from the previous line's (or the first line) carries a label
// "Male:", "Female:" or "Chorus:" (singers 0, 1, 2), drawn in the sung style
// from the start. False (transparent 1x1 picture) for a line index outside
// the document or when drawing fails.
bool DrawKLOKLineEx(const TqzKLOKRcd& rcd, int lineIndex, int timeMs, const TKLOKDrawStyle& style,
                    Bitmap& bitmap);

// The fast path of DrawKLOKLineEx for many frames of one line: unsung and
// sung are the line drawn once by DrawKLOKLineEx before its begin and once
// after its end. Before the begin bitmap becomes a copy of unsung, from the
// end on a copy of sung (both return false, as nothing was composed); in
// between it becomes the split picture DrawKLOKLineEx would draw, and the
// result is true. Pictures of different sizes are centred on each other
// first. False (transparent 1x1 picture) for a line index outside the
// document, pictures that are not 32-bit, or a font that cannot be measured.
bool ComposeKLOKLine(const TqzKLOKRcd& rcd, int lineIndex, int timeMs, const TKLOKDrawStyle& style,
                     const Bitmap& unsung, const Bitmap& sung, Bitmap& bitmap);
