/*
 * Decodes a byte span into a frame sheet with per-frame delays, and answers where a frame lies and
 * how long one run lasts. ReadBmpEx checks the header, copies the delays, decodes the bitmap, then
 * tests the grid against the sheet, since that needs the decoded size. FrameRect and RunMs work
 * only from the fields it filled.
 */
#include "media/BmpExReader.h"

#include "platform/BmpStream.h"

#include <cstring>

namespace {

// Joins four little-endian bytes as unsigned, then copies the bits, so a set top bit gives a
// negative number for the range checks to reject.
std::int32_t ReadI32(const std::uint8_t* p)
{
    std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                      | (std::uint32_t(p[3]) << 24);
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

} // namespace

// With a 100-pixel sheet and 40-pixel frames there are 2 columns, so frame 3 starts at x = 40, y =
// FrameHeight. An index out of range gives an empty rectangle.
QRect TBmpExPicture::FrameRect(int i) const
{
    const int columns = Columns();
    if (columns <= 0 || i < 0 || i >= FrameCount)
        return {};
    return {(i % columns) * FrameWidth, (i / columns) * FrameHeight, FrameWidth, FrameHeight};
}

int TBmpExPicture::RunMs() const
{
    long long total = 0;
    for (std::uint16_t d : Delays)
        total += d;
    return static_cast<int>(total);
}

bool ReadBmpEx(std::span<const std::uint8_t> bytes, TBmpExPicture& picture, QString& errorText)
{
    errorText.clear();
    if (bytes.size() < BmpExHeaderSize) {
        errorText = QStringLiteral("The picture stream is shorter than its header");
        return false;
    }
    const std::int32_t frameWidth = ReadI32(bytes.data());
    const std::int32_t frameHeight = ReadI32(bytes.data() + 4);
    const std::int32_t frameCount = ReadI32(bytes.data() + 8);
    if (frameWidth < 0 || frameWidth > BmpExMaxSide || frameHeight < 0 || frameHeight > BmpExMaxSide) {
        errorText = QStringLiteral("The picture stream's frame size %1 x %2 is out of bounds")
                        .arg(frameWidth)
                        .arg(frameHeight);
        return false;
    }
    // Checked before the count sizes the delay table; a negative one would turn huge as
    // std::size_t.
    if (frameCount < 1 || frameCount > BmpExMaxFrames) {
        errorText = QStringLiteral("The picture stream claims %1 frames").arg(frameCount);
        return false;
    }
    // For 3 frames the bitmap starts at 12 + 6 = 18, and at least one byte must follow.
    const std::size_t sheetStart = BmpExHeaderSize + 2 * std::size_t(frameCount);
    if (sheetStart >= bytes.size()) {
        errorText = QStringLiteral("The picture stream ends inside its delay table");
        return false;
    }
    TBmpExPicture out;
    out.Delays.resize(std::size_t(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        const std::uint8_t* p = bytes.data() + BmpExHeaderSize + 2 * i;
        out.Delays[std::size_t(i)] = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    if (!ReadBmpStream(bytes.subspan(sheetStart), out.Sheet, BmpExMaxSide)) {
        errorText = QStringLiteral("The picture stream's bitmap cannot be read");
        return false;
    }
    if (out.Sheet.Format() != PixelFormat::pf24bit && out.Sheet.Format() != PixelFormat::pf32bit)
        out.Sheet.SetPixelFormat(PixelFormat::pf24bit);
    out.FrameWidth = frameWidth == 0 ? out.Sheet.Width() : frameWidth;
    out.FrameHeight = frameHeight == 0 ? out.Sheet.Height() : frameHeight;
    out.FrameCount = frameCount;
    // Only whole cells count: a 100 x 50 sheet of 40 x 20 frames holds 2 x 2 = 4.
    const long long cells = (long long)(out.Sheet.Width() / out.FrameWidth) * (out.Sheet.Height() / out.FrameHeight);
    if (cells < frameCount) {
        errorText = QStringLiteral("The picture stream's %1 frames do not fit its %2 x %3 sheet")
                        .arg(frameCount)
                        .arg(out.Sheet.Width())
                        .arg(out.Sheet.Height());
        return false;
    }
    // The caller's picture changes only here, so a failed read leaves it as it was.
    picture = std::move(out);
    return true;
}
