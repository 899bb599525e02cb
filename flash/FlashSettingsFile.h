#pragma once
// The wizard's settings file (".albumtemplet"): an INI file with the single
// section "RadedoVIV" holding the controls under their names, the music,
// photo and embellishment lists under numbered keys, and keys only a reader
// knows (loop embellishments, a repeated photo pattern, a tip). The enhanced
// wizard reads and writes the same file with its own control names.
#include "flash/FlashWizardModel.h"

#include <QString>

#include <functional>

class QWidget;

inline const QString FlashSettingsSection = QStringLiteral("RadedoVIV");
inline const QString FlashSettingsExt = QStringLiteral(".albumtemplet");

// Writes the settings into fileName: an existing file is updated (keys this
// save does not write stay), the new text written beside it and renamed
// over it. Floating-point values are written with ".". False with errorText
// when the file is read-only or cannot be written.
bool SaveFlashSettings(const TFlashWizardModel& model, const QString& fileName, QString& errorText);

// Applies a settings file (GB18030, or UTF-8/UTF-16 with a byte-order mark)
// to the model: controls, music, photo rows and masks, embellishments with
// their loop copies and repeated pattern, media paths; rows whose file cannot
// be found are removed. A tip in the file is shown (information box, owner).
// Counts are capped before anything is sized. False (nothing applied) when
// the file cannot be read. progress (done, total; total 0 at the end) follows
// the building of the embellishment rows.
bool LoadFlashSettings(TFlashWizardModel& model, const QString& fileName, QWidget* owner = nullptr,
                       const std::function<void(int done, int total)>& progress = {});

// Most entries a file may give each list.
inline constexpr int MaxSettingsMusic = 1000;
inline constexpr int MaxSettingsSprinkles = 10000;
