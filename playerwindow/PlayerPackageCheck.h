#pragma once
// The package check of the enhanced album player. The generator copies the
// player, appends the player data (ext4.dat, whose first byte is 0), the icon
// image, the album data file and an 8-byte trailer: u32 album data offset, u32
// file length. The check finds the album data through the trailer, walks
// every section and prints the album's caption and counts, then every photo
// (its size, JPEG quality and fill scale) and every layer (the photo an
// album-photo layer shows and its zoom, another layer's kind and the size it
// shows its picture at). In the check, a photo whose JPEG is not whole
// is damage.
#include "enhanced/AlbumDataReader.h"
#include "enhanced/AlbumInfoRecord.h"
#include "gl/ScenePictureSize.h"
#include "player/AlbumRenderer.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"
#include "stubs/StubChecks.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace playercheck {

using namespace stub;

// The stereo mode of the album header by name; nullptr for a value the
// player does not know.
inline const char* StereoModeName(std::int32_t mode)
{
    switch (mode) {
    case 0: return "none";
    case 0xFF0000: return "red-blue";
    case 0x00FF00: return "red-green";
    case 0x0000FF: return "yellow-blue";
    case 0xFF00FF: return "left-right";
    case 0xF0000F: return "top-bottom";
    default: return nullptr;
    }
}

// The package as a byte source of the shared album data reader.
class PackageSource : public albumdata::ByteSource {
public:
    explicit PackageSource(Package& p) : package(p) {}
    std::uint64_t Length() const override { return package.Length(); }
    bool ReadAt(std::uint64_t offset, void* dest, std::size_t count) override
    {
        try {
            const std::vector<unsigned char> bytes = package.Read(offset, count, "album data");
            if (count > 0)
                std::memcpy(dest, bytes.data(), count);
            return true;
        } catch (const Damage&) {
            return false;
        }
    }

private:
    Package& package;
};

// Enough of a layer's stored picture to read the size its header announces.
constexpr std::uint64_t LayerHeaderBytes = 1 << 20;

// Every photo of the album data must be a whole JPEG; prints a line per photo
// and per layer (an album photo's zoom, another layer's kind and picture
// size: the frame its record names, else the stored picture's own). Each
// photo is decoded (at an eighth of its size), so this is for the check, not
// for every start.
inline void CheckPhotos(Package& p, const albumdata::Sections& sections)
{
    const std::vector<unsigned char> table =
        p.Read(sections.PhotoTable.Offset, sections.PhotoTable.Size, "the photo table");
    for (std::size_t i = 0; i < sections.Photos.size(); ++i) {
        const std::string what = "photo " + std::to_string(i + 1);
        const std::vector<unsigned char> bytes =
            p.Read(sections.Photos[i].Offset, sections.Photos[i].Size, what.c_str());
        const QByteArray jpeg(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        QString why;
        Require(IsWholeJpeg(jpeg, &why), what + "'s JPEG is damaged: " + why.toStdString());
        JpegImage header;
        header.LoadFromBytes(jpeg);
        std::printf("Photo %zu: %dx%d, %zu bytes, JPEG quality %d, fill scale %d\n", i + 1, header.Width(),
                    header.Height(), bytes.size(), JpegQualityOf(jpeg),
                    I32(table.data() + i * albumdata::PhotoRecordSize + albumdata::PhotoFillScaleAt));
    }
    const std::vector<unsigned char> layers =
        p.Read(sections.LayerTable.Offset, sections.LayerTable.Size, "the layer table");
    for (std::size_t i = 0; i < sections.Layers.size(); ++i) {
        const unsigned char* r = layers.data() + i * albumdata::LayerRecordSize;
        const std::size_t extLength = std::min<std::size_t>(r[albumdata::LayerExtAt], 5);
        const std::string ext(reinterpret_cast<const char*>(r + albumdata::LayerExtAt + 1), extLength);
        if (ext != ".PHO") {
            // The size of a frame the record names; a record that names none
            // shows the whole stored picture, whose own size its header gives.
            int width = I32(r + albumdata::LayerImgWAt), height = I32(r + albumdata::LayerImgHAt);
            if (width <= 0 || height <= 0) {
                // A layer showing the same picture as an earlier one names
                // that layer instead of holding a copy.
                std::size_t holder = i;
                const std::int32_t same = I32(r + albumdata::LayerPhotoIdAt);
                if (sections.Layers[i].Media.Size == 0 && same >= 0 && std::size_t(same) < sections.Layers.size())
                    holder = std::size_t(same);
                const albumdata::Span media = sections.Layers[holder].Media;
                const std::vector<unsigned char> head =
                    p.Read(media.Offset, std::min<std::uint64_t>(media.Size, LayerHeaderBytes), "a layer's picture");
                const QSize size = AnnouncedPictureSize(
                    QByteArray(reinterpret_cast<const char*>(head.data()), static_cast<qsizetype>(head.size())));
                if (size.isValid()) {
                    width = size.width();
                    height = size.height();
                }
            }
            std::printf("Layer %zu: %s, %dx%d\n", i + 1, ext.c_str(), width, height);
            continue;
        }
        float zoomX = 0, zoomY = 0;
        std::memcpy(&zoomX, r + albumdata::LayerZoomXAt, sizeof zoomX);
        std::memcpy(&zoomY, r + albumdata::LayerZoomYAt, sizeof zoomY);
        std::printf("Layer %zu: photo %d, zoom %.4f x %.4f\n", i + 1, I32(r + albumdata::LayerPhotoIdAt) + 1,
                    static_cast<double>(zoomX), static_cast<double>(zoomY));
    }
}

// Walks the package; throws stub::Damage with the reason. With print (the
// check), the album's caption, counts and photos go to standard output and
// the photos are checked as well.
inline int Inspect(Package& p, bool print = true)
{
    const std::uint64_t stubEnd = StubLength(p);
    Require(p.Length() > stubEnd && p.Read(stubEnd, 1, "the player data")[0] == 0,
            "the player data does not follow the player");

    PackageSource source(p);
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    // The album data follows the player data's 0 byte at the earliest.
    Require(albumdata::LocateAlbumData(reader, where, stubEnd + 1), reader.Why());

    // The counts by their positions in the header.
    const std::vector<unsigned char>& h = where.Header;
    const std::int32_t photos = albumdata::HeaderI32(h, albumdata::PhotoCountAt);
    const std::int32_t masks = albumdata::HeaderI32(h, albumdata::MaskCountAt);
    const std::int32_t music = albumdata::HeaderI32(h, albumdata::MusicCountAt);
    const std::int32_t layers = albumdata::HeaderI32(h, albumdata::LayerCountAt);
    Require(photos >= 0 && masks >= 0 && music >= 0 && layers >= 0, "a count of the album header is negative");

    // Every section against the album data's end: a package holds the
    // media of its video layers.
    albumdata::Sections sections;
    Require(albumdata::WalkAlbumData(reader, where, albumdata::WriteMode::Package, sections), reader.Why());
    // The values the player relies on, refused as the player refuses them.
    static_assert(sizeof(TAlbumInfoRcd) == albumdata::HeaderSize);
    TAlbumInfoRcd rcd{};
    std::memcpy(&rcd, h.data(), sizeof rcd);
    const QString fault = AlbumHeaderFault(rcd);
    Require(fault.isEmpty(), fault.toStdString());
    std::size_t stored = 0, lyrics = 0;
    for (const albumdata::LayerSections& layer : sections.Layers)
        stored += layer.Media.Size > 0 ? 1 : 0;
    for (const albumdata::MusicSections& m : sections.Music)
        lyrics += m.HasLyrics ? 1 : 0;

    // Playing needs only the layout: the photos are decoded when shown.
    if (!print)
        return 0;
    const std::string caption = albumdata::HeaderText(h, albumdata::CaptionAt, albumdata::CaptionBytes);
    std::printf("Album: %s\n", Utf8FromGb(reinterpret_cast<const unsigned char*>(caption.data()), caption.size()).c_str());
    std::printf("Version: 0x%04X\n", albumdata::HeaderU16(h, albumdata::VersionAt));
    std::printf("Photos: %d\n", photos);
    std::printf("Masks: %d\n", masks);
    std::printf("Music: %d\n", music);
    std::printf("Layers: %d\n", layers);
    std::printf("Lyrics: %zu\n", lyrics);
    std::printf("Layer media: %zu\n", stored);
    std::printf("Thumbnails: %zu\n", sections.Thumbnails.size());
    std::printf("Scene files: %zu\n", sections.SceneFiles.size());
    std::printf("Caption picture: %llu bytes\n", static_cast<unsigned long long>(sections.Caption.Size));
    // The start animation and the background picture or video: carried in
    // the package, or only named (the player then looks for the file).
    auto media = [](const char* what, bool shown, const albumdata::Span& span) {
        if (!shown)
            std::printf("%s: none\n", what);
        else if (span.Size > 0)
            std::printf("%s: stored, %llu bytes\n", what, static_cast<unsigned long long>(span.Size));
        else
            std::printf("%s: by name\n", what);
    };
    media("Start animation", h[albumdata::ShowStartAnimAt] != 0, sections.StartAnim);
    media("Background", h[albumdata::ShowBackPictureAt] != 0, sections.Background);
    const std::int32_t stereo = albumdata::HeaderI32(h, albumdata::StereoModeAt);
    if (const char* mode = StereoModeName(stereo))
        std::printf("Stereo mode: %s\n", mode);
    else
        std::printf("Stereo mode: unknown 0x%X\n", static_cast<unsigned>(stereo));
    if (albumdata::HeaderI32(h, albumdata::CustomDepthsAt) == 1) {
        std::printf("Stereo depths:");
        for (std::size_t i = 0; i < 5; ++i)
            std::printf(" %d", albumdata::HeaderI32(h, albumdata::DepthsAt + 4 * i));
        std::printf("\n");
    } else {
        std::printf("Stereo depths: base\n");
    }
    CheckPhotos(p, sections);
    std::printf("Album data: %llu bytes at %llu\n",
                static_cast<unsigned long long>(where.DataEnd - where.HeaderOffset),
                static_cast<unsigned long long>(where.HeaderOffset));
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(p.Length()));
    return 0;
}

// Walks an album data file alone (the video export's, trailer included) and
// checks and prints its photos; throws stub::Damage with the reason.
inline void InspectAlbumData(Package& p)
{
    PackageSource source(p);
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    Require(albumdata::LocateAlbumData(reader, where), reader.Why());
    albumdata::Sections sections;
    Require(albumdata::WalkAlbumData(reader, where, albumdata::WriteMode::Video, sections), reader.Why());
    CheckPhotos(p, sections);
}

// True when the file starts as a program does (a package), false for an
// album data file alone.
inline bool IsPackageFile(const std::string& fileName)
{
    Package p(fileName);
    if (!p.Open() || p.Length() < 4)
        return false;
    try {
        const std::vector<unsigned char> head = p.Read(0, 4, "the head");
        return std::memcmp(head.data(), "\x7F" "ELF", 4) == 0;
    } catch (const Damage&) {
        return false;
    }
}

} // namespace playercheck
