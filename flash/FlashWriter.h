#pragma once
// The movie writer the Flash build drives: eleven calls in a fixed order,
// from CreateFlash to FreeFlashObj, each but the last reporting success.
// Every picture arrives as a bmpex stream in memory. TSwfFlashWriter writes
// SWF files; tests use a recording writer.
#include "platform/DelphiMath.h"

#include <QString>

#include <cstdint>
#include <functional>

// Called by the writer while it works: the maximum, then the position.
using TFlashProgressProc = std::function<void(int max, int position)>;

class TFlashWriter {
public:
    virtual ~TFlashWriter() = default;

    virtual bool CreateFlash(int width, int height, int photoAreaWidth, int photoAreaHeight, bool jpegCompression,
                             TFlashProgressProc progress) = 0;
    virtual bool CreateLoading(TColor backColor, const std::uint8_t* data, std::uint32_t size) = 0;
    virtual bool CreateTitle(const std::uint8_t* data, std::uint32_t size, int left, int top) = 0;
    virtual bool CreatePTDH(TColor backColor, const std::uint8_t* data, std::uint32_t size) = 0;
    // gradientKind 0 horizontal, 1 vertical; size 0 = no picture; pictureMode 0 centre, 1 stretch, 2 tile.
    virtual bool CreateBackGround(TColor color1, TColor color2, int gradientKind, const std::uint8_t* data,
                                  std::uint32_t size, int pictureMode) = 0;
    virtual bool AddSound(const QString& musicFile, const QString& lyricsFile, const QString& fontName, int fontSize,
                          TColor color, bool bold, bool italic, bool underline, bool strikeOut, bool outline,
                          int outlineSize, TColor outlineColor) = 0;
    virtual bool CreateSound(int musicCount) = 0;
    // record points at byte 20 (PosX) of a TFlashSprinkleRcd; blendMode 0 normal, 1 additive, 2 colour.
    virtual bool AddSprinkle(const std::uint8_t* data, std::uint32_t size, int posX, const std::uint8_t* record,
                             bool autoZoom, bool autoZoomEx, bool autoHide, int showTime, int showTimeValue,
                             int hideTime, int hideTimeValue, int showEff, int hideEff, int showEffTM, int hideEffTM,
                             bool showWithAlpha, int blendMode, float zoomX, float zoomY) = 0;
    // fontColorRgb is the photo text colour as RGB, unlike the Windows colour values elsewhere.
    virtual bool AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect, int showEffectMs,
                          int hideEffect, int hideEffectMs, bool enlargeSmall, bool showText, const QString& text,
                          const QString& fontName, int fontSize, std::uint32_t fontColorRgb, bool bold, bool italic,
                          bool underline, bool strikeOut, bool outline, int outlineSize, TColor outlineColor) = 0;
    virtual bool FlashToFile(const QString& fileName) = 0;
    virtual void FreeFlashObj() = 0;
    // Why the last call failed, when the writer can tell; empty otherwise.
    virtual QString FailureReason() const { return QString(); }
    // The system's reason when the movie's data could not be written (a full
    // disk), after which the movie cannot be finished; empty otherwise.
    virtual QString WriteFailureReason() const { return QString(); }
};
