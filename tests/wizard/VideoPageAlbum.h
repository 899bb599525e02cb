#pragma once
// The album the video page's tests make their videos of.
#include "album/AlbumModel.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "platform/Folders.h"
#include "tests/enhanced/AlbumPhotoFixtures.h"

#include <QColor>
#include <QStringList>

#include <algorithm>
#include <vector>

// Two photos, "Lake" and "Hill", first in the album and in doc's playback
// list, each shown for duration between fades of half a second, and settings
// in video mode, titled "Trip". The album's photos are put back when it goes.
class VideoPageAlbum {
public:
    VideoPageAlbum(TEnhancedDocument& doc, TWizardSettings& settings, const QString& duration)
        : savedCount_(PhotoCount), savedPhotos_(Photos)
    {
        Photos.resize(std::max<std::size_t>(Photos.size(), 2));
        const QStringList names = {QStringLiteral("Lake"), QStringLiteral("Hill")};
        for (int i = 0; i < 2; ++i)
            Photos[static_cast<size_t>(i)] = SolidAlbumPhoto(160, 120, QColor(200, 90, 40), names[i]);
        PhotoCount = 2;
        doc.SetPhotos(names);
        for (TPlaybackRow& row : doc.LV1) {
            row.Duration = duration;
            row.ShowTM = QStringLiteral("0.5 s");
            row.HideTM = QStringLiteral("0.5 s");
        }
        settings.ResetForMode(TWizardMode::Video, ProgramFolder());
        settings.Edit1 = QStringLiteral("Trip");
        settings.Ck12 = false;
    }
    ~VideoPageAlbum()
    {
        PhotoCount = savedCount_;
        Photos = savedPhotos_;
    }
    VideoPageAlbum(const VideoPageAlbum&) = delete;
    VideoPageAlbum& operator=(const VideoPageAlbum&) = delete;

private:
    int savedCount_;
    std::vector<TPhotoHeader1> savedPhotos_;
};
