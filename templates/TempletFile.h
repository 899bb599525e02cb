#pragma once
// The album template file (".albumtemplet"): one INI section "[RadedoVIV]"
// holding key=value lines in the album code page (GB18030), each line ended by
// CR LF. This is the writing side: TqzFastIniWrite builds the whole text in
// memory and writes it in one go, beside the target and then renamed over it,
// so a failed save never leaves half a template. The value encodings (font
// styles, floating-point text) live here too, so the writer and the reader
// share one definition of them.
#include "platform/DelphiMath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

inline const QString TempletSection = QStringLiteral("RadedoVIV");
inline const QString TempletExt = QStringLiteral(".albumtemplet");
inline const QString TempletFilter = QStringLiteral("Album template (*.albumtemplet)|*.albumtemplet");
inline const QString TempletIncompleteText = QStringLiteral("Template files saved data is not complete!");

// Font style flags as the records keep them (one bit each).
inline constexpr std::uint8_t FontBold = 1;
inline constexpr std::uint8_t FontItalic = 2;
inline constexpr std::uint8_t FontUnderline = 4;
inline constexpr std::uint8_t FontStrikeOut = 8;

// A style as one integer, one byte per flag: bold in bits 24-31, italic 16-23,
// underline 8-15, strike-out 0-7 (each byte 1 when set).
std::int32_t PackFontStyle(std::uint8_t style);
// The style of a packed integer: a flag is set only when its byte is exactly 1.
std::uint8_t UnpackFontStyle(std::int32_t value);

// A single-precision value widened and written with 15 significant digits and
// "." (0.1f -> "0.100000001490116", 1 -> "1") into buffer (at least 32 bytes);
// returns the length.
int TempletFloatChars(float value, char* buffer);

// Text in the album code page; ASCII text without a round through the codec.
QByteArray TempletEncode(const QString& text);

// The warning shown when the target's file system has less room than the text.
QString TempletDiskSpaceText(const QString& fileName);

class TqzFastIniWrite {
public:
    // Starts a new text for fileName with the section line.
    void Init(const QString& fileName);
    // The five media controls ("Edit2", "Edit3", "Edit4", "Edit7", "ComboBox28",
    // compared with case) are made relative to the template's folder first.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, std::int32_t value);
    void WriteBool(const QString& section, const QString& ident, bool value);
    // Appends a line as it stands (no relative path), the form the key tables use.
    void WriteLine(const QString& ident, const QString& value);
    // The same with the key and value already in the album code page.
    void WriteBytes(QByteArrayView ident, QByteArrayView value);

    // Writes the text: a warning (through Warning) when the target's file system
    // has less free room than the text, then the file, beside and renamed. False
    // with ErrorText when it could not be written or came out short. The lines
    // are freed in either case.
    bool Save();

    const QString& FileName() const { return fileName_; }
    // The lines written so far (decoded; for checks, not for speed).
    QStringList Lines() const;
    // The file's text as Save writes it (lines joined with CR LF, the last too).
    QString Text() const;

    QString ErrorText;
    // Free bytes of the file system holding a path (tests shrink it).
    std::function<std::int64_t(const QString&)> DiskFree;
    // Shows the disk-space warning; the save goes on afterwards.
    std::function<void(const QString&)> Warning;

private:
    QString fileName_;
    QByteArray text_;   // the lines in the album code page, each ended by CR LF
};
