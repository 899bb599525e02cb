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
#include "stubs/StubChecks.h"

namespace {

using namespace stub;

constexpr std::uint64_t TrailerSize = 16;
constexpr std::uint32_t OpeningClips = 256;
constexpr std::uint32_t ClosingClips = 1;

// One clip list from pos up to end; returns the number of clips and adds a
// line for each (its kind, size and display time) to listing.
std::uint32_t ReadClips(Package& p, std::uint64_t& pos, std::uint64_t end, const char* name, std::string& listing)
{
    Require(pos + 4 <= end, std::string("the ") + name + " clip list is cut off");
    const std::uint32_t count = p.ReadU32(pos, "a clip count");
    pos += 4;
    Require(count <= (end - pos) / 13, std::string("the ") + name + " clip count does not fit the file");
    for (std::uint32_t i = 0; i < count; ++i) {
        Require(pos + 9 <= end, std::string("a ") + name + " clip entry is cut off");
        const std::vector<unsigned char> ext = p.Read(pos, 5, "a clip's kind");
        const std::uint32_t size = p.ReadU32(pos + 5, "a clip size");
        pos += 9;
        Require(size <= end - pos && pos + size + 4 <= end, std::string("a ") + name + " clip runs past the clip lists");
        const std::uint32_t seconds = p.ReadU32(pos + size, "a clip's display time");
        pos += size + 4;
        std::string kind;
        for (unsigned char c : ext)
            if (c != 0)
                kind += static_cast<char>(c);
        std::string label = name;
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        listing += label + " clip " + std::to_string(i + 1) + ": " + kind + ", " + std::to_string(size) + " bytes, " +
                   (seconds == 0 ? std::string("Auto") : std::to_string(seconds) + " s") + "\n";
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

    const Album album = WalkAlbum(p, albumOffset, extrasOffset);
    const std::vector<unsigned char>& h = album.Header;
    const std::int32_t photoCount = album.PhotoCount;
    std::uint64_t pos = extrasOffset;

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
    std::string clips;
    const std::uint32_t opening = (flags & OpeningClips) ? ReadClips(p, pos, trailerPos, "opening", clips) : 0;
    const std::uint32_t closing = (flags & ClosingClips) ? ReadClips(p, pos, trailerPos, "closing", clips) : 0;
    Require(pos == trailerPos, "the clip lists do not end at the trailer");

    std::printf("Album: %s\n", ShortString(&h[TitleAt], 200).c_str());
    std::printf("Photos: %d\n", photoCount);
    PrintPhotos(album);
    std::printf("Music: %d (with lyrics: %d)\n", musicCount, withLyrics);
    std::printf("Opening clips: %u\n", opening);
    std::printf("Closing clips: %u\n", closing);
    std::fputs(clips.c_str(), stdout);
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(length));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunStub(argc, argv, Inspect);
}
