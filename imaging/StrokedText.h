#pragma once
// Smooth text on video frames: the text is drawn four times as large into an
// 8-bit mask and reduced with a 4x4 box filter, so its edges are anti-aliased
// without drawing the frame larger; an optional stroke is the mask blurred and
// made solid above a small threshold. The lyrics of every video output use it.
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QFont>
#include <QString>

struct TStrokedTextStyle {
    QFont Font;                  // its point size is the text's size
    TColor Color = 0x00FFFFFF;
    bool Stroke = false;
    int StrokeWidth = 1;         // pixels
    TColor StrokeColor = 0;
    // The mask is stretched by these (1 keeps it).
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    // Fonts below this point size are drawn plainly, without smoothing,
    // stroke or scaling.
    int SmoothFromPoints = 10;
};

// Draws text with its top-left corner at (x, y) onto a 24- or 32-bit frame.
// A text holding line breaks is laid out centred, each line wrapped at the
// breaks. The stroke lies 2 x StrokeWidth round the text; with a stroke the
// letters are blended twice so they stand out firmly over it. Texts too large
// to smooth are drawn plainly.
void DrawStrokedText(int x, int y, const QString& text, Bitmap& frame, const TStrokedTextStyle& style);

// The size of the text in the font: for a text with line breaks, the box of its
// centred lines.
QSize StrokedTextSize(const QString& text, const QFont& font);
