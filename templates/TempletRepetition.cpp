/*
 * Stretches what a template defines for a few photos over a longer album, by three separate
 * routes. Photo rows read their settings again from the ini at a cycling index, repeated layers
 * are read anew for each photo, and anchored layers are cloned from the document itself. Event
 * numbers carry the link to the photos: moving on by one photo adds 2 to a layer's show and hide
 * times. Both layer routes test the room before each add.
 */
#include "templates/TempletRepetition.h"

#include "enhanced/EnhancedTables.h"
#include "templates/TempletKeys.h"

#include <QRegularExpression>

namespace {

const QString PhotoCaptionPrefix = QStringLiteral("Photo #");

QString Num(long long v)
{
    return QString::number(v);
}

}  // namespace

QString RepetitionCutText()
{
    return QStringLiteral("The template repeats more embellishments than an album can hold (%1); the repetition "
                          "was cut there.")
        .arg(SprinkleMax);
}

void ApplyPhotoInfoLoop(const TTempletIni& ini, TEnhancedDocument& document, int applied,
                        const std::function<int(const QString&)>& maskIndex)
{
    const int rows = static_cast<int>(document.LV1.size());
    if (applied < 1 || applied >= rows || !ini.Bool(QString::fromLatin1(PhotoInfoLoopKey.Name), false))
        return;
    for (int i = applied; i < rows; ++i) {
        // An applied below 1 was turned away above, so the divisor is never 0. With 3 applied rows
        // and 8 in the document, row 3 reads the keys of entry 0 and row 7 those of entry 1.
        const QString prefix = PhotoPrefix + Num(i % applied);
        ReadPlaybackRowKeys(ini, prefix, document.LV1[static_cast<std::size_t>(i)]);
        // The mask list may be shorter than the photo rows; rows past its end get playback values
        // only.
        if (i < static_cast<int>(document.LV3.size())) {
            TMaskRow& mask = document.LV3[static_cast<std::size_t>(i)];
            ReadMaskRowKeys(ini, prefix, mask);
            mask.MaskImage = maskIndex ? maskIndex(mask.Mask) : 0;
        }
    }
}

int AddRepeatedLayers(const TTempletIni& ini, TEnhancedDocument& document, int photoCount,
                      const TTempletLayerRead& read, QStringList& warnings)
{
    if (photoCount < 1)
        return 0;
    static const QRegularExpression loopId(QStringLiteral("\\[loopid\\]"), QRegularExpression::CaseInsensitiveOption);
    int added = 0;
    const QString loop = QString::fromLatin1(LoopKeys[0].Name);
    // The first key that is off ends the walk, so Loop3 has no effect while Loop2 is off.
    for (int l = 1; l <= LoopTemplateMax && ini.Bool(loop + Num(l), false); ++l) {
        const QString prefix = SprinkleLoopPrefix + Num(l);
        for (int j = 0; j < photoCount; ++j) {
            if (document.SprinkleCount() >= SprinkleMax) {
                warnings.append(RepetitionCutText());
                return added;
            }
            TSprinkleEntry entry;
            if (read)
                read(prefix, entry);
            // The times read are offsets: a stored 1 becomes 3 for the first photo and 7 for the
            // third. The steps below work from the shifted times, so they have to come after.
            entry.Rcd.ShowTime += 2 * (j + 1);
            entry.Rcd.HideTime += 2 * (j + 1);
            SetLayerTimingDelays(entry.Rcd);
            entry.Caption.replace(loopId, Num(j + 1));
            entry.ShowTimeText = TimingText(entry.Rcd.ShowTime);
            entry.HideTimeText = TimingText(entry.Rcd.HideTime);
            document.AddLayer(entry);
            ++added;
        }
    }
    return added;
}

int ContinueAnchoredLayers(const TTempletIni& ini, TEnhancedDocument& document, int photoCount,
                           const std::function<QImage(int photo)>& photoThumbnail, QStringList& warnings)
{
    if (!ini.Bool(QString::fromLatin1(LoopKeys[0].Name), false) || photoCount < 1)
        return 0;
    const int s = ini.Int(QString::fromLatin1(LoopKeys[1].Name), static_cast<int>(LoopKeys[1].DefaultNumber));
    int z = ini.Int(QString::fromLatin1(LoopKeys[2].Name), static_cast<int>(LoopKeys[2].DefaultNumber));
    const int rows = document.SprinkleCount();
    auto anchored = [&document](int layer) {
        const TSprinkleRcd& r = document.Sprinkles(layer);
        return r.ShowTime > 1 && r.HideTime > 1;
    };
    bool any = false;
    for (int r = 1; r <= rows && !any; ++r)
        any = anchored(r);
    // A stretch that does not move forward would never end.
    if (!any || z - s + 1 < 1)
        return 0;
    int added = 0;
    while (z < photoCount - 1) {
        int k = 0;
        // Photos to move on in this pass. With s 0, z 1, two anchored layers and 5 photos, the
        // first pass shifts by 2 and moves z to 3; the second shifts by 4 and returns after its
        // second layer, 4 copies in all.
        const int shift = z - s + 1;
        for (int r = 1; r <= rows; ++r) {
            if (!anchored(r))
                continue;
            if (document.SprinkleCount() >= SprinkleMax) {
                warnings.append(RepetitionCutText());
                return added;
            }
            // A copy by value keeps the original's times unshifted for the next pass, whose shift
            // counts from them again.
            TSprinkleEntry copy = document.Layer(r);
            copy.Rcd.ShowTime += 2 * shift;
            copy.Rcd.HideTime += 2 * shift;
            if (copy.Caption.size() > 7 && copy.Caption.startsWith(PhotoCaptionPrefix)) {
                const int v = copy.Caption.mid(PhotoCaptionPrefix.size()).toInt();
                copy.Caption = PhotoCaptionPrefix + Num(static_cast<long long>(v) + shift);
                // The caption counts from 1 and the photo index from 0, hence no + 1 here: Photo
                // #2 shifted by 2 becomes Photo #4 and shows index 3. The remainder wraps the
                // thumbnail's index only.
                const int photo = static_cast<int>((static_cast<long long>(v) + z - s) % photoCount);
                if (photoThumbnail) {
                    const QImage thumbnail = photoThumbnail(photo < 0 ? photo + photoCount : photo);
                    if (!thumbnail.isNull())
                        copy.Icon = thumbnail.scaled(LayerIconSize, LayerIconSize);
                }
                copy.Rcd.Ext.Set(QStringLiteral(".PHO"));
                copy.Rcd.Size = 0;
                copy.Rcd.PhotoID = v + z - s;
            }
            copy.ShowTimeText = TimingText(copy.Rcd.ShowTime);
            copy.HideTimeText = TimingText(copy.Rcd.HideTime);
            copy.Memo.clear();
            document.AddLayer(copy);
            ++added;
            if (k + z >= photoCount - 1)
                return added;
            ++k;
        }
        // k counts the layers copied in this pass, at least 1 because an anchored layer exists, so
        // z moves forward and the loop ends.
        z += k;
    }
    return added;
}
