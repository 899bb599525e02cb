#pragma once
// Music and lyrics of the slideshow outputs: lengthening the photo list to the
// music, and drawing the synchronised (LRC) or karaoke lyrics of each video
// frame. Measuring, trimming and repeating music (with its lyrics) are shared
// with the other video outputs (media/MusicPreparation.h); the lyric file of a
// music file is found by FindLyricFile (LyricLookup.h).
//
// Nothing here touches a widget: the slideshow wizard and the video outputs
// fill the plain settings below from their controls and from the album header
// and call in; failures come back as results.
#include "album/AlbumModel.h"
#include "platform/Bitmap.h"
#include "imaging/ImageRoutines.h"
#include "platform/DelphiMath.h"
#include "media/KaraokeDrawing.h"
#include "media/KaraokeLyrics.h"
#include "media/LrcLyrics.h"
#include "media/Mp3Files.h"
#include "media/MusicPreparation.h"
#include "media/SoundTools.h"
#include "media/TempFiles.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- Extending the show to the music ---------------------------------------

// What "Extend video by music" reads of the wizard.
struct TMusicExtendSettings {
    double Cb8 = 1.0;        // transition seconds
    int SpinEdit1 = 5;       // seconds per photo
    int SpinEdit5 = 25;      // frames per second
    QString Edit13;          // the music file
};

// The photos the show of photos (with clipFrames before them) needs beyond
// its own so that it lasts as long as musicMs: whole photos of seconds per
// photo and transition, at most up to slotCount; 0 when it lasts as long
// already, the music cannot be measured or nothing can be counted.
int MusicExtensionCount(std::int64_t clipFrames, int photos, int slotCount, int musicMs,
                        const TMusicExtendSettings& settings);
// The photo slots the extension may fill.
int MusicSlotCount();

// Lengthens the album's photo list (copies of its first photos, sharing their
// pictures) so that the show lasts as long as the music; clipFrames are the
// frames before the first photo. Raises AlbumHeader.PhotoCount and returns the
// number of photos added (0 when the music is shorter or cannot be measured,
// or the album is empty). The caller gives the count back afterwards with
// RestorePhotoCount.
int qzresetpiccnt(int clipFrames, const TMusicExtendSettings& settings);
// Puts the header's photo count back and empties the slots the extension used.
void RestorePhotoCount(int savedCount);

// ---- Lyrics on video frames -------------------------------------------------

// BlendBitmap (imaging/ImageRoutines.h) lays the lyric pictures over the frames.

// The lyrics font of the album header.
struct TLyricHeaderFont {
    QString Name = QStringLiteral("Tahoma");
    int Size = 18;                 // points
    TColor Color = RgbColor(255, 255, 255);
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool Outline = false;          // the stroke
    TColor OutlineColor = 0;
    int OutlineWidth = 1;          // pixels
    int BottomDistance = 0;        // pixels above the bottom edge

    void FromHeader(const TAlbumHeader& header);
};

// Draws text with the top-left corner at (x, y) onto a 24- or 32-bit frame in
// the lyrics font: small fonts (11 points or less) plainly; larger ones from a
// supersampled mask, with a blurred stroke when the font asks for one;
// lyricScale stretches the text horizontally.
void DrawSmoothText(int x, int y, const QString& text, Bitmap& frame, const TLyricHeaderFont& font,
                    float lyricScale = 1.0f);

// Karaoke row alignment (ComboBox5, ComboBox6 item index).
enum TLyricRowAlign { LyricAlignLeft = 0, LyricAlignCenter = 1, LyricAlignRight = 2 };

// What the lyrics of a video read of the wizard's video page and the header.
struct TLyricVideoSettings {
    int SpinEdit5 = 25;              // frames per second
    int SpinEdit12 = 2;              // karaoke rows, 1 or 2
    int SpinEdit13 = 16;             // karaoke bottom margin
    int SpinEdit14 = -36;            // first-row indent
    int ComboBox5 = LyricAlignCenter;
    int SpinEdit15 = 36;             // second-row indent
    int ComboBox6 = LyricAlignCenter;
    TLyricHeaderFont HeaderFont;     // the LRC lyrics' font
};

// The lyric state of one video: the lyrics loaded before the first frame, and
// for every frame GetLRCPos (frame index) then DrawLRC (frame).
class TSlideshowLyrics {
public:
    TLRCList LrcLyrics;              // Cursor: entries already reached
    TqzKLOKRcd KlokLyrics;
    int KlokRow1 = -1;               // line shown in each row, -1 for none
    int KlokRow2 = -1;
    TKLOKDrawStyle KlokStyle{};      // filled by the wizard
    int LyricTimeMs = 0;             // karaoke time of the current frame
    float LyricScale = 1.0f;         // horizontal scale of every lyric picture
    bool Karaoke = false;            // the lyric file is ".ksc" or ".qzklok"
    TLyricVideoSettings Settings;

    // Empties the lyrics and reads lyricFile (ReadLyrics): ".ksc" and
    // ".qzklok" as karaoke, LRC and SubRip under any name as lines; a missing
    // file leaves no lyrics. False when an existing lyric file cannot be read.
    bool LoadLyrics(const QString& lyricFile);
    // Empties the lyrics and rewinds.
    void Clear();

    // Moves the lyrics to the time of frame frameIndex.
    void GetLRCPos(int frameIndex);
    // Draws the lyrics of the current time onto a 24-bit frame.
    void DrawLRC(Bitmap& frame);

private:
    void PlaceKaraokeRows(std::int64_t t);
    // The picture of one karaoke line at LyricTimeMs; empty for no line.
    void DrawKaraokeRow(int line, Bitmap& picture);
};
