#pragma once
// Checks shared by the player stubs. Each stub opens its own file (or the
// package named on its command line), walks the whole layout with every
// offset, count and size checked against the file's length, prints what the
// package holds and exits 0; a damaged package exits 1 with the reason on
// standard error, a file that cannot be read exits 2.
//
// Plain C++ on purpose: a stub travels alone, without the libraries of the
// program that made it. Album texts are GB18030 and are printed as UTF-8.
#include "platform/ExifOrientation.h"
#include "platform/JpegLayout.h"
#include "platform/PixelLimit.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace stub {

struct Damage {
    std::string Why;
};

inline void Require(bool ok, const std::string& why)
{
    if (!ok)
        throw Damage{why};
}

inline std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int32_t I32(const unsigned char* p)
{
    return static_cast<std::int32_t>(U32(p));
}

// GB18030 bytes as UTF-8; a byte that is no character is shown as "?".
inline std::string Utf8FromGb(const unsigned char* p, std::size_t len)
{
    std::string in(reinterpret_cast<const char*>(p), len);
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return in;
    std::string out(len * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                break;
            if (dstLeft == 0)
                break;
            *dst++ = '?';
            --dstLeft;
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// A length byte and up to max bytes of GB18030 text, as UTF-8.
inline std::string ShortString(const unsigned char* p, std::size_t max)
{
    return Utf8FromGb(p + 1, p[0] > max ? max : p[0]);
}

class Package {
public:
    explicit Package(const std::string& fileName) : file(fileName, std::ios::binary) {}

    bool Open()
    {
        if (!file)
            return false;
        file.seekg(0, std::ios::end);
        const std::streamoff end = file.tellg();
        if (end < 0)
            return false;
        length = static_cast<std::uint64_t>(end);
        return true;
    }

    std::uint64_t Length() const { return length; }

    // count bytes at offset; a range outside the file is damage, not a crash.
    std::vector<unsigned char> Read(std::uint64_t offset, std::uint64_t count, const char* what)
    {
        if (offset > length || count > length - offset)
            throw Damage{std::string(what) + " lies past the end of the file"};
        std::vector<unsigned char> bytes(count);
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        if (count > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)))
            throw Damage{std::string("cannot read ") + what};
        return bytes;
    }
    std::uint32_t ReadU32(std::uint64_t offset, const char* what) { return U32(Read(offset, 4, what).data()); }

private:
    std::ifstream file;
    std::uint64_t length = 0;
};

// The u32 values of a trailer of count values at the end of the file; the last
// one must be the file's length.
inline std::vector<std::uint64_t> ReadTrailer(Package& p, int count)
{
    const std::uint64_t size = 4u * static_cast<std::uint64_t>(count);
    Require(p.Length() >= size, "the file is too short for a trailer");
    const std::vector<unsigned char> t = p.Read(p.Length() - size, size, "the trailer");
    std::vector<std::uint64_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(U32(t.data() + 4 * i));
    Require(values.back() == p.Length(), "the trailer's length " + std::to_string(values.back()) +
                                             " is not the file's length " + std::to_string(p.Length()));
    return values;
}

// The length of the stub program at the start of the package: an ELF file
// ends with its section header table.
inline std::uint64_t StubLength(Package& p)
{
    const std::vector<unsigned char> h = p.Read(0, 64, "the program header");
    Require(std::memcmp(h.data(), "\x7F" "ELF", 4) == 0 && h[4] == 2, "the file does not start with a player");
    std::uint64_t shoff = 0;
    for (int i = 7; i >= 0; --i)
        shoff = (shoff << 8) | h[0x28 + i];
    const std::uint64_t end = shoff + std::uint64_t(U16(&h[0x3A])) * U16(&h[0x3C]);
    Require(end <= p.Length(), "the player's own program is cut off");
    return end;
}

struct JpegInfo {
    int Width = 0;
    int Height = 0;
    int Orientation = 1;  // EXIF orientation, 1 (as stored) to 8

    // The size as the player shows the photo: orientations 5 to 8 turn it a
    // quarter, so that its width and height swap.
    bool Turned() const { return exif::TurnsAQuarter(Orientation); }
    int ShownWidth() const { return Turned() ? Height : Width; }
    int ShownHeight() const { return Turned() ? Width : Height; }

    // "600 x 800" as shown, followed by "(stored 800 x 600, EXIF orientation
    // 6)" when an orientation turns or mirrors the stored picture.
    std::string SizeText() const
    {
        std::string text = std::to_string(ShownWidth()) + " x " + std::to_string(ShownHeight());
        if (Orientation != 1)
            text += " (stored " + std::to_string(Width) + " x " + std::to_string(Height) + ", EXIF orientation " +
                    std::to_string(Orientation) + ")";
        return text;
    }
};

// A whole JPEG as the player takes it (jpeglayout::CheckWhole): the
// start-of-image marker, segments the decoder knows up to a frame header that
// gives the size, and the end-of-image marker as its last two bytes.
inline JpegInfo CheckJpeg(const std::vector<unsigned char>& j, const std::string& what)
{
    jpeglayout::Frame frame;
    if (const char* refused = jpeglayout::CheckWhole(j.data(), j.size(), frame))
        throw Damage{what + " " + refused};
    Require(WithinPixelLimit(frame.Width, frame.Height), what + ": " + PixelLimitFault(frame.Width, frame.Height));
    JpegInfo info;
    info.Width = frame.Width;
    info.Height = frame.Height;
    info.Orientation = exif::JpegOrientation(j.data(), j.size());
    return info;
}

struct BmpInfo {
    int Width = 0;
    int Height = 0;
    int Bits = 0;
};

// A whole uncompressed BMP file: its header's sizes agree with its bytes.
inline BmpInfo CheckBmp(const std::vector<unsigned char>& b, const std::string& what)
{
    Require(b.size() >= 54 && b[0] == 'B' && b[1] == 'M', what + " is not a BMP file");
    Require(U32(&b[2]) == b.size(), what + "'s size does not match its header");
    const std::uint32_t dataAt = U32(&b[10]);
    Require(U32(&b[14]) >= 40, what + " has an unknown header");
    BmpInfo info;
    info.Width = I32(&b[18]);
    const std::int32_t h = I32(&b[22]);
    info.Height = h < 0 ? -h : h;
    info.Bits = U16(&b[28]);
    Require(U32(&b[30]) == 0, what + " is compressed");
    Require(info.Width > 0 && info.Width <= 65535 && info.Height > 0 && info.Height <= 65535,
            what + " has no size");
    Require(WithinPixelLimit(info.Width, info.Height), what + ": " + PixelLimitFault(info.Width, info.Height));
    Require(info.Bits == 24 || info.Bits == 32, what + " is not a true-colour picture");
    const std::uint64_t stride = (std::uint64_t(info.Width) * info.Bits / 8 + 3) / 4 * 4;
    Require(dataAt <= b.size() && stride * std::uint64_t(info.Height) <= b.size() - dataAt,
            what + "'s pixels are cut off");
    return info;
}

// Offsets of the album project file that the players read.
constexpr std::uint64_t AlbumHeaderSize = 1592;
constexpr std::uint64_t PhotoRecordSize = 352;
constexpr std::int32_t MaxPhotos = 20000;
// The album layout walked below is that of this version, the one packages are
// written with; an album of another version would be misread.
constexpr std::uint16_t AlbumVersion = 0x0160;
constexpr std::size_t VersionAt = 8;            // u16
constexpr std::size_t TitleAt = 16;             // short string of 200
constexpr std::size_t AuthorAt = 268;           // short string of 50
constexpr std::size_t PhotoCountAt = 532;
constexpr std::size_t PasswordAt = 540;         // u8: the photos are scrambled by the album's password
constexpr std::size_t UseBackgroundAt = 548;
constexpr std::size_t BackgroundSizeAt = 556;
constexpr std::size_t MusicCountAt = 1072;
constexpr std::size_t ShowAdAt = 1077;
constexpr std::size_t AdSizeAt = 1084;
constexpr std::size_t RecPhotoSizeAt = 324;
constexpr std::size_t RecHasSoundAt = 328;
constexpr std::size_t RecSoundOffsetAt = 340;
constexpr std::size_t RecSoundSizeAt = 344;
constexpr std::uint64_t MusicEntrySize = 20;

struct Album {
    std::vector<unsigned char> Header;
    std::vector<std::string> Names;
    std::int32_t PhotoCount = 0;
    // The photos as stored, each a JPEG the player takes; none are read when
    // the album's password scrambles them.
    bool Locked = false;
    std::vector<JpegInfo> Photos;
};

// The album project file from albumOffset, which must end exactly at albumEnd.
inline Album WalkAlbum(Package& p, std::uint64_t albumOffset, std::uint64_t albumEnd)
{
    Require(albumOffset + AlbumHeaderSize <= albumEnd, "the album offset does not lie before the album's end");
    Album a;
    a.Header = p.Read(albumOffset, AlbumHeaderSize, "the album header");
    const std::vector<unsigned char>& h = a.Header;
    Require(std::memcmp(h.data(), "QZALBUM", 7) == 0, "no album at the album offset");
    const unsigned version = U16(&h[VersionAt]);
    if (version != AlbumVersion) {
        char text[80];
        std::snprintf(text, sizeof text, "the album's version 0x%04X is not one this player reads", version);
        throw Damage{text};
    }
    a.PhotoCount = I32(&h[PhotoCountAt]);
    Require(a.PhotoCount >= 0 && a.PhotoCount <= MaxPhotos, "the album's photo count is out of range");
    a.Locked = h[PasswordAt] != 0;
    std::uint64_t pos = albumOffset + AlbumHeaderSize;
    for (std::int32_t i = 0; i < a.PhotoCount; ++i) {
        Require(pos + PhotoRecordSize <= albumEnd, "photo " + std::to_string(i + 1) + " runs past the album");
        const std::vector<unsigned char> r = p.Read(pos, PhotoRecordSize, "a photo record");
        pos += PhotoRecordSize;
        const std::int32_t photoSize = I32(&r[RecPhotoSizeAt]);
        Require(photoSize >= 0 && std::uint64_t(photoSize) <= albumEnd - pos,
                "photo " + std::to_string(i + 1) + " runs past the album");
        if (!a.Locked)
            a.Photos.push_back(CheckJpeg(p.Read(pos, std::uint64_t(photoSize), "a photo"),
                                         "photo " + std::to_string(i + 1)));
        pos += std::uint64_t(photoSize);
        if (r[RecHasSoundAt]) {
            const std::int32_t soundSize = I32(&r[RecSoundSizeAt]);
            const std::int32_t soundOffset = I32(&r[RecSoundOffsetAt]);
            Require(soundSize >= 0 && std::uint64_t(soundSize) <= albumEnd - pos && soundOffset >= 0 &&
                        albumOffset + std::uint64_t(soundOffset) == pos,
                    "the sound of photo " + std::to_string(i + 1) + " does not lie after it");
            pos += std::uint64_t(soundSize);
        }
        a.Names.push_back(ShortString(r.data(), 30));
    }
    Require(pos == albumEnd, "the album does not end at the extras offset");
    return a;
}

// The album's photos: each name, then each photo's size as the player shows
// it ("Photo 2: 600 x 800"), or that the album's password locks them.
inline void PrintPhotos(const Album& album)
{
    for (const std::string& name : album.Names)
        std::printf("Photo: %s\n", name.c_str());
    if (album.Locked && album.PhotoCount > 0)
        std::printf("Photos locked by the album's password\n");
    for (std::size_t i = 0; i < album.Photos.size(); ++i)
        std::printf("Photo %zu: %s\n", i + 1, album.Photos[i].SizeText().c_str());
}

// The package named as the only argument, or the program's own file.
// Screensaver switches ("/s", "/c", "/p ...") are not file names.
inline int RunStub(int argc, char** argv, int (*inspect)(Package&))
{
    std::string fileName = "/proc/self/exe";
    struct stat st {};
    if (argc >= 2 && stat(argv[1], &st) == 0 && S_ISREG(st.st_mode))
        fileName = argv[1];
    Package package(fileName);
    if (!package.Open()) {
        std::fprintf(stderr, "Cannot read %s\n", fileName.c_str());
        return 2;
    }
    try {
        return inspect(package);
    } catch (const Damage& damage) {
        std::fprintf(stderr, "Damaged package: %s\n", damage.Why.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Damaged package: %s\n", e.what());
        return 1;
    }
}

} // namespace stub
