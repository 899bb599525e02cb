#pragma once
// Small routines the enhanced album wizard's pages, writers and progress
// reports share: text replacement, the font sizes of the size lists, an in-place halving of
// bitmaps and the file histories of the media boxes.
//
// The temporary names of the wizard come from NewTempFileName
// (media/TempFiles.h); the special folders from album/Settings.h; the throttle
// of message pumps during long work from media/FFmpegRunner.h.
#include <QFileInfoList>
#include <QString>
#include <QStringList>

#include <cstdint>

class Bitmap;


// Reduces a 24-bit bitmap in place to half its width and height (each rounded
// down): each channel of a new pixel is the sum of the 2 x 2 block's values
// shifted right by 2. A bitmap of another format, or one smaller than 2 x 2,
// is left as it is (false).
bool HalveBitmap(Bitmap& bitmap);

// --- The mask chooser of the playback page ---
// The mask pictures the chooser lists after its first entry "No mask", in
// list order: the pictures of the program folder's "Mask" folder.
QFileInfoList MaskChooserFiles(const QString& programFolder);
// The picture index of the chooser entry named maskName (without regard to
// case; the last one of equal names): the album's photoCount thumbnails come
// first in the shared picture list, so entry k has photoCount + k. 0 when no
// entry has that name.
int GetMaskIndex(const QString& programFolder, int photoCount, const QString& maskName);

// --- File histories of the media boxes ---
// The last files chosen in a box are kept in the registry section "History":
// name + "_Count" (0 to 10) and name + "_" + n for n = 1 (newest) to the count,
// where name is the box's component name.
inline constexpr int FileHistoryMax = 10;
inline const QString FileHistorySection = QStringLiteral("History");

// Entries 1 to count of the history (empty when there is none).
QStringList LoadFileHistory(const QString& controlName);
// Puts fileName first in the history when it is not blank and names an
// existing file: an entry already there (compared without regard to case)
// moves to the front; otherwise the older entries move one place down and the
// eleventh falls out. False when nothing was changed.
bool AddFileHistory(const QString& controlName, const QString& fileName);
