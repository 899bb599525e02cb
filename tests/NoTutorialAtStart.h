#pragma once
// For the life of the object the program starts as for a user who unticked
// the tutorial's "Show at startup": its main window is the only window that
// comes up, so a test that waits for it to be active or to fill the screen
// does not race the tutorial, which the window manager activates as it maps.
#include "album/Settings.h"

class NoTutorialAtStart {
public:
    NoTutorialAtStart() : kept_(ReadRegInt(Section(), Ident(), 1)) { WriteRegInt(Section(), Ident(), 0); }
    ~NoTutorialAtStart() { WriteRegInt(Section(), Ident(), kept_); }
    NoTutorialAtStart(const NoTutorialAtStart&) = delete;
    NoTutorialAtStart& operator=(const NoTutorialAtStart&) = delete;

private:
    static QString Section() { return QStringLiteral("Application"); }
    static QString Ident() { return QStringLiteral("ShowQickHelpNew"); }
    int kept_;
};
