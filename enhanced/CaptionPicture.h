#pragma once
// The album caption as the caption page draws it: text, font, colour, style
// and the text effect chosen in the effect list, on a view of the caption
// preview's size. The page's preview, the album data file and the supersampled
// video all draw it here, so that the caption looks the same everywhere.
#include "imaging/kdLayerRecords.h"
#include "platform/Bitmap.h"

#include <QString>

class TWizardSettings;

// The caption preview's size: the picture is drawn in it and cut by it.
inline constexpr int CaptionViewWidth = 641;
inline constexpr int CaptionViewHeight = 129;
// What the caption page says of a caption larger than its view.
inline constexpr const char* CaptionCutText =
    "The caption is larger than the caption area and is cut at both ends in the album: "
    "choose a smaller size or a shorter caption.";

// The caption's text layer record from the caption page's settings.
TTextLayerRcd CaptionTextRecord(const TWizardSettings& settings);
// The style file of the effect chosen in the caption's effect list; "" when
// the effect names no existing file. The list is the one the page offers for
// these folders.
QString CaptionStyleFile(const TWizardSettings& settings, const QString& programFolder,
                         const QString& editorFolder);
// The caption alone: 32-bit with alpha, transparent around the text and its
// effects, cut to its visible pixels. Empty for a blank caption or when it
// cannot be drawn.
Bitmap CaptionPicture(const TWizardSettings& settings, const QString& programFolder, const QString& editorFolder);
