#pragma once
// The length display of the Flash wizard: the photo time of the playback list
// and the length of the background music, which the movie build compares to
// decide how often the photos are sent.
#include "flash/FlashWizardModel.h"

#include <QString>

#include <functional>

class QWidget;

// "mm:ss.f": minutes (two digits at least), seconds (two digits), and the
// milliseconds as "0" or three digits: 0 "00:00.0", 65005 "01:05.005".
QString FormatPlayTime(int ms);

// Length of one music file in ms; false when it cannot be opened.
using TMusicLengthProc = std::function<bool(const QString& fileName, int& lengthMs)>;
// The audio player's measure: the stream route first, then the device types.
bool MeasureMusicLength(const QString& fileName, int& lengthMs);

// Totals the photo rows (rewriting a bare " 秒" effect time as "1.5 秒") into
// VideoLengthMs, and the music into AudioLengthMs: measured when Lv2Tag is
// below 1 (then kept in Lv2Tag), else taken from it. A music file that cannot
// be opened is reported (owner's error box) and its row removed. Sets
// StaticText1 and StaticText2.
void RefVideoInfo(TFlashWizardModel& model, QWidget* owner = nullptr,
                  const TMusicLengthProc& measure = MeasureMusicLength);
