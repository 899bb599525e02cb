// 3D text layers of the layered image component drawn by this engine's 3D
// text renderer once the hook is installed, and flat before.
#include "gl/Text3DHook.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

namespace {

TTextLayerRcd Text3D(const QString& text, int size, int smooth)
{
    TTextLayerRcd info{};
    SetRecordText(info, text);
    info.FontName.Set(QStringLiteral("DejaVu Sans"));
    info.Color = RgbColor(255, 0, 0);
    info.Size = size;
    info.Layout = 7;
    info.Smooth = static_cast<std::uint8_t>(smooth);
    return info;
}

struct Ink {
    int opaque = 0;
    int lit = 0; // opaque pixels whose colour is not the flat text colour
};

Ink Measure(const TkdLayer& layer)
{
    Ink ink;
    for (int y = 0; y < layer.Alpha->Height(); ++y)
        for (int x = 0; x < layer.Alpha->Width(); ++x) {
            if (layer.Alpha->ScanLine(y)[x] < 200)
                continue;
            ++ink.opaque;
            const std::uint8_t* p = layer.Bitmap->ScanLine(y) + 3 * x;
            ink.lit += !(p[0] == 0 && p[1] == 0 && p[2] == 255);
        }
    return ink;
}

} // namespace

TEST(Text3DLayer, DrawnInThreeDOnceTheHookIsInstalled)
{
    SetRender3DTextHook({});
    TkdImageVcl doc;
    ASSERT_TRUE(doc.NewImage(true, RgbColor(255, 255, 255), 24, 300, 200));

    // Without the renderer: flat text, exactly the text colour, the width of
    // the glyphs.
    ASSERT_TRUE(doc.AddTextLayer(0, 0, Text3D(QStringLiteral("■"), 30, 0)));
    const TkdLayer& flat = doc.Layers[1];
    const Ink flatInk = Measure(flat);
    EXPECT_GT(flatInk.opaque, 100);
    EXPECT_EQ(flatInk.lit, 0);
    EXPECT_GT(flatInk.opaque, 0.85 * flat.Alpha->Width() * flat.Alpha->Height());

    // With it: the extruded square as the renderer turned it, still a text
    // layer, cropped to its ink; supersampled as well.
    InstallText3DHook();
    ASSERT_TRUE(HasRender3DTextHook());
    for (const int smooth : {0, 1}) {
        TTextLayerRcd info = Text3D(QStringLiteral("■"), 30, smooth);
        ASSERT_TRUE(doc.AddTextLayer(0, 0, info));
        TkdLayer& solid = doc.Layers[static_cast<std::size_t>(doc.LayersCount - 1)];
        solid.TextOutline.Marker = TextOutlineMarker;
        solid.TextOutline.Depth = 5;
        solid.TextOutline.RotateZ = 45;
        ASSERT_TRUE(doc.RenderTextLayer(doc.LayersCount - 1));
        EXPECT_EQ(solid.Kind, 1);
        const Ink ink = Measure(solid);
        EXPECT_GT(ink.opaque, flatInk.opaque / 2) << smooth;
        // Turned by 45 degrees about the view axis the square is a diamond:
        // it fills about half of its box, the flat square nearly all of its.
        const double box = double(solid.Alpha->Width()) * solid.Alpha->Height();
        EXPECT_GT(ink.opaque, 0.35 * box) << smooth;
        EXPECT_LT(ink.opaque, 0.65 * box) << smooth;
        // Cropped: ink on the first and last rows.
        const auto rowInk = [&](int y) {
            for (int x = 0; x < solid.Alpha->Width(); ++x)
                if (solid.Alpha->ScanLine(y)[x])
                    return true;
            return false;
        };
        EXPECT_TRUE(rowInk(0)) << smooth;
        EXPECT_TRUE(rowInk(solid.Alpha->Height() - 1)) << smooth;
    }
    SetRender3DTextHook({});
}
