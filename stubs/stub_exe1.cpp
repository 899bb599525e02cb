// Player stub of the slideshow program and screensaver. The generator copies
// this program and appends the work's data and a 16-byte trailer:
//   u32 clip-list offset, u32 album offset, u32 extras offset, u32 file length.
// Run, it opens its own file (or the package named as its only argument),
// checks that every part lies where the trailer says and that the parts add
// up to the whole file, and prints what the package holds. A damaged package
// ends with exit code 1 and the reason on standard error; a file that cannot
// be read ends with exit code 2.
//
// Plain C++ on purpose: the stub travels alone, without the libraries of the
// program that made it. Album texts are GB18030 and are printed as UTF-8.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::uint64_t TrailerSize = 16;
constexpr std::uint64_t AlbumHeaderSize = 1592;
constexpr std::uint64_t PhotoRecordSize = 352;
constexpr std::uint64_t MusicEntrySize = 20;
constexpr std::uint32_t OpeningClips = 256;
constexpr std::uint32_t ClosingClips = 1;
constexpr std::int32_t MaxPhotos = 20000;
// The album layout walked below is that of this version, the one packages are
// written with; an album of another version would be misread.
constexpr std::uint16_t AlbumVersion = 0x0160;

// Offsets inside the album header and a photo record.
constexpr std::size_t VersionAt = 8;            // u16
constexpr std::size_t TitleAt = 16;             // short string of 200
constexpr std::size_t PhotoCountAt = 532;
constexpr std::size_t UseBackgroundAt = 548;
constexpr std::size_t BackgroundSizeAt = 556;
constexpr std::size_t MusicCountAt = 1072;
constexpr std::size_t ShowAdAt = 1077;
constexpr std::size_t AdSizeAt = 1084;
constexpr std::size_t RecPhotoSizeAt = 324;
constexpr std::size_t RecHasSoundAt = 328;
constexpr std::size_t RecSoundOffsetAt = 340;
constexpr std::size_t RecSoundSizeAt = 344;

struct Damage {
    std::string Why;
};

std::uint32_t U32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::int32_t I32(const unsigned char* p)
{
    return static_cast<std::int32_t>(U32(p));
}

// A length byte and up to max bytes of GB18030 text, as UTF-8.
std::string ShortString(const unsigned char* p, std::size_t max)
{
    std::size_t len = p[0] > max ? max : p[0];
    std::string in(reinterpret_cast<const char*>(p + 1), len);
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
            // A byte that is no character: shown as "?" and skipped.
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

void Require(bool ok, const std::string& why)
{
    if (!ok)
        throw Damage{why};
}

// One clip list from pos up to end; returns the number of clips.
std::uint32_t ReadClips(Package& p, std::uint64_t& pos, std::uint64_t end, const char* name)
{
    Require(pos + 4 <= end, std::string("the ") + name + " clip list is cut off");
    const std::uint32_t count = p.ReadU32(pos, "a clip count");
    pos += 4;
    Require(count <= (end - pos) / 13, std::string("the ") + name + " clip count does not fit the file");
    for (std::uint32_t i = 0; i < count; ++i) {
        Require(pos + 9 <= end, std::string("a ") + name + " clip entry is cut off");
        const std::uint32_t size = p.ReadU32(pos + 5, "a clip size");
        pos += 9;
        Require(size <= end - pos && pos + size + 4 <= end, std::string("a ") + name + " clip runs past the clip lists");
        pos += size + 4;
    }
    return count;
}

int Inspect(Package& p)
{
    const std::uint64_t length = p.Length();
    Require(length >= TrailerSize + AlbumHeaderSize, "the file holds no album package");
    const std::vector<unsigned char> t = p.Read(length - TrailerSize, TrailerSize, "the trailer");
    const std::uint64_t clipListOffset = U32(t.data());
    const std::uint64_t albumOffset = U32(t.data() + 4);
    const std::uint64_t extrasOffset = U32(t.data() + 8);
    const std::uint64_t fileLength = U32(t.data() + 12);
    const std::uint64_t trailerPos = length - TrailerSize;
    Require(fileLength == length, "the trailer's length " + std::to_string(fileLength) + " is not the file's length " +
                                      std::to_string(length));
    Require(albumOffset + AlbumHeaderSize <= extrasOffset, "the album offset does not lie before the extras offset");
    Require(extrasOffset <= clipListOffset, "the extras offset lies past the clip-list offset");
    Require(clipListOffset + 4 <= trailerPos, "the clip-list offset lies past the trailer");

    const std::vector<unsigned char> h = p.Read(albumOffset, AlbumHeaderSize, "the album header");
    Require(std::memcmp(h.data(), "QZALBUM", 7) == 0, "no album at the album offset");
    const unsigned version = h[VersionAt] | (unsigned(h[VersionAt + 1]) << 8);
    if (version != AlbumVersion) {
        char text[80];
        std::snprintf(text, sizeof text, "the album's version 0x%04X is not one this player reads", version);
        throw Damage{text};
    }
    const std::int32_t photoCount = I32(&h[PhotoCountAt]);
    Require(photoCount >= 0 && photoCount <= MaxPhotos, "the album's photo count is out of range");

    std::vector<std::string> names;
    std::uint64_t pos = albumOffset + AlbumHeaderSize;
    for (std::int32_t i = 0; i < photoCount; ++i) {
        Require(pos + PhotoRecordSize <= extrasOffset, "photo " + std::to_string(i + 1) + " runs past the album");
        const std::vector<unsigned char> r = p.Read(pos, PhotoRecordSize, "a photo record");
        pos += PhotoRecordSize;
        const std::int32_t photoSize = I32(&r[RecPhotoSizeAt]);
        Require(photoSize >= 0 && std::uint64_t(photoSize) <= extrasOffset - pos,
                "photo " + std::to_string(i + 1) + " runs past the album");
        pos += std::uint64_t(photoSize);
        if (r[RecHasSoundAt]) {
            const std::int32_t soundSize = I32(&r[RecSoundSizeAt]);
            const std::int32_t soundOffset = I32(&r[RecSoundOffsetAt]);
            Require(soundSize >= 0 && std::uint64_t(soundSize) <= extrasOffset - pos &&
                        soundOffset >= 0 && albumOffset + std::uint64_t(soundOffset) == pos,
                    "the sound of photo " + std::to_string(i + 1) + " does not lie after it");
            pos += std::uint64_t(soundSize);
        }
        names.push_back(ShortString(r.data(), 30));
    }
    Require(pos == extrasOffset, "the album does not end at the extras offset");

    auto picture = [&](bool on, std::int32_t size, const char* what) {
        if (!on)
            return;
        Require(size >= 0 && std::uint64_t(size) <= clipListOffset - pos, std::string("the ") + what +
                                                                               " runs past the extras");
        pos += std::uint64_t(size);
    };
    picture(h[UseBackgroundAt] != 0, I32(&h[BackgroundSizeAt]), "background picture");
    picture(h[ShowAdAt] != 0, I32(&h[AdSizeAt]), "ad picture");
    const std::int32_t musicCount = I32(&h[MusicCountAt]);
    Require(musicCount >= 0 && std::uint64_t(musicCount) <= (clipListOffset - pos) / MusicEntrySize,
            "the music table does not fit the extras");
    const std::vector<unsigned char> table = p.Read(pos, std::uint64_t(musicCount) * MusicEntrySize, "the music table");
    pos += table.size();
    int withLyrics = 0;
    for (std::int32_t i = 0; i < musicCount; ++i) {
        const unsigned char* e = table.data() + std::size_t(i) * MusicEntrySize;
        const std::uint64_t size = U32(e + 8);
        const std::uint64_t lyricSize = U32(e + 16);
        Require(e[12] <= 1 && (e[12] || lyricSize == 0), "music " + std::to_string(i + 1) + " has a damaged lyric flag");
        Require(size + lyricSize <= clipListOffset - pos, "music " + std::to_string(i + 1) + " runs past the extras");
        pos += size + lyricSize;
        withLyrics += e[12];
    }
    Require(pos == clipListOffset, "the extras do not end at the clip-list offset");

    const std::uint32_t flags = p.ReadU32(pos, "the clip flags");
    Require((flags & ~(OpeningClips | ClosingClips)) == 0, "the clip flags are damaged");
    pos += 4;
    const std::uint32_t opening = (flags & OpeningClips) ? ReadClips(p, pos, trailerPos, "opening") : 0;
    const std::uint32_t closing = (flags & ClosingClips) ? ReadClips(p, pos, trailerPos, "closing") : 0;
    Require(pos == trailerPos, "the clip lists do not end at the trailer");

    std::printf("Album: %s\n", ShortString(&h[TitleAt], 200).c_str());
    std::printf("Photos: %d\n", photoCount);
    for (const std::string& name : names)
        std::printf("Photo: %s\n", name.c_str());
    std::printf("Music: %d (with lyrics: %d)\n", musicCount, withLyrics);
    std::printf("Opening clips: %u\n", opening);
    std::printf("Closing clips: %u\n", closing);
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(length));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Screensaver switches ("/s", "/c", "/p ...") are not file names: the
    // package is then the program's own file.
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
        return Inspect(package);
    } catch (const Damage& damage) {
        std::fprintf(stderr, "Damaged package: %s\n", damage.Why.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Damaged package: %s\n", e.what());
        return 1;
    }
}
