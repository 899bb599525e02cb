#include "tools/LayerStyleWriter.h"

#include "platform/DelphiMath.h"

#include <QSaveFile>

#include <cstring>

TLayerStyleFile259 EmptyLayerStyle()
{
    TLayerStyleFile259 style{};
    style.Head.NameLength = 10;
    std::memcpy(style.Head.Name, "LayerStyle", 10);
    style.Head.Version = 259;
    style.Opacity = 1.0;
    return style;
}

QByteArray LayerStyleBytes(const TLayerStyleFile259& style)
{
    TLayerStyleFile259 body = style;
    body.PatternOn = 0;
    body.Pattern.StreamSize = 0;
    return QByteArray(reinterpret_cast<const char*>(&body), static_cast<qsizetype>(sizeof body));
}

bool WriteLayerStyleFile(const QString& fileName, const TLayerStyleFile259& style)
{
    const QByteArray bytes = LayerStyleBytes(style);
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

namespace {

void SetStops(TGradientStyleRcd& g, std::initializer_list<std::pair<TColor, double>> stops)
{
    g.StopCount = 0;
    for (const auto& [color, share] : stops) {
        g.Stops[g.StopCount].Color = color;
        g.Stops[g.StopCount].Share = share;
        ++g.StopCount;
    }
}

// Gold: a light-to-deep gold gradient over the letters, top to bottom, in a
// thin dark-brown stroke.
TLayerStyleFile259 GoldStyle()
{
    TLayerStyleFile259 s = EmptyLayerStyle();
    s.GradientOverlayOn = 1;
    s.GradientOverlay.BlendMode = 0;
    s.GradientOverlay.GradientKind = 1;
    s.GradientOverlay.Opacity = 100;
    SetStops(s.GradientOverlay, {{RgbColor(255, 236, 140), 1.0}, {RgbColor(214, 150, 24), 0.0}});
    s.StrokeOn = 1;
    s.Stroke.BlendMode = 0;
    s.Stroke.Size = 2;
    s.Stroke.Soften = 0;
    s.Stroke.Opacity = 100;
    s.Stroke.Color = RgbColor(90, 50, 0);
    return s;
}

// Shadow: a soft black drop shadow 4 pixels down and to the right.
TLayerStyleFile259 ShadowStyle()
{
    TLayerStyleFile259 s = EmptyLayerStyle();
    s.DropShadowOn = 1;
    s.DropShadow.BlendMode = 0;
    s.DropShadow.Color = RgbColor(0, 0, 0);
    s.DropShadow.Opacity = 75;
    s.DropShadow.Spread = 0;
    s.DropShadow.Size = 3;
    // The builder takes x and y as offset + 2 m (m the larger of spread and
    // size), the block keeps the offset itself.
    s.DropShadow.OffsetX = 4 - 2 * 3;
    s.DropShadow.OffsetY = 4 - 2 * 3;
    return s;
}

// Glow: a white outer glow with a blue stroke.
TLayerStyleFile259 GlowStyle()
{
    TLayerStyleFile259 s = EmptyLayerStyle();
    s.OuterGlowOn = 1;
    s.OuterGlow.BlendMode = 0;
    s.OuterGlow.Color = RgbColor(255, 255, 255);
    s.OuterGlow.Opacity = 90;
    s.OuterGlow.Spread = 2;
    s.OuterGlow.Size = 6;
    s.StrokeOn = 1;
    s.Stroke.Size = 1;
    s.Stroke.Opacity = 100;
    s.Stroke.Color = RgbColor(20, 60, 200);
    return s;
}

}  // namespace

std::vector<TShippedTextEffect> ShippedTextEffects()
{
    return {{QStringLiteral("Gold"), GoldStyle()},
            {QStringLiteral("Shadow"), ShadowStyle()},
            {QStringLiteral("Glow"), GlowStyle()}};
}
