/*
 * Builds the text of an album template in memory as code-page bytes and saves it in one go; the
 * encodings of values shared with the reader live here too. Init must come first, since it sets
 * the target name and the section line. The typed writes turn their value into text and pass
 * through WriteLine to WriteBytes, which appends one line. Save moves the bytes out of the object,
 * so another save needs a new Init and its lines again.
 */
#include "templates/TempletFile.h"

#include "album/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <utility>

std::int32_t PackFontStyle(std::uint8_t style)
{
    // Bold with underline, style 5, gives 2^24 + 2^8 = 16777472.
    std::uint32_t packed = 0;
    if (style & FontBold)
        packed |= 1u << 24;
    if (style & FontItalic)
        packed |= 1u << 16;
    if (style & FontUnderline)
        packed |= 1u << 8;
    if (style & FontStrikeOut)
        packed |= 1u;
    return static_cast<std::int32_t>(packed);
}

std::uint8_t UnpackFontStyle(std::int32_t value)
{
    // Shifting as unsigned keeps the sign of a negative integer out of the bytes. 16777472 unpacks
    // to style 5 again, while 0x02000000 sets nothing, as its top byte is 2.
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint8_t style = 0;
    if (((bits >> 24) & 0xFF) == 1)
        style |= FontBold;
    if (((bits >> 16) & 0xFF) == 1)
        style |= FontItalic;
    if (((bits >> 8) & 0xFF) == 1)
        style |= FontUnderline;
    if ((bits & 0xFF) == 1)
        style |= FontStrikeOut;
    return style;
}

int TempletFloatChars(float value, char* buffer)
{
    // to_chars ignores the locale and adds no terminating zero, so callers must use the returned
    // length.
    const auto result =
        std::to_chars(buffer, buffer + 32, static_cast<double>(value), std::chars_format::general, 15);
    return static_cast<int>(result.ptr - buffer);
}

QByteArray TempletEncode(const QString& text)
{
    // A single character beyond ASCII sends the whole text through the codec.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return EncodeLocal(text);
    return text.toLatin1();
}

QString TempletDiskSpaceText(const QString& fileName)
{
    // The place short of room leads the text: a drive letter where the name
    // has one, else the folder the template goes into.
    const bool drive = fileName.size() >= 2 && fileName[1] == QLatin1Char(':') && fileName[0].isLetter();
    // The drive form already ends in its colon, so the separator is added to a folder only: "d:\a"
    // leads with "D:".
    const QString place = drive ? fileName.left(2).toUpper()
                                : QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()) + QStringLiteral(": ");
    return place + QStringLiteral("Insufficient disk space, delete unneeded files, click \"OK\" to save.");
}

void TqzFastIniWrite::Init(const QString& fileName)
{
    fileName_ = fileName;
    text_.clear();
    text_.reserve(1 << 16);
    text_.append('[').append(TempletSection.toLatin1()).append("]\r\n");
    ErrorText.clear();
}

void TqzFastIniWrite::WriteBytes(QByteArrayView ident, QByteArrayView value)
{
    text_.append(ident).append('=');
    // The scan for line breaks starts here, after the key and "=". A break left in the value would
    // end the line early; "a", CR, LF, "b" becomes "a", two spaces, "b".
    const qsizetype start = text_.size();
    text_.append(value);
    // CR and LF never occur inside a character of the album code page, so a
    // byte-wise replacement keeps every other character whole.
    if (value.contains('\r') || value.contains('\n'))
        for (qsizetype i = start; i < text_.size(); ++i)
            if (text_[i] == '\r' || text_[i] == '\n')
                text_[i] = ' ';
    text_.append("\r\n");
}

void TqzFastIniWrite::WriteLine(const QString& ident, const QString& value)
{
    WriteBytes(TempletEncode(ident), TempletEncode(value));
}

void TqzFastIniWrite::WriteString(const QString&, const QString& ident, const QString& value)
{
    static const QStringList relativeKeys{QStringLiteral("Edit2"), QStringLiteral("Edit3"), QStringLiteral("Edit4"),
                                          QStringLiteral("Edit7"), QStringLiteral("ComboBox28")};
    WriteLine(ident, relativeKeys.contains(ident) ? MakeRelativePath(fileName_, value) : value);
}

void TqzFastIniWrite::WriteInteger(const QString&, const QString& ident, std::int32_t value)
{
    WriteLine(ident, QString::number(value));
}

void TqzFastIniWrite::WriteBool(const QString&, const QString& ident, bool value)
{
    WriteLine(ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TqzFastIniWrite::Text() const
{
    return DecodeLocal(text_);
}

QStringList TqzFastIniWrite::Lines() const
{
    // The text ends with CR LF, so the split yields an empty last part that is no line.
    QStringList lines = Text().split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool TqzFastIniWrite::Save()
{
    const QByteArray bytes = std::move(text_);
    text_ = QByteArray();
    ErrorText.clear();

    // A negative result means no known figure and skips the warning.
    const std::int64_t free = DiskFree ? DiskFree(fileName_) : GetPathDiskFree(fileName_);
    if (free >= 0 && free < bytes.size() && Warning)
        Warning(TempletDiskSpaceText(fileName_));

    // A template that cannot be written is named with the system's reason.
    TOutputFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorText = CannotWriteText(fileName_, DeviceReason(file));
        return false;
    }
    // The reason goes with the write that failed: commit forgets it.
    if (file.write(bytes) != bytes.size() || !file.commit(NoStop)) {
        ErrorText = WriteFailureText(TempletIncompleteText, fileName_, DeviceReason(file));
        return false;
    }
    // Up to three bytes may be missing: of 1000 bytes, a file of 997 passes and one of 996 fails.
    if (GetFileSize64(fileName_) < bytes.size() - 3) {
        ErrorText = TempletIncompleteText;
        return false;
    }
    return true;
}
