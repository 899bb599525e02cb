#pragma once
// State of the main window that the other subsystems read. It lives outside the
// window class so that engines and dialogs can read it without the window.
#include <QString>

#include <cstdint>

class TExifInfo;

extern QString SettingsFolder;        // per-user data folder, ending in "/"
extern bool UseSoundTip;              // spoken tips on or off
extern std::int64_t MinDiskFreeBytes; // least free space the video exporter accepts without asking
extern bool AlwaysNewSprinkleTex;
extern bool AutoScalePhoto;
extern bool ScaleFor2160P;
extern QString SprinkleClipboardFormat; // MIME type of copied embellishments
extern int ThumbnailSize;
extern bool OptimizeThumbnails;
extern int PrintLeft;
extern int PrintTop;
extern int PrintDpi;
extern int MessagePumpInterval;
// The largest video width or height the display adapter takes; a window that
// needs larger frames raises it while it is open and puts it back.
extern int MaxVideoSize;
extern TExifInfo* ExifReader;         // reads the shooting date of added photos; owned by the main window       // frames between message pumps of the video frame sinks

// The registry section of the main window's own settings.
inline constexpr const char* AppSection = "Application";
