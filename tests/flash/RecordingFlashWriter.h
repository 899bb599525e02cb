/*
 * Declares the recording writer and the entry it keeps for each call. Code under test sees only
 * the TFlashWriter interface, while the test holds the concrete object, sets its failure fields
 * before the run and reads the log afterwards. The log is never cleared by the class, so
 * occurrences go on counting if one object serves several runs.
 */
#pragma once
// A movie writer that keeps every call with its arguments, and fails the
// calls a test names.
#include "flash/FlashSprinkleRcd.h"
#include "flash/FlashWriter.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

struct TRecordedCall {
    QString Name;
    // In the order of the parameters, numbers in decimal and flags as 1 or 0; tests compare by
    // position.
    QStringList Args;      // every argument but the data, as text
    // Empty both when the call has no data and when it was given a null pointer or size 0.
    QByteArray Data;       // the bmpex stream, when the call has one
    // Zero for calls other than AddSprinkle, and zero in the leading bytes that the writer is not
    // handed.
    TFlashSprinkleRcd Record{};  // AddSprinkle: the record, bytes 20 on as received
};

class TRecordingFlashWriter : public TFlashWriter {
public:
    // In the order made, failed calls included, so it also shows whether the caller went on after
    // a failure.
    std::vector<TRecordedCall> Calls;
    // Fails each call of a listed name, not just one. FreeFlashObj returns nothing, so listing it
    // has no effect.
    QSet<QString> FailingCalls;
    // The default -1 matches no call, as the count is at least 1 when compared.
    int FailAddPhotoNumber = -1;  // 1-based AddPhoto call that fails

    QStringList Names() const;
    QStringList ArgsOf(const QString& name, int occurrence = 0) const;
    int Count(const QString& name) const;
    const TRecordedCall* Find(const QString& name, int occurrence = 0) const;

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

private:
    // The one place where the overrides add to the log; it returns false if the name is in
    // FailingCalls. Data may be left out for calls that carry none.
    bool Record(const QString& name, QStringList args, const std::uint8_t* data = nullptr, std::uint32_t size = 0);
};
