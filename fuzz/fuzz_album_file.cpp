// The album project file: header, photo records, photo and sound bytes, and
// the photo bytes' scrambling under a password.
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzFile(data, size, QStringLiteral("input.qzalbum"));
    AlbumLoadError error = AlbumLoadError::None;
    QString errorText;
    // A protected album asks once; the wrong password is the common case.
    LoadAlbumFromFile(path, [](QString& password) { password = QStringLiteral("pw"); return true; }, error, errorText);
    for (int i = 0; i < PhotoCount; ++i) {
        QByteArray sound;
        const TPhotoHeader1& photo = Photos[static_cast<size_t>(i)];
        if (photo.HasSound)
            LoadWaveFromAlbum(photo.SoundFile, photo.SoundOffset, sound, std::min(photo.SoundSize, 1 << 20));
    }
    CloseAlbumModel();
    return 0;
}
