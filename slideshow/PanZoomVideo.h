#pragma once
// The pan-and-zoom video: every photo, scaled to cover the whole frame,
// glides from one corner alignment to the opposite one while it fades in
// over the previous picture. An optional title page opens the video and a
// line of synchronised lyrics can be drawn at the bottom of every frame.
//
// The renderer knows no widget: the wizard fills the settings, hands in the
// photos and the compressor choice, and receives progress through a
// callback. Photos are decoded one at a time, so memory does not grow with
// their number.
#include "media/AviWriter.h"
#include "media/LrcLyrics.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

// What the wizard says when the video file cannot be made: the file and,
// on a line of its own, the system's reason.
QString PanZoomCreateFailedText(const QString& fileName, const QString& reason);

// Text with smooth edges on a 24-bit bitmap, the top-left corner of its cell
// at (x, y). Fonts of at most 10 points are drawn plainly; larger ones are
// drawn at four times their size into a grey mask, reduced 4 x 4 and blended
// in the colour (below 16 points the mask is strengthened, as small text
// would otherwise look faint).
void TextOutSmooth(Bitmap& target, int x, int y, const QString& text, const QFont& font, TColor color);
// The size of the text's cell in the font, as TextOutSmooth places it.
QSize SmoothTextSize(const QString& text, const QFont& font);

// The size a w x h photo is scaled to so that it covers a frameW x frameH
// frame, larger than the frame in at most one direction.
QSize PanZoomCoverSize(int w, int h, int frameW, int frameH);

// Start and end of the scaled photo's top-left corner for the corner choice
// 0 to 3.
struct TPanZoomPath {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
TPanZoomPath PanZoomCameraPath(int corner, int frameW, int frameH, int photoW, int photoH);


// The compressor names to preselect, best first: the first name containing
// "xvid", else "divx", else "mpeg" (any case); -1 when none does.
int PreferredCompressorIndex(const std::vector<QString>& names);

struct TPanZoomSettings {
    int Width = 640;
    int Height = 480;
    int FramesPerSecond = 25;
    int SecondsPerPhoto = 3;
    bool TitlePage = true;
    QString Title;
    bool ShowDate = true;
    QString Date;
    QFont TitleFont;
    TColor TitleColor = RgbColor(255, 255, 255);
    QFont DateFont;
    TColor DateColor = RgbColor(255, 255, 255);
    QFont LyricFont;
    TColor LyricColor = RgbColor(255, 255, 255);
    // The title page's background and the frame before the first photo.
    TColor Background = RgbColor(0, 0, 0);
};

class TPanZoomVideo {
public:
    TPanZoomSettings Settings;
    // The album's photos: their number and the JPEG bytes of one.
    int PhotoCount = 0;
    std::function<QByteArray(int index)> PhotoJpeg;
    // Photos shown again from the album's start after the last one, so that
    // the video lasts as long as its music.
    int ExtraPhotos = 0;
    // The lyrics drawn on the frames; empty for none.
    TLRCList Lyrics;
    // Fixes the corner choices; without it they are seeded from the clock.
    std::optional<std::uint32_t> RandomSeed;

    // Frames written so far and the total, after every frame.
    std::function<void(int done, int total)> OnProgress;
    // Set to stop the rendering; it then fails with an empty ErrorText.
    bool Stop = false;

    // Frames of one photo (and of the title page).
    int FramesPerPhoto() const;
    // Frames of the whole video, title page included.
    std::int64_t AcAviFrameCount() const;
    // The photos to add so that a video of photoCount photos reaches the
    // music's length: (L - V) div (s x 1000), V the photos' time.
    static int LengtheningPhotos(int photoCount, int secondsPerPhoto, std::int64_t musicMs);

    // Creates fileName as an AVI of the frame size at the exact frame rate,
    // lets chooseCompressor fill the writer's options (false: cancelled, the
    // rendering ends with an empty ErrorText), writes every frame and closes
    // the file. False with ErrorText on failure.
    bool MakeAviVideo(TqzAviClass& writer, const QString& fileName,
                      const std::function<bool(TqzAviClass&)>& chooseCompressor = {});

    // The lyric cursor for frame q: at most one line is passed a frame.
    void GetLRCPos(int q);
    // Draws the current lyric line centred 10 pixels above the bottom.
    void DrawLRC(Bitmap& frame) const;
    // The title page on a frame filled with the background.
    void DrawTitlePage(Bitmap& frame) const;

    // The corner choice (0 to 3) of every photo of the last rendering.
    std::vector<int> Corners;
    QString ErrorText;
    // The failure was the file's: it could not be created (ErrorText names
    // it with the system's reason).
    bool CreateFailed = false;
    // The file refused the frames (a full disk): WriteReason is the system's
    // reason, ErrorText the video's own words.
    bool WriteFailed = false;
    QString WriteReason;

private:
    bool AddPhoto(TqzAviClass& writer, int index, Bitmap& frame, int& q);
    bool AddFrame(TqzAviClass& writer, const Bitmap& frame, int& q);
    // Frame q: moves the lyric cursor, writes the frame through add and
    // reports progress. False on a failure (ErrorText set) or a stop.
    bool WriteFrame(int& q, const std::function<bool()>& add);
    std::mt19937 Random;
    std::int64_t Total = 0;
    // Kept from photo to photo during a rendering, so that pictures of one
    // size take no fresh memory each time: the scaled photo, and the picture
    // the last frame of a photo is blended into.
    Bitmap Scaled;
    Bitmap Spare;
};
