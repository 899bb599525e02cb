#pragma once
// Writing the album data file: the header, then every piece of media the album
// plays in the fixed section order the players walk (enhanced/AlbumDataReader.h).
// Media are appended in pieces, so memory stays flat however large the album.
//
// Photos scaled to the display and photo layers made into pictures are
// encoded at the program's JPEG quality, scaled as its automatic photo
// scaling setting says; a photo whose JPEG is damaged is stored as what of it
// decodes, one that does not decode at all ends the write.
//
// The writer adds the layers that exist only for the file (end animation,
// photo sounds, photo texts), converts media into forms the players read and
// rescales photo layers on a copy of the document: whatever happens, the
// document and the wizard settings come back as the user left them. Only the
// changes a user expects to stay are kept after a successful write (music
// rows whose file is gone, switches whose content is missing, the album's
// title, the stereo depths in the registry).
#include "enhanced/AlbumDataReader.h"
#include "enhanced/AlbumInfoRecord.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class TEnhancedDocument;
class TWizardSettings;
struct TSprinkleRcd;

// The texts a failed write reports.
extern const char* const OverwriteTargetFailedText;   // "Overwrite the target file failed!"
extern const char* const CreateFileFailedText;        // "Create file failed!"
extern const char* const WriteHeaderFailedText;       // "Failed to write album information!"
extern const char* const WriteCaptionFailedText;      // "Write caption data to file failed!"
extern const char* const WriteMaskFailedText;         // "Write mask data to file failed!"
extern const char* const WriteMusicFailedText;        // "Write background music data to file failed!"
extern const char* const WriteLyricsFailedText;       // "Write lyrics to file failed!"
extern const char* const WriteLayerTableFailedText;   // "Write embellishment information error!"
extern const char* const WriteLayerDataFailedText;    // "Write embellishment data failed!"
extern const char* const WriteLayerMaskFailedText;    // "Write embellishment mask data failed!"
extern const char* const DiskFullText;                // "Insufficient free disk space!"
extern const char* const WriteThumbnailsFailedText;   // "Write photo thumbnails to file failed!"
extern const char* const WriteSceneDataFailedText;    // "Write scene data to file failed!"
// "Writing photos data " + quoted name + " to file failed!"
QString WritePhotoFailedText(const QString& photoName);

// The Url by which the writer finds the end animation's layer again.
inline constexpr char EndVideoUrl[] = "This is the end video.";
// The name of a photo text picture of layer slot index (0-based) in the temporary folder.
QString PhotoTextPictureName(int slot);

class TAlbumDataWriter {
public:
    TAlbumDataWriter(TEnhancedDocument& document, TWizardSettings& settings);

    // Folder of "Embellishment" and "Mask", with a trailing separator; the
    // program folder unless a caller sets another.
    QString ProgramFolder;
    // Folder of the outside image editor, whose layer styles the caption's
    // effect list offers; from its registry entry unless a caller sets another.
    QString EditorFolder;
    QSize Screen{1920, 1080};
    int ScreenPixelsPerInch = 96;

    // Status text with the position of the current loop (max 0: no loop).
    std::function<void(const QString& status, int position, int max)> OnProgress;
    // Where the file's bytes go: by default the opened file itself. A caller
    // may put its own device in front of the file (the tests simulate a full
    // disk this way); the device returned must be open for writing.
    std::function<QIODevice*(QIODevice& file)> TargetDevice;

    // Writes the album data file fileName. Mode 0 writes for a package (the
    // player reads a video layer's QZV from the file), mode 1 for video (the
    // renderer opens videos itself). False with ErrorText on failure; the
    // file is then removed.
    bool SaveAlbumInfo(const QString& fileName, int mode);

    QString ErrorText;
    // The system's reason when the file could not be made or refused a write
    // (a full disk); "" when the failure was another one.
    QString WriteReason;
    // Photos that could not be scaled and were stored as they are.
    QStringList Warnings;
    // The header of the last write.
    TAlbumInfoRcd Header{};

private:
    TEnhancedDocument& document_;
    TWizardSettings& settings_;
};
