// Player stub of the jigsaw puzzle game. The generator copies this program,
// appends the icon image, the game record, the level table and the levels'
// photos, and an 8-byte trailer: u32 record offset, u32 file length.
// Run, it opens its own file (or the package named as its only argument),
// walks the whole layout and prints the game: title, options, menus, and each
// level's grid and photo size as shown.
#include "stubs/StubChecks.h"

namespace {

using namespace stub;

constexpr std::uint64_t RecordSize = 3124;
constexpr std::uint64_t LevelSize = 8;
constexpr std::size_t DescriptionAt = 137;
constexpr std::size_t DescriptionField = 2801;

const char* YesNo(unsigned char b)
{
    return b ? "yes" : "no";
}

int Inspect(Package& p)
{
    const std::vector<std::uint64_t> t = ReadTrailer(p, 2);
    const std::uint64_t recordAt = t[0];
    const std::uint64_t trailerPos = p.Length() - 8;
    const std::uint64_t stubEnd = StubLength(p);
    Require(recordAt > stubEnd, "no icon image lies between the player and the game record");
    Require(recordAt + RecordSize <= trailerPos, "the game record lies past the trailer");
    const std::vector<unsigned char> r = p.Read(recordAt, RecordSize, "the game record");
    Require(std::memcmp(r.data(), "GAME", 4) == 0, "no game record at the record offset");
    for (std::size_t flag : {65u, 66u, 72u, 105u, 2938u, 3031u})
        Require(r[flag] <= 1, "an option of the game record is damaged");
    const unsigned char* description = &r[DescriptionAt];
    const void* nul = std::memchr(description, 0, DescriptionField);
    Require(nul != nullptr, "the description is not terminated in its field");
    const std::int32_t levels = I32(&r[68]);
    std::uint64_t pos = recordAt + RecordSize;
    Require(levels >= 0 && std::uint64_t(levels) <= (trailerPos - pos) / (LevelSize + 4),
            "the level count does not fit the file");
    const std::vector<unsigned char> table = p.Read(pos, std::uint64_t(levels) * LevelSize, "the level table");
    pos += table.size();

    std::printf("Game: %s\n", ShortString(&r[4], 60).c_str());
    std::printf("Can output photos: %s\n", YesNo(r[65]));
    std::printf("Auto save game state: %s\n", YesNo(r[66]));
    std::printf("Help menu: %s \"%s\"\n", YesNo(r[72]), ShortString(&r[73], 30).c_str());
    std::printf("Instructions: %s \"%s\"\n", YesNo(r[105]), ShortString(&r[106], 30).c_str());
    std::printf("Description: %s\n",
                Utf8FromGb(description, static_cast<const unsigned char*>(nul) - description).c_str());
    std::printf("Mail: %s \"%s\" %s\n", YesNo(r[2938]), ShortString(&r[2939], 30).c_str(),
                ShortString(&r[2970], 60).c_str());
    std::printf("Home page: %s \"%s\" %s\n", YesNo(r[3031]), ShortString(&r[3032], 30).c_str(),
                ShortString(&r[3063], 60).c_str());
    std::printf("Levels: %d\n", levels);
    for (std::int32_t i = 0; i < levels; ++i) {
        const std::int32_t across = I32(&table[std::size_t(i) * LevelSize]);
        const std::int32_t down = I32(&table[std::size_t(i) * LevelSize + 4]);
        const std::string level = "level " + std::to_string(i + 1);
        Require(across >= 1 && down >= 1, "the grid of " + level + " has no blocks");
        Require(pos + 4 <= trailerPos, "the photo of " + level + " is cut off");
        const std::uint32_t size = p.ReadU32(pos, "a photo size");
        pos += 4;
        Require(size <= trailerPos - pos, "the photo of " + level + " runs past the trailer");
        const JpegInfo jpeg = CheckJpeg(p.Read(pos, size, "a photo"), "the photo of " + level);
        pos += size;
        // The game shows the photo as a viewer does, turned as its EXIF orientation asks.
        std::printf("Level %d: %d x %d blocks, photo %s\n", i + 1, across, down, jpeg.SizeText().c_str());
    }
    Require(pos == trailerPos, "the photos do not end at the trailer");
    std::printf("Package: good, %llu bytes\n", static_cast<unsigned long long>(p.Length()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunStub(argc, argv, Inspect);
}
