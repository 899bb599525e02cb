/*
 * Defines the shared settings with the values they hold until other code assigns them;
 * MinDiskFreeBytes, for instance, starts at 31,457,280 bytes.
 */
#include "album/AppState.h"

QString SettingsFolder;
bool UseSoundTip = true;
std::int64_t MinDiskFreeBytes = 30LL * 1048576;
bool AlwaysNewSprinkleTex = true;
bool AutoScalePhoto = true;
bool ScaleFor2160P = false;
QString SprinkleClipboardFormat;
int ThumbnailSize = 128;
bool OptimizeThumbnails = true;
int PrintLeft = 20;
int PrintTop = 20;
int PrintDpi = 300;
int MessagePumpInterval = 2;
int MaxVideoSize = 2048;
TExifInfo* ExifReader = nullptr;
