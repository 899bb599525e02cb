/*
 * Works out how long the photos and the background music of a movie last and puts both into the
 * wizard's display text. RefVideoInfo sums the photo rows through FlashPhotoRowTimes, then takes
 * the music length either from the list's tag or from the measure it is given, by default
 * MeasureMusicLength with its audio player.
 */
#include "flash/FlashLength.h"

#include "flash/FlashBuild.h"
#include "album/qzPlayer.h"
#include "media/SoundTools.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <limits>

QString FormatPlayTime(int ms)
{
    // Negative lengths are shown as 0; the two-argument overload does the formatting.
    QString text;
    FormatPlayTime(std::max(ms, 0), text);
    return text;
}

bool MeasureMusicLength(const QString& fileName, int& lengthMs)
{
    TqzPlayer player;
    // Open is tried only when OpenBass fails; when both fail, lengthMs is left untouched.
    const bool opened = player.OpenBass(fileName) || player.Open(fileName);
    if (!opened)
        return false;
    player.SetTimeFormatMs();
    lengthMs = player.GetLength();
    player.Close();
    return true;
}

void RefVideoInfo(TFlashWizardModel& model, QWidget* owner, const TMusicLengthProc& measure)
{
    qint64 total = 0;
    for (TFlashListRow& row : model.LV1)
        total += FlashPhotoRowTimes(row).TotalMs();
    // Summed in 64 bits and cut to the int range, so a very long list cannot wrap to a negative
    // length.
    const int video = static_cast<int>(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
    model.StaticText1 = QStringLiteral("视频长度：") + FormatPlayTime(video);
    model.VideoLengthMs = video;
    model.AudioLengthMs = 0;
    if (!model.Lv2.empty()) {
        // The tag caches the music total. Whoever changes the list must put it below 1, or the old
        // length stays on display.
        if (model.Lv2Tag < 1) {
            qint64 audio = 0;
            for (std::size_t i = 0; i < model.Lv2.size();) {
                const TFlashListRow& row = model.Lv2[i];
                int length = 0;
                // An empty measure counts as a failure, so the row is removed.
                if (measure && measure(row.SubItem(0) + row.Caption, length)) {
                    audio += std::max(length, 0);
                    ++i;
                    continue;
                }
                ShowMessage(owner,
                            QStringLiteral("无法打开音乐文件：") + row.Caption +
                                QStringLiteral("\r\n\r\n该文件将自动从音乐列表中移除。"),
                            MsgIcon::Error);
                // The message comes first because row refers into the vector. The index stays put,
                // since the next row moves into this place.
                model.Lv2.erase(model.Lv2.begin() + static_cast<std::ptrdiff_t>(i));
            }
            const int a = static_cast<int>(std::clamp<qint64>(audio, 0, std::numeric_limits<int>::max()));
            model.StaticText1 += QStringLiteral("  音频长度：") + FormatPlayTime(a);
            model.AudioLengthMs = a;
            model.Lv2Tag = a;
        } else {
            model.StaticText1 += QStringLiteral("  音频长度：") + FormatPlayTime(model.Lv2Tag);
            model.AudioLengthMs = model.Lv2Tag;
        }
    }
    model.StaticText2 = model.StaticText1;
}
