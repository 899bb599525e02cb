// Player stub of the book-style album. The generator copies this program and
// appends "ext3.dat", the icon image, the album project file, the book's
// desk background and music, the book record with its pictures, one BMP
// thumbnail a photo, and a 16-byte trailer:
//   u32 book record offset R, u32 album offset A, u32 extras offset E, u32 file length.
// Run, it opens its own file (or the package named as its only argument),
// walks the whole layout and prints the book: caption, author, photos, music
// (each piece's extension and size, in order) and the record's flags.
#include "stubs/StubChecks.h"

namespace {

using namespace stub;

constexpr std::uint64_t RecordSize = 308;
constexpr char DataMark[] = "qzalbum book player data";

struct Part {
    const char* Name;
    std::size_t FlagAt;
    std::size_t ExtAt;   // 0: no extension field
    std::size_t SizeAt;
    bool Shown;          // a shown picture: ".bk" names a built-in one
};

// The book's pictures and sound after the record, in file order.
constexpr Part Parts[] = {
    {"cover background", 4, 12, 8, false},      {"cover picture", 156, 157, 164, true},
    {"cover mask", 168, 169, 176, false},       {"inner page background", 184, 185, 192, false},
    {"flip sound", 0, 0, 252, false},           {"back cover background", 264, 265, 272, false},
    {"back cover picture", 276, 277, 284, true}, {"back cover mask", 288, 289, 296, false},
};

// Album header: the photo-text font.
constexpr std::size_t TextFontNameAt = 576;  // short string of 20
constexpr std::size_t TextFontSizeAt = 600;
constexpr std::size_t TextFontColorAt = 604;
constexpr std::size_t TextFontStyleAt = 608; // bold, italic, underline, strikeout

// "Name size, colour C, style BIUS" with the style letters of the set flags.
std::string FontLine(const unsigned char* name, std::size_t nameMax, std::int32_t size, std::uint32_t color,
                     const unsigned char* style)
{
    std::string styles;
    for (int i = 0; i < 4; ++i)
        if (style[i])
            styles += "BIUS"[i];
    return ShortString(name, nameMax) + " " + std::to_string(size) + ", colour " + std::to_string(color) +
           ", style " + (styles.empty() ? std::string("-") : styles);
}

int Inspect(Package& p)
{
    const std::vector<std::uint64_t> t = ReadTrailer(p, 4);
    const std::uint64_t r = t[0], a = t[1], e = t[2];
    const std::uint64_t trailerPos = p.Length() - 16;
    const std::uint64_t stubEnd = StubLength(p);
    const std::vector<unsigned char> mark = p.Read(stubEnd, sizeof(DataMark) - 1, "the player data");
    Require(std::memcmp(mark.data(), DataMark, sizeof(DataMark) - 1) == 0, "no player data after the player");
    Require(a > stubEnd + sizeof(DataMark), "no icon image lies before the album");
    Require(e <= r && r + RecordSize <= trailerPos, "the trailer's offsets are out of order");
    const Album album = WalkAlbum(p, a, e);
    const std::vector<unsigned char>& h = album.Header;

    std::uint64_t pos = e;
    if (h[UseBackgroundAt]) {
        const std::int32_t size = I32(&h[BackgroundSizeAt]);
        Require(size >= 0 && std::uint64_t(size) <= r - pos, "the desk background runs past the book record");
        pos += std::uint64_t(size);
    }
    const std::int32_t musicCount = I32(&h[MusicCountAt]);
    Require(musicCount >= 0 && std::uint64_t(musicCount) <= (r - pos) / MusicEntrySize,
            "the music table does not fit before the book record");
    const std::vector<unsigned char> table = p.Read(pos, std::uint64_t(musicCount) * MusicEntrySize, "the music table");
    pos += table.size();
    std::string music;
    for (std::int32_t i = 0; i < musicCount; ++i) {
        const unsigned char* m = table.data() + std::size_t(i) * MusicEntrySize;
        Require(m[12] == 0 && U32(m + 16) == 0, "music " + std::to_string(i + 1) + " claims lyrics");
        const std::uint64_t size = U32(m + 8);
        Require(size <= r - pos, "music " + std::to_string(i + 1) + " runs past the book record");
        pos += size;
        music += "Music " + std::to_string(i + 1) + ": " + ShortString(m, 5) + ", " + std::to_string(size) + " bytes\n";
    }
    Require(pos == r, "the music does not end at the book record");

    const std::vector<unsigned char> rec = p.Read(r, RecordSize, "the book record");
    pos = r + RecordSize;
    for (std::size_t flag : {4u, 17u, 92u, 156u, 168u, 184u, 247u, 256u, 264u, 276u, 288u, 300u, 301u, 302u, 304u})
        Require(rec[flag] <= 1, "a flag of the book record is damaged");
    std::string pictures;
    for (const Part& part : Parts) {
        const std::int32_t size = I32(&rec[part.SizeAt]);
        bool present = part.FlagAt ? rec[part.FlagAt] != 0 : size > 0;
        const std::string ext = part.ExtAt ? ShortString(&rec[part.ExtAt], 4) : std::string();
        if (part.Shown && present && ext == ".bk") {
            pictures += std::string(part.Name) + ": built-in " + std::to_string(size) + "\n";
            continue;
        }
        if (!present)
            continue;
        Require(size >= 0 && std::uint64_t(size) <= trailerPos - pos, std::string("the ") + part.Name +
                                                                         " runs past the thumbnails");
        pictures += std::string(part.Name) + ": " + std::to_string(size) + " bytes" +
                    (ext.empty() ? std::string() : " " + ext) + "\n";
        pos += std::uint64_t(size);
    }
    std::string thumbs;
    for (std::int32_t i = 0; i < album.PhotoCount; ++i) {
        const std::string what = "the thumbnail of photo " + std::to_string(i + 1);
        Require(pos + 4 <= trailerPos, what + " is cut off");
        const std::uint32_t size = p.ReadU32(pos, "a thumbnail size");
        pos += 4;
        Require(size <= trailerPos - pos, what + " runs past the trailer");
        const BmpInfo bmp = CheckBmp(p.Read(pos, size, "a thumbnail"), what);
        Require((bmp.Width == 32 || bmp.Height == 32) && bmp.Width <= 32 && bmp.Height <= 32,
                what + " is not 32 pixels on its longer side");
        pos += size;
        thumbs += "Thumbnail " + std::to_string(i + 1) + ": " + std::to_string(bmp.Width) + " x " +
                  std::to_string(bmp.Height) + "\n";
    }
    Require(pos == trailerPos, "the thumbnails do not end at the trailer");

    std::printf("Book: %s\n", ShortString(&rec[196], 50).c_str());
    std::printf("Author: %s\n", ShortString(&h[AuthorAt], 50).c_str());
    std::printf("Photos: %d\n", album.PhotoCount);
    PrintPhotos(album);
    std::printf("Photo-text font: %s\n", FontLine(&h[TextFontNameAt], 20, I32(&h[TextFontSizeAt]),
                                                  U32(&h[TextFontColorAt]), &h[TextFontStyleAt]).c_str());
    std::printf("Caption font: %s\n", FontLine(&rec[28], 50, I32(&rec[80]), U32(&rec[84]), &rec[88]).c_str());
    std::printf("Author font: %s\n", FontLine(&rec[93], 50, I32(&rec[144]), U32(&rec[148]), &rec[152]).c_str());
    std::printf("Music: %d\n%s", musicCount, music.c_str());
    std::printf("Desk background: %s\n", h[UseBackgroundAt] ? "yes" : "no");
    std::printf("Flags: full screen %d, contents page %d, maximise %d, view original %d, flip sound %d, auto flip %d "
                "every %d s\n",
                rec[300], !rec[301], rec[302], !rec[304], rec[256], rec[247], I32(&rec[248]));
    std::printf("%s%s", pictures.c_str(), thumbs.c_str());
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(p.Length()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunStub(argc, argv, Inspect);
}
