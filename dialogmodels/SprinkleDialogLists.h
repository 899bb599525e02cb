#pragma once
// The item lists of the add-embellishment dialog and its step wizard, and the
// defaults an embellishment's file name suggests.
#include <QString>
#include <QStringList>

// Appear and disappear effects (17 items each, the same in both forms).
const QStringList& AppearEffectItems();
const QStringList& DisappearEffectItems();
// Shapes, positions, blend modes and click actions: the dialog's own texts,
// or the step wizard's English ones.
const QStringList& ShapeItems(bool english);
const QStringList& PositionChoiceItems(bool english);
const QStringList& BlendModeItems(bool english);
const QStringList& ClickActionItems(bool english);

inline constexpr int ShapeCount = 6;
inline constexpr int ClickActionCount = 31;

// The blend mode a file name suggests: in the lower-case name containing "m",
// the first of "m2" .. "m8" found gives item 1 .. 7; else 0.
int BlendModeFromName(const QString& caption);
// Whether the name asks for stretching: "border" or "frame" in the lower-case
// name, or "Frame" in the name itself.
bool StretchFromName(const QString& caption);
// The click action of a playback-control picture: with "播放控制" in the name
// the first of "制4" .. "制10" found gives item 21 .. 27; with "playcontrol"
// in the lower-case name the same with "l4" .. "l10" in the name as it
// stands; else 0.
int ClickActionFromName(const QString& caption);

// The tip that recommends blend mode item a of the step wizard's list.
QString BlendSuggestionText(int item);

// A video embellishment that sets its photo's time: for a video of videoMs
// milliseconds, the photo's duration text (whole seconds, one less above 1)
// and the appear and disappear effect durations that make up the rest, each
// half of it ("11 s" and "0.6725 s" for 12,345 ms).
struct TVideoPhotoTimes {
    QString Duration;
    QString EffectDuration;
};
TVideoPhotoTimes VideoPhotoTimes(int videoMs);
