// The stored selection of a layered document: a 20-byte head ("SEL", kind,
// point count, origin), then the shape's points or a mask picture.
#include "imaging/QzlRecords.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"

#include <cstring>
#include <vector>

namespace {

struct StoredSelection {
    TSelBlockHead Head{};
    std::vector<TContourPoint> Points; // relative to the origin
    std::int32_t CornerWidth = 0;
    std::int32_t CornerHeight = 0;
    Bitmap Mask;                       // kind 4
};

// The whole block checked and taken apart; nothing is changed yet.
bool ParseSelection(const QByteArray& stream, StoredSelection& sel)
{
    const auto size = static_cast<std::size_t>(stream.size());
    if (size < sizeof(TSelBlockHead))
        return false;
    std::memcpy(&sel.Head, stream.constData(), sizeof sel.Head);
    if (sel.Head.Magic.Len != 3 || std::memcmp(sel.Head.Magic.Chars, "SEL", 3) != 0)
        return false;
    const char* body = stream.constData() + sizeof(TSelBlockHead);
    const std::size_t left = size - sizeof(TSelBlockHead);
    auto takePoints = [&](std::size_t count) {
        sel.Points.resize(count);
        std::memcpy(sel.Points.data(), body, count * sizeof(TContourPoint));
    };
    switch (sel.Head.Kind) {
    case 0:
    case 1:
    case 2: {
        if (left < SelBlockBoxBytes)
            return false;
        takePoints(2);
        std::memcpy(&sel.CornerWidth, body + 16, 4);
        std::memcpy(&sel.CornerHeight, body + 20, 4);
        return true;
    }
    case 3:
    case 5:
        if (sel.Head.PointCount > SelBlockPointMax || sel.Head.PointCount * sizeof(TContourPoint) > left)
            return false;
        takePoints(sel.Head.PointCount);
        return true;
    case 4:
        if (!ReadBmpStream(QByteArray::fromRawData(body, static_cast<qsizetype>(left)), sel.Mask))
            return false;
        if (sel.Mask.Format() == PixelFormat::pf8bit && !IsGrayPalette(sel.Mask.Palette()))
            sel.Mask.SetPixelFormat(PixelFormat::pf24bit);
        ApplyGrayPalette(sel.Mask);
        return !sel.Mask.IsEmpty();
    default:
        return false;
    }
}

} // namespace

bool TkdImageVcl::ReadSelectionBlock(const QByteArray& stream)
{
    StoredSelection sel;
    if (!ParseSelection(stream, sel))
        return false;
    if (sel.Head.Kind != 4)
        return false; // shapes become masks through the selection tools
    SelRgn.Left = sel.Head.Left;
    SelRgn.Top = sel.Head.Top;
    SelRgn.Kind = static_cast<std::uint8_t>(sel.Head.Kind);
    SelRgn.Mask = std::make_unique<TqzBitmapEx>(std::move(sel.Mask));
    SelRgn.Active = true;
    return true;
}
