/*
 * Three separate helpers for the wizard: halving a frame in place, listing masks and finding a
 * mask's index, and keeping a recent-files list per control. GetMaskIndex depends on the order in
 * which MaskChooserFiles returns the files. The history lives in the settings store as a count
 * plus entries numbered from 1; AddFileHistory loads it, changes it and writes it all back.
 */
#include "enhanced/WizardHelpers.h"

#include "album/Settings.h"
#include "enhanced/EnhancedDocument.h"
#include "platform/Bitmap.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

bool HalveBitmap(Bitmap& bitmap)
{
    if (bitmap.Format() != PixelFormat::pf24bit || bitmap.Width() < 2 || bitmap.Height() < 2)
        return false;
    // An odd last column or row is dropped: 5 x 5 becomes 2 x 2.
    const int w = bitmap.Width() / 2;
    const int h = bitmap.Height() / 2;
    Bitmap half = Bitmap::Unfilled(w, h, PixelFormat::pf24bit);
    if (half.IsEmpty())
        return false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = std::as_const(bitmap).ScanLine(2 * y);
        const std::uint8_t* b = std::as_const(bitmap).ScanLine(2 * y + 1);
        std::uint8_t* out = half.ScanLine(y);
        // Each output byte averages one channel of a 2 x 2 block; 6 * x and 6 * x + 3 are
        // neighbouring 3-byte pixels. The sum is at most 1,020 and is computed as int, and the
        // shift rounds down: 10, 11, 11, 11 gives 10.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] =
                    static_cast<std::uint8_t>((a[6 * x + c] + a[6 * x + 3 + c] + b[6 * x + c] + b[6 * x + 3 + c]) >> 2);
    }
    // Replaced only once complete, so every false return leaves the caller's bitmap as it was.
    bitmap = std::move(half);
    return true;
}

namespace {

QString CountName(const QString& controlName)
{
    return controlName + QStringLiteral("_Count");
}

QString EntryName(const QString& controlName, int n)
{
    return controlName + QLatin1Char('_') + QString::number(n);
}

} // namespace

QFileInfoList MaskChooserFiles(const QString& programFolder)
{
    // The masks folder the album data writer and the masks dialog read: a
    // name chosen here must name a file there.
    const QDir folder((programFolder.isEmpty() ? QStringLiteral(".") : programFolder) + QStringLiteral("/Mask"));
    // Sorting by name fixes the positions that GetMaskIndex turns into numbers.
    return folder.entryInfoList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
}

int GetMaskIndex(const QString& programFolder, int photoCount, const QString& maskName)
{
    // 0 means not found, photoCount means no mask, and files follow from photoCount + 1: with 10
    // photos the third file gives 13. The search runs to the end, so a later match replaces an
    // earlier one, including the no-mask value.
    int index = 0;
    if (maskName.compare(QString::fromLatin1(NoMaskText), Qt::CaseInsensitive) == 0)
        index = photoCount;
    const QFileInfoList files = MaskChooserFiles(programFolder);
    for (qsizetype k = 0; k < files.size(); ++k)
        if (files[k].completeBaseName().compare(maskName, Qt::CaseInsensitive) == 0)
            index = photoCount + static_cast<int>(k) + 1;
    return index;
}

QStringList LoadFileHistory(const QString& controlName)
{
    // A store written elsewhere may claim any count: at most the ten we keep are read.
    const int count = std::clamp(ReadRegInt(FileHistorySection, CountName(controlName), 0), 0, FileHistoryMax);
    QStringList files;
    for (int n = 1; n <= count; ++n)
        files << ReadRegString(FileHistorySection, EntryName(controlName, n), QString());
    return files;
}

bool AddFileHistory(const QString& controlName, const QString& fileName)
{
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QStringList files = LoadFileHistory(controlName);
    const auto same = std::find_if(files.begin(), files.end(), [&fileName](const QString& f) {
        return f.compare(fileName, Qt::CaseInsensitive) == 0;
    });
    // Removing the old entry before prepending moves a known file to the front instead of listing
    // it twice; names differing only in case count as the same.
    if (same != files.end())
        files.erase(same);
    files.prepend(fileName);
    while (files.size() > FileHistoryMax)
        files.removeLast();
    bool written = true;
    // The write stands before "&& written" so that a failed entry does not stop the remaining ones
    // from being written.
    for (int n = 1; n <= files.size(); ++n)
        written = WriteRegString(FileHistorySection, EntryName(controlName, n), files[n - 1]) && written;
    // The count goes last, after the entries it covers.
    written = WriteRegInt(FileHistorySection, CountName(controlName), static_cast<int>(files.size())) && written;
    return written;
}
