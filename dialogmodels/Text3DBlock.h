#pragma once
// The eight text lines of a 3D scene as the 3D text dialog edits them: per
// line the text, its font (name, style, character set, colour), its
// extrusion depth and whether the user set it. The enhanced wizard keeps
// them in its additional scenes' records, the embellishment dialog in its own
// model; both convert through here.
#include "platform/DelphiMath.h"

#include <QString>

#include <array>
#include <cstdint>

struct TAddSceneRcd;

inline constexpr int Text3DLineCount = 8;
inline constexpr int Text3DMaxChars = 64;

struct T3DTextLine {
    QString FontName;
    std::uint8_t FontStyle = 0;     // bold 1, italic 2, underline 4, strike-out 8
    std::uint8_t FontCharSet = 0;
    TColor FontColor = 0;
    QString Text;
    bool TextSet = false;           // set by the user: the scene's own value no longer counts
    float TextDepth = 0.5f;
    bool operator==(const T3DTextLine&) const = default;
};
using T3DTextBlock = std::array<T3DTextLine, Text3DLineCount>;

T3DTextBlock TextBlockOf(const TAddSceneRcd& record);
// Writes all eight lines (texts and font names cut to 64 characters).
void StoreTextBlock(const T3DTextBlock& block, TAddSceneRcd& record);

// A depth as the dialog shows it: at most three decimals, no trailing zeros
// ("0.5", "0.123", "2").
QString DepthText(float depth);
// A depth edit's value; false for a text that is no decimal number.
bool ReadDepthText(const QString& text, float& depth);
// The message of a depth edit that is no number.
QString InvalidDepthText(const QString& text);
