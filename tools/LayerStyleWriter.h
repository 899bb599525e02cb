#pragma once
// Layer style files (".style", version 259) for the material beside the
// program: "null.style", the style without any effect that the text-effect
// lists take for their first entry, and the text effects of "Text effects/".
// The program only reads these files (TkdImageVcl::LoadLayerStyle).
#include "imaging/QzlRecords.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A version-259 style: head "LayerStyle" 259, opacity 1.0, blend mode 0,
// every effect and the pattern off.
TLayerStyleFile259 EmptyLayerStyle();

// The file's bytes: the 6,135-byte body as it stands, with the pattern
// switched off and its stream size 0 (these files carry no pattern picture).
QByteArray LayerStyleBytes(const TLayerStyleFile259& style);

// Writes the style beside fileName and renames it into place; false on
// failure (nothing left behind).
bool WriteLayerStyleFile(const QString& fileName, const TLayerStyleFile259& style);

// The text effects shipped in "Text effects/": name (the file's base name)
// and style.
struct TShippedTextEffect {
    QString Name;
    TLayerStyleFile259 Style;
};
std::vector<TShippedTextEffect> ShippedTextEffects();
