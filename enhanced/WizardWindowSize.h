#pragma once
// The album window (or video) size the wizard starts with: one that fits the
// screen when the wizard opens, and the sizes offered for a chosen aspect
// ratio. Page 1 puts the result into its width and height boxes.
#include <QSize>

// True for a wide screen: height / width from 0.5525 to 0.5725 (both in).
bool IsWideScreenRatio(QSize screen);

// The size for a screen of that size: on a wide screen (height / width
// between 0.5525 and 0.5725) 1600 x 900 or 1280 x 720, otherwise 1280 x 960
// or 960 x 720, each only when the screen is larger both ways; designed when
// none fits.
QSize DefaultWizardWindowSize(QSize screen, QSize designed);

// The size for a chosen aspect ratio (4:3, else 16:9): the largest preset the
// screen holds; for a video the full HD size (or 2160 lines with scaleFor2160P).
// A window (not a video) as wide as the screen or wider takes the next
// smaller preset.
QSize AspectRatioWindowSize(bool fourByThree, bool video, bool scaleFor2160P, QSize screen);
// The same before a window is made smaller: the size the scenes are laid out
// against.
QSize AspectRatioReferenceSize(bool fourByThree, bool video, bool scaleFor2160P, QSize screen);
