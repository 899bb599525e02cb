/*
 * Stands in for a real movie writer: each overridden call turns its arguments into text, and
 * Record appends them to Calls and decides the result. Tests set the failures beforehand, run the
 * code that drives a writer, then look up calls by name and occurrence. No movie is built; only
 * FlashToFile touches the disk, with a three-byte file.
 */
#include "tests/flash/RecordingFlashWriter.h"

#include <QFile>

#include <cstring>

namespace {

// Flags become "1" or "0", so that expected argument lists can be written as plain strings.
QString B(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Taking long long lets int and unsigned 32-bit arguments through with their values intact.
QString N(long long v)
{
    return QString::number(v);
}

}  // namespace

QStringList TRecordingFlashWriter::Names() const
{
    QStringList names;
    for (const TRecordedCall& c : Calls)
        names.append(c.Name);
    return names;
}

// Occurrences count from 0. The countdown runs only on a matching name, since && skips it
// otherwise: with occurrence 1 the first match lowers it to 0 and the second is returned. The
// pointer leads into Calls, so a further recorded call may invalidate it.
const TRecordedCall* TRecordingFlashWriter::Find(const QString& name, int occurrence) const
{
    for (const TRecordedCall& c : Calls)
        if (c.Name == name && occurrence-- == 0)
            return &c;
    return nullptr;
}

QStringList TRecordingFlashWriter::ArgsOf(const QString& name, int occurrence) const
{
    const TRecordedCall* c = Find(name, occurrence);
    // The marker tells a call that was never made from one without arguments, such as
    // FreeFlashObj, whose list is empty.
    return c ? c->Args : QStringList{QStringLiteral("<no call>")};
}

int TRecordingFlashWriter::Count(const QString& name) const
{
    return static_cast<int>(Names().count(name));
}

bool TRecordingFlashWriter::Record(const QString& name, QStringList args, const std::uint8_t* data,
                                   std::uint32_t size)
{
    TRecordedCall c;
    c.Name = name;
    c.Args = std::move(args);
    // The bytes are copied, so the record stays valid after the caller releases its buffer.
    if (data && size > 0)
        c.Data = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Stored before the result is decided, so calls that are made to fail appear in Calls too.
    Calls.push_back(c);
    return !FailingCalls.contains(name);
}

bool TRecordingFlashWriter::CreateFlash(int width, int height, int photoAreaWidth, int photoAreaHeight,
                                        bool jpegCompression, TFlashProgressProc progress)
{
    // Reports progress once, even if the call is set to fail, so that the caller's callback gets
    // exercised; the callback itself is not recorded.
    if (progress)
        progress(10, 1);
    return Record(QStringLiteral("CreateFlash"),
                  {N(width), N(height), N(photoAreaWidth), N(photoAreaHeight), B(jpegCompression)});
}

bool TRecordingFlashWriter::CreateLoading(TColor backColor, const std::uint8_t* data, std::uint32_t size)
{
    return Record(QStringLiteral("CreateLoading"), {N(backColor), N(size)}, data, size);
}

bool TRecordingFlashWriter::CreateTitle(const std::uint8_t* data, std::uint32_t size, int left, int top)
{
    return Record(QStringLiteral("CreateTitle"), {N(size), N(left), N(top)}, data, size);
}

bool TRecordingFlashWriter::CreatePTDH(TColor backColor, const std::uint8_t* data, std::uint32_t size)
{
    return Record(QStringLiteral("CreatePTDH"), {N(backColor), N(size)}, data, size);
}

bool TRecordingFlashWriter::CreateBackGround(TColor color1, TColor color2, int gradientKind,
                                             const std::uint8_t* data, std::uint32_t size, int pictureMode)
{
    return Record(QStringLiteral("CreateBackGround"),
                  {N(color1), N(color2), N(gradientKind), N(size), N(pictureMode)}, data, size);
}

bool TRecordingFlashWriter::AddSound(const QString& musicFile, const QString& lyricsFile, const QString& fontName,
                                     int fontSize, TColor color, bool bold, bool italic, bool underline,
                                     bool strikeOut, bool outline, int outlineSize, TColor outlineColor)
{
    return Record(QStringLiteral("AddSound"),
                  {musicFile, lyricsFile, fontName, N(fontSize), N(color), B(bold), B(italic), B(underline),
                   B(strikeOut), B(outline), N(outlineSize), N(outlineColor)});
}

bool TRecordingFlashWriter::CreateSound(int musicCount)
{
    return Record(QStringLiteral("CreateSound"), {N(musicCount)});
}

bool TRecordingFlashWriter::AddSprinkle(const std::uint8_t* data, std::uint32_t size, int posX,
                                        const std::uint8_t* record, bool autoZoom, bool autoZoomEx, bool autoHide,
                                        int showTime, int showTimeValue, int hideTime, int hideTimeValue,
                                        int showEff, int hideEff, int showEffTM, int hideEffTM, bool showWithAlpha,
                                        int blendMode, float zoomX, float zoomY)
{
    // The zoom factors are written in QString's default number format, so 1.0f reads "1" and 0.5f
    // reads "0.5".
    const bool ok = Record(QStringLiteral("AddSprinkle"),
                           {N(size), N(posX), B(autoZoom), B(autoZoomEx), B(autoHide), N(showTime),
                            N(showTimeValue), N(hideTime), N(hideTimeValue), N(showEff), N(hideEff), N(showEffTM),
                            N(hideEffTM), B(showWithAlpha), N(blendMode), QString::number(zoomX),
                            QString::number(zoomY)},
                           data, size);
    // The pointer received stands for the record from FlashSprinkleWriterOffset on, not from its
    // start, so the bytes are put back at that offset and the fields before it stay zero. The
    // caller must supply the whole remainder of the record. Calls.back() is this very call,
    // because Record appends even when it returns false.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&Calls.back().Record) + FlashSprinkleWriterOffset, record,
                sizeof(TFlashSprinkleRcd) - FlashSprinkleWriterOffset);
    return ok;
}

bool TRecordingFlashWriter::AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect,
                                     int showEffectMs, int hideEffect, int hideEffectMs, bool enlargeSmall,
                                     bool showText, const QString& text, const QString& fontName, int fontSize,
                                     std::uint32_t fontColorRgb, bool bold, bool italic, bool underline,
                                     bool strikeOut, bool outline, int outlineSize, TColor outlineColor)
{
    const bool ok =
        Record(QStringLiteral("AddPhoto"),
               {N(displayMs), N(showEffect), N(showEffectMs), N(hideEffect), N(hideEffectMs), B(enlargeSmall),
                B(showText), text, fontName, N(fontSize), N(fontColorRgb), B(bold), B(italic), B(underline),
                B(strikeOut), B(outline), N(outlineSize), N(outlineColor)},
               data, size);
    // The current call is already in Calls, so the count starts at 1: with FailAddPhotoNumber 2
    // the first photo succeeds, the second fails and the third succeeds again.
    return ok && Count(QStringLiteral("AddPhoto")) != FailAddPhotoNumber;
}

bool TRecordingFlashWriter::FlashToFile(const QString& fileName)
{
    // A call set to fail returns before the file is opened, so an existing target stays as it was.
    if (!Record(QStringLiteral("FlashToFile"), {fileName}))
        return false;
    QFile f(fileName);
    // Just the signature of an uncompressed SWF, enough for the caller to find a file that is not
    // empty.
    return f.open(QIODevice::WriteOnly) && f.write("FWS") == 3;
}

void TRecordingFlashWriter::FreeFlashObj()
{
    Record(QStringLiteral("FreeFlashObj"), {});
}
