// Player stub of the spot-the-difference game. The generator copies this
// program, appends the icon image, the game record, the title, start,
// background and end pictures (BMP files), two JPEG pictures a level, the
// level table and an 8-byte trailer: u32 record offset, u32 file length.
// Run, it opens its own file (or the package named as its only argument),
// walks the whole layout and prints the game: title, window, levels and the
// rectangle of every difference.
#include "stubs/StubChecks.h"

namespace {

using namespace stub;

// Offsets into the record are bytes from its start; the last field read is the fourth picture
// length at 604 to 607, which ends exactly at 608.
constexpr std::uint64_t RecordSize = 608;
constexpr std::uint64_t LevelSize = 172;
constexpr std::uint64_t FontsAt = 68;
constexpr std::uint64_t FontSize = 64;
constexpr int MaxDifferences = 10;
constexpr int Cell = 80;

// Moves one cursor, pos, from the end of the record through the pictures and levels to the
// trailer. Each length is checked against the bytes left before it is added, so pos never passes
// trailerPos. Results are printed as they are found, so a package that fails late has already put
// some lines on standard output.
int Inspect(Package& p)
{
    const std::vector<std::uint64_t> t = ReadTrailer(p, 2);
    const std::uint64_t recordAt = t[0];
    const std::uint64_t trailerPos = p.Length() - 8;
    const std::uint64_t stubEnd = StubLength(p);
    // The comparison is strict, so at least one byte must lie between player and record; the
    // icon's own content is not examined here.
    Require(recordAt > stubEnd, "no icon image lies between the player and the game record");
    Require(recordAt + RecordSize <= trailerPos, "the game record lies past the trailer");
    const std::vector<unsigned char> r = p.Read(recordAt, RecordSize, "the game record");
    Require(std::memcmp(r.data(), "GAME", 4) == 0, "no game record at the record offset");
    Require(r[44] <= 1 && r[52] <= 1, "an option of the game record is damaged");
    // Six 64-byte font blocks fill bytes 68 to 451, and each begins with the length byte of its
    // name.
    for (std::uint64_t f = 0; f < 6; ++f)
        Require(r[FontsAt + f * FontSize] <= 50, "font " + std::to_string(f + 1) + "'s name runs past its field");
    const bool useBackground = r[52] != 0;
    std::uint64_t pos = recordAt + RecordSize;

    std::printf("Game: %s\n", ShortString(&r[4], 30).c_str());
    if (r[44])
        std::printf("Window: maximised\n");
    else
        std::printf("Window: %d x %d\n", I32(&r[36]), I32(&r[40]));

    const char* names[] = {"title", "start", "background", "end"};
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t size = U32(&r[592 + 4 * i]);
        const std::string what = std::string("the ") + names[i] + " picture";
        // An absent background must have length 0, so pos stays put and the end picture follows
        // the start picture directly.
        if (i == 2 && !useBackground) {
            Require(size == 0, "an unused background picture has a length");
            continue;
        }
        Require(size <= trailerPos - pos, what + " runs past the trailer");
        const BmpInfo bmp = CheckBmp(p.Read(pos, size, what.c_str()), what);
        if (i == 0)
            Require(bmp.Bits == 32, "the title picture has no alpha channel");
        pos += size;
        std::printf("Picture %s: %d x %d, %d bits\n", names[i], bmp.Width, bmp.Height, bmp.Bits);
    }

    // A level needs at least 180 bytes: its 172-byte table entry and two 4-byte picture lengths.
    // With 1000 bytes left, at most 5 levels pass, which bounds the loop before anything is read.
    const std::int32_t levels = I32(&r[64]);
    Require(levels >= 0 && std::uint64_t(levels) <= (trailerPos - pos) / (LevelSize + 8),
            "the level count does not fit the file");
    // The level table comes after all the pictures, so each level's picture size is kept here to
    // check its rectangles later.
    std::vector<JpegInfo> sizes;
    for (std::int32_t i = 0; i < levels; ++i) {
        const std::string level = "level " + std::to_string(i + 1);
        JpegInfo info[2];
        for (int k = 0; k < 2; ++k) {
            const std::string what = std::string(k == 0 ? "the picture" : "the altered picture") + " of " + level;
            Require(pos + 4 <= trailerPos, what + " is cut off");
            const std::uint32_t size = p.ReadU32(pos, "a picture length");
            pos += 4;
            Require(size <= trailerPos - pos, what + " runs past the trailer");
            info[k] = CheckJpeg(p.Read(pos, size, "a level picture"), what);
            // The differences are placed on the pixels as stored: a picture a
            // viewer would turn would show them elsewhere.
            Require(info[k].Orientation == 1, what + " is turned by its EXIF orientation");
            pos += size;
        }
        Require(info[0].Width == info[1].Width && info[0].Height == info[1].Height,
                "the two pictures of " + level + " differ in size");
        sizes.push_back(info[0]);
    }
    // Equality leaves no room for stray bytes: 3 levels need exactly 516 bytes between the last
    // picture and the trailer.
    Require(pos + std::uint64_t(levels) * LevelSize == trailerPos, "the level table does not end at the trailer");
    const std::vector<unsigned char> table = p.Read(pos, std::uint64_t(levels) * LevelSize, "the level table");

    std::printf("Levels: %d\n", levels);
    for (std::int32_t i = 0; i < levels; ++i) {
        // An entry holds seconds, difference count and chances, then ten 16-byte rectangles from
        // byte 12, which makes 172 bytes.
        const unsigned char* e = &table[std::size_t(i) * LevelSize];
        const std::string level = "level " + std::to_string(i + 1);
        const std::int32_t count = I32(e + 4);
        Require(count >= 1 && count <= MaxDifferences, "the number of differences of " + level + " is out of range");
        const JpegInfo& size = sizes[std::size_t(i)];
        std::printf("Level %d: %d x %d, %d differences, %d chances, %d s\n", i + 1, size.Width, size.Height, count,
                    I32(e + 8), I32(e));
        std::vector<std::int32_t> cells;
        for (int d = 0; d < MaxDifferences; ++d) {
            const unsigned char* q = e + 12 + 16 * d;
            const std::int32_t left = I32(q), top = I32(q + 4), right = I32(q + 8), bottom = I32(q + 12);
            const std::string what = "rectangle " + std::to_string(d + 1) + " of " + level;
            // Slots past the count must be all zero; they are neither measured nor printed.
            if (d >= count) {
                Require(left == 0 && top == 0 && right == 0 && bottom == 0, what + " is unused but not zero");
                continue;
            }
            // Right and bottom are exclusive edges, so they may equal the picture's width and
            // height.
            Require(left >= 0 && top >= 0 && right <= size.Width && bottom <= size.Height, what + " leaves the picture");
            const std::int32_t w = right - left, h = bottom - top;
            Require(w >= 40 && w < Cell && h >= 40 && h < Cell, what + " is not 40 to 79 pixels");
            // The size limit alone does not keep a rectangle inside one cell of the 80-pixel grid:
            // left 130 and right 170 are 40 apart but fall in columns 1 and 2. Using right - 1
            // lets a rectangle end exactly on a cell border.
            Require(left / Cell == (right - 1) / Cell && top / Cell == (bottom - 1) / Cell, what + " crosses a cell");
            // Packs row and column into one number: left 250 and top 170 give row 2, column 3, so
            // 200003. A JPEG is at most 65535 pixels wide, so the column stays far below 100000
            // and two cells cannot share a number.
            const std::int32_t cell = (top / Cell) * 100000 + left / Cell;
            for (std::int32_t other : cells)
                Require(other != cell, what + " shares its cell");
            cells.push_back(cell);
            std::printf("  %d, %d - %d, %d\n", left, top, right, bottom);
        }
    }
    // Reached only when every check above has passed, so this line, not the earlier output, marks
    // a good package.
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(p.Length()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunStub(argc, argv, Inspect);
}
