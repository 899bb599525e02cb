#pragma once
// Key states of the embellishment being edited: after a number of seconds the
// layer reaches another opacity, rotation, size and position. The dialog's
// state keeps up to 30 added states in slots 0..29 and the initial one in
// slot 31, shows them as lines (line 0 the initial state), and saves and
// loads the added ones as a state list file ".dzzts". Every operation works on
// the dialog's state only; the forms show what it holds.
#include "enhanced/EnhancedRecords.h"
#include "enhanced/SprinkleEditing.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int MaxAddedStates = SprinkleStateMax;
inline constexpr std::uint16_t DzztsMagic = 21594;   // the bytes "Z" "T"
inline constexpr std::uint16_t DzztsVersion = 256;

// A state list file: header and the 30 slots of added states; the initial
// state and the loop flag are not stored.
struct TDzztsFile {
    std::uint16_t Magic;                         // 0
    std::uint16_t Version;                       // 2
    std::int32_t Count;                          // 4: 0..30
    TSprinkleStateRcd Slots[MaxAddedStates];     // 8: slots from Count on carry no meaning
};
static_assert(sizeof(TDzztsFile) == 1448);
static_assert(offsetof(TDzztsFile, Magic) == 0);
static_assert(offsetof(TDzztsFile, Version) == 2);
static_assert(offsetof(TDzztsFile, Count) == 4);
static_assert(offsetof(TDzztsFile, Slots) == 8);
static_assert(std::is_trivially_copyable_v<TDzztsFile>);

// "Each ornament temporarily only add up to 30 different states."
QString StateLimitMessage();
// The question asked when a resize moved a factor while states exist.
QString ScaleAllStatesQuestion();

// The slot a list line stands for: 31 for line 0 or none, else line - 1.
int StateSlotOfLine(int line);
// The values the controls hold now: opacity, angles, size factors, position
// choice and packed custom position (time, tween and window factors zero).
TSprinkleStateRcd CurrentStateValues(const TSprinkleDialogResult& d);

// Stores the current values into the slot of the selected line (slot 31 when
// line 0 or none is selected); time, tween and window factors stay. Returns
// the line's text as it now reads; the dialog's own line is left as it was
// (the step wizard shows the text). line receives the line rewritten (0 when
// none is selected).
QString StoreCurrentState(TSprinkleDialogResult& d, int& line);
// Loads the slot of the selected line into the current values.
void LoadSelectedState(TSprinkleDialogResult& d);

// Adds a state after secondsText seconds with the current values, appends its
// line (the seconds as typed) and selects it. False with errorText, nothing
// changed, at 30 states (StateLimitMessage) or for a time that is no decimal
// number.
bool AddState(TSprinkleDialogResult& d, const QString& secondsText, bool tween, QString& errorText);
// Removes the state of the selected line (a line after line 0); the later
// states move down and no line is selected. False when line 0 or none is
// selected.
bool RemoveSelectedState(TSprinkleDialogResult& d);
// The time and tween of the selected added state as the "Add status" dialog
// shows them; false when line 0 or none is selected.
bool SelectedStateTime(const TSprinkleDialogResult& d, QString& secondsText, bool& tween);
// Stores a new time and tween into the selected added state and rebuilds its
// line. False with errorText, nothing changed, for a time that is no decimal
// number or when no added state is selected.
bool RetimeSelectedState(TSprinkleDialogResult& d, const QString& secondsText, bool tween, QString& errorText);
// Stores the current values into the selected line's slot and rewrites that
// line (initial or added form, the time from the slot).
void UpdateSelectedState(TSprinkleDialogResult& d);
// Multiplies the size factors of every added state by fx and fy.
void ScaleAddedStates(TSprinkleDialogResult& d, double fx, double fy);

// The file image of the added states.
QByteArray DzztsBytes(const TSprinkleDialogResult& d);
// Writes the added states to fileName (beside it first, then in its place).
bool SaveDZZTs(const TSprinkleDialogResult& d, const QString& fileName, QString& errorText);
// Reads a state list file: exactly 1,448 bytes, magic, version 256 and a
// count of 0..30, else false with errorText and d unchanged. On success the
// added states and their lines replace the old ones and no line is selected.
bool LoadDZZTS(TSprinkleDialogResult& d, const QString& fileName, QString& errorText);
