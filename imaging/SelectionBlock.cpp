// The stored selection of a layered document: a 20-byte head ("SEL", kind,
// point count, origin), then the shape's points or a mask picture.
#include "imaging/QzlRecords.h"
#include "imaging/kdImageVcl.h"
#include "platform/BmpStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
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
        if (count > 0) // an empty vector has no storage to copy into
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
    auto sel = std::make_unique<StoredSelection>();
    if (!ParseSelection(stream, *sel))
        return false;
    // The selection held so far comes back when the shape cannot be built.
    auto saved = std::make_unique<TSelRgn>(std::move(SelRgn));
    SelRgn.Left = sel->Head.Left;
    SelRgn.Top = sel->Head.Top;
    SelRgn.Kind = static_cast<std::uint8_t>(sel->Head.Kind);
    SelRgn.Active = true;
    if (sel->Head.Kind == 4) {
        SelRgn.Mask = std::make_unique<TqzBitmapEx>(std::move(sel->Mask));
        return true;
    }
    // Shape points are stored from the origin; the mask is built on the
    // current layer, in its coordinates.
    const bool layer = CurrLayerID >= 0 && CurrLayerID < LayersCount;
    const std::int64_t dx = layer ? std::int64_t(SelRgn.Left) - Layers[std::size_t(CurrLayerID)].Left : 0;
    const std::int64_t dy = layer ? std::int64_t(SelRgn.Top) - Layers[std::size_t(CurrLayerID)].Top : 0;
    auto clampInt = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    for (std::size_t i = 0; i < sel->Points.size(); ++i)
        SelRgn.Points[i] = QPoint(clampInt(sel->Points[i].X + dx), clampInt(sel->Points[i].Y + dy));
    SelRgn.PointCount = static_cast<std::int32_t>(sel->Points.size());
    SelRgn.CornerWidth = sel->CornerWidth;
    SelRgn.CornerHeight = sel->CornerHeight;
    if (!layer || !BuildSelectionMask(CurrLayerID, 0, 0, 0, SelRgn.Smooth)) {
        SelRgn = std::move(*saved);
        return false;
    }
    return true;
}
