#pragma once
// Saving the enhanced album wizard's state as an album template: the page
// controls, music, photo rows, ready-made scenes, stored particle effects,
// embellishment layers with their keyframes, photo text fonts and controls,
// and the additional scenes of the start and end animations, family by
// family in the order of the key tables (templates/TempletKeys.h). No widgets:
// the wizard passes its document, settings and scene list, and shows what the
// writer reports.
#include "enhanced/EnhancedDocument.h"
#include "scenes/SceneCombination.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

class TWizardSettings;

// What the writer needs of the world around it; every member may be empty.
struct TTempletWriteHooks {
    // The progress bar: position and maximum.
    std::function<void(int position, int maximum)> Progress;
    // Lets the user interface process its messages.
    std::function<void()> ProcessEvents;
    // Shows a warning; the save goes on (too little disk space, lists cut to
    // what a template holds).
    std::function<void(const QString&)> Warning;
    // Free bytes of the file system holding a path (tests shrink it).
    std::function<std::int64_t(const QString&)> DiskFree;
};

// The message for a target that exists with its write permission off.
QString TempletReadOnlyText(const QString& fileName);
// The warning when a list holds more entries than a template keeps.
QString TempletListCutText(const QString& what, int kept);

// Writes the template fileName. Layers made by ready-made scenes are left
// out and the others numbered densely from 0; a layer whose file is a
// generated temporary picture gets a copy beside the template
// (CheckIsTextBmp) and its caption names the copy. False with errorText when
// the target is read-only (nothing written) or the file could not be written
// whole.
bool SaveTempletFile(const QString& fileName, TEnhancedDocument& document, const TWizardSettings& settings,
                     std::span<const TSceneItem> scenes, const TTempletWriteHooks& hooks, QString& errorText);

// When fileName is one of the program's temporary files (letter case
// ignored), copies it into "<template name>.files/" beside templateFile under
// its own name, or under name + "(" + tick count + ")" + extension when that
// name is taken, never overwriting. True with newName the copy; false (newName
// = fileName) when the file is no temporary file or the copy failed.
bool CheckIsTextBmp(const QString& fileName, QString& newName, const QString& templateFile);
