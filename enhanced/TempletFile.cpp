/*
 * Collects a template as key=value lines in memory and writes them out in one go. Init names the
 * target and puts the section header first, the typed writers append one line each through
 * WriteLine, and Save encodes the joined text, replaces the file and checks its size. The free
 * functions turn font styles, floats and multi-line values into text that fits on one such line.
 */
#include "enhanced/TempletFile.h"

#include "app/Settings.h"
#include "platform/TextCodec.h"

#include <QSaveFile>

// Gives each style its own byte holding 0 or 1, bold highest and strikeout lowest. Bold with
// underline gives 0x01000100, which is 16777472.
std::int32_t PackFontStyle(std::uint8_t style)
{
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

// A byte counts as set only when it is exactly 1; any other value, such as 2 or 0xFF, reads as not
// set.
std::uint8_t UnpackFontStyle(std::int32_t value)
{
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

// Fifteen digits show the float's exact neighbourhood rather than its short form: 0.1f is written
// as 0.100000001490116.
QString TempletFloatText(float value)
{
    return QString::number(static_cast<double>(value), 'g', 15);
}

// A line break inside a value would end its line early and turn the rest into a separate entry.
// Each character is replaced on its own, so a CR LF pair becomes two spaces.
QString TempletValueText(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString text = value;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString TempletDiskSpaceText(const QString& fileName)
{
    return fileName.left(2).toUpper() +
           QStringLiteral("Insufficient disk space, delete unneeded files, click \"OK\" to save.");
}

void TqzFastIniWrite::Init(const QString& fileName)
{
    fileName_ = fileName;
    lines_.clear();
    lines_.append(QLatin1Char('[') + TempletSection + QLatin1Char(']'));
    ErrorText.clear();
}

void TqzFastIniWrite::WriteLine(const QString& ident, const QString& value)
{
    lines_.append(ident + QLatin1Char('=') + TempletValueText(value));
}

// The section argument is ignored, since everything goes under the header Init wrote. The listed
// keys are stored as paths relative to the template file, so Init must have set the file name.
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

void TqzFastIniWrite::WriteFloat(const QString&, const QString& ident, float value)
{
    WriteLine(ident, TempletFloatText(value));
}

QString TqzFastIniWrite::Text() const
{
    if (lines_.isEmpty())
        return QString();
    return lines_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TqzFastIniWrite::Save()
{
    const QByteArray bytes = EncodeLocal(Text());
    // Emptied before the outcome is known, so after a failed save Init and all the writes have to
    // run again.
    lines_.clear();
    ErrorText.clear();

    const std::int64_t free = DiskFree ? DiskFree(fileName_) : GetPathDiskFree(fileName_);
    // A negative figure skips the check, and the warning does not stop the save.
    if (free >= 0 && free < bytes.size() && Warning)
        Warning(TempletDiskSpaceText(fileName_));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure up
    // to then keeps the old file. A failed write also makes commit return false.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorText = file.errorString();
        return false;
    }
    file.write(bytes);
    if (!file.commit()) {
        ErrorText = TempletIncompleteText;
        return false;
    }
    // Allows a shortfall of up to 3 bytes: for 100 bytes, 97 on disk passes and 96 fails.
    if (GetFileSize64(fileName_) < bytes.size() - 3) {
        ErrorText = TempletIncompleteText;
        return false;
    }
    return true;
}
