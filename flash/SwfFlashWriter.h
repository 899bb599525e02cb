#pragma once
// Our movie writer: the eleven calls build a Flash movie (SWF, zlib only).
//
// The calls collect pictures, music and timings; FlashToFile lays out the
// timeline and writes the file:
//   frames 1-2   the preloader: the loading animation on its colour, frame 2
//                going back to frame 1 until the last frame has arrived;
//   then         the opening once on its colour (3 s for a still picture);
//   then         the photos one after another, each with its show effect,
//                display time and hide effect, the effects computed here as
//                poses frame by frame (the movie holds no code for them); the
//                background and title behind and over them, embellishments at
//                their times, music as event sounds and each lyric line as a
//                picture at its frame;
//   last frame   back to the first photo.
// Pictures arrive as bmpex streams: 32-bit sheets go in as lossless bitmaps
// with alpha, 24-bit ones as opaque lossless bitmaps, or as JPEG when the
// movie asks for JPEG compression; a sheet of several frames becomes a sprite
// timed by its delays.
#include "media/BmpExReader.h"
#include "flash/FlashWriter.h"
#include "flash/SwfBits.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TSwfFlashWriter : public TFlashWriter {
public:
    TSwfFlashWriter();
    ~TSwfFlashWriter() override;

    bool CreateFlash(int width, int height, int photoAreaWidth, int photoAreaHeight, bool jpegCompression,
                     TFlashProgressProc progress) override;
    bool CreateLoading(TColor backColor, const std::uint8_t* data, std::uint32_t size) override;
    bool CreateTitle(const std::uint8_t* data, std::uint32_t size, int left, int top) override;
    bool CreatePTDH(TColor backColor, const std::uint8_t* data, std::uint32_t size) override;
    bool CreateBackGround(TColor color1, TColor color2, int gradientKind, const std::uint8_t* data,
                          std::uint32_t size, int pictureMode) override;
    bool AddSound(const QString& musicFile, const QString& lyricsFile, const QString& fontName, int fontSize,
                  TColor color, bool bold, bool italic, bool underline, bool strikeOut, bool outline,
                  int outlineSize, TColor outlineColor) override;
    bool CreateSound(int musicCount) override;
    bool AddSprinkle(const std::uint8_t* data, std::uint32_t size, int posX, const std::uint8_t* record,
                     bool autoZoom, bool autoZoomEx, bool autoHide, int showTime, int showTimeValue, int hideTime,
                     int hideTimeValue, int showEff, int hideEff, int showEffTM, int hideEffTM, bool showWithAlpha,
                     int blendMode, float zoomX, float zoomY) override;
    bool AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect, int showEffectMs,
                  int hideEffect, int hideEffectMs, bool enlargeSmall, bool showText, const QString& text,
                  const QString& fontName, int fontSize, std::uint32_t fontColorRgb, bool bold, bool italic,
                  bool underline, bool strikeOut, bool outline, int outlineSize, TColor outlineColor) override;
    bool FlashToFile(const QString& fileName) override;
    void FreeFlashObj() override;

    // Frames a second of the next movie (25 unless set; 1..120). Tests lower
    // it so that a browser's frame clock can be sampled frame by frame.
    void SetFrameRate(int fps);
    int FrameRate() const { return fps_; }
    // Frames of the movie FlashToFile wrote last.
    int FrameCount() const { return writtenFrames_; }
    // The frame (from 0) at which the first photo starts its show effect.
    int FirstPhotoFrame() const { return firstPhotoFrame_; }

    // Why the last call failed.
    QString ErrorText;
    QString FailureReason() const override { return ErrorText; }
    QString WriteFailureReason() const override;

    struct Movie;

private:
    bool Fail(const QString& text);
    bool Started();

    std::unique_ptr<Movie> movie_;
    int fps_;
    int writtenFrames_ = 0;
    int firstPhotoFrame_ = 0;
};

// The show or hide effect of a photo as a pose at progress p (0 = the effect's
// start, 1 its end): effects 1 to 35 of the wizard's lists, 0 chosen from
// them by the photo's number. Hiding runs the same pose backwards.
struct SwfPose {
    double Dx = 0, Dy = 0;       // offset in pixels
    double Scale = 1;            // about (AnchorX, AnchorY)
    double AnchorX = 0, AnchorY = 0;
    double Alpha = 1;
};
// box: where the photo stands (x, y, w, h) in a stage of stageW × stageH.
SwfPose PhotoEffectPose(int effect, double p, double x, double y, double w, double h, int stageW, int stageH);
// The effect a random choice (0) stands for, for the photo at index.
int PhotoEffectFor(int effect, int photoIndex);
