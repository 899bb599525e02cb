#pragma once
// The album's timeline as the sound synthesis tool shows it: a mark when the
// start animation, each photo, the end animation and each video layer begins
// or ends, and the sound length each video layer may play.
#include "enhanced/EnhancedDocument.h"

#include <QString>
#include <QStringList>

struct TTimelineOptions {
    bool ShowStartAnimation = false;   // CK8
    QString StartAnimation;            // Edit3
    int StartAnimationMs = 0;          // its play length
    bool HideTogether = false;         // CheckBox30: the next photo appears while one disappears
    bool ShowEndAnimation = false;     // CheckBox42
    QString EndAnimation;              // ComboBox28
};

// A video layer that plays to the album's end.
inline constexpr std::int32_t SoundLengthUnbounded = 99999999;

// The marks, in the tool's order; writes each video layer's sound length into
// its first photo slot (_3DPhotoID[0]).
QStringList AlbumTimelineMarks(TEnhancedDocument& document, const TTimelineOptions& options);
