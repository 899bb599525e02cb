#pragma once
// The scrolling display dialog's values under its control names: when the
// content appears and disappears, the scroll mode and speed, the screen edge
// it runs along, its distance from that edge and its layer.
#include "enhanced/EnhancedTables.h"
#include "enhanced/ScrollingLayers.h"

#include <QString>

struct TScrollDialogResult {
    int Cb1 = TimingCustom;                  // appear event
    QString Edit2 = QStringLiteral("10");    // custom appear time (s)
    int Cb2 = TimingCustom;                  // disappear event
    QString Edit3 = QStringLiteral("100");   // custom disappear time (s)
    int Cb3 = ScrollRightToLeft;             // scroll mode
    QString Edit1 = QStringLiteral("10");    // seconds a pass
    int Cb4 = ScrollAtBottom;                // screen position
    int SpinEdit1 = 32;                      // distance from the edge (pixels)
    int SpinEdit2 = 7;                       // layer ID
};

// The position that stays consistent with a scroll mode: a vertical mode
// moves a top or bottom position to the right edge, a horizontal mode a left
// or right position to the bottom; the middle stays.
int ScrollPositionForMode(int mode, int position);
