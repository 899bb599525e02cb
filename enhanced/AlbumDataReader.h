#pragma once
// Finding and reading an album data file inside the file that carries it: a
// player package (stub, player data, icon image, album data, trailer) or the
// video export's file (album data, trailer). The carrier ends with two u32:
// the offset of the album data's header, then the carrier's whole length with
// these 8 bytes. Every position is checked against the carrier's length before
// anything is read, so a damaged or hostile file gives a reason, never a read
// outside the file.
//
// Plain C++ without Qt on purpose: the package check of the program, the
// player stub (which travels alone) and the tests share this one definition.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace albumdata {

static_assert(std::endian::native == std::endian::little, "values are copied byte for byte");

inline constexpr char Magic[4] = {'M', 'A', 'Z', 'Q'};
inline constexpr std::uint16_t Version = 0x0100;
inline constexpr std::uint64_t HeaderSize = 30896;
inline constexpr std::uint64_t TrailerSize = 8;

// The fixed byte of the password check value (its top byte before every
// character code is XORed in). The program that stores a password and the
// player that checks it must use this same value.
inline constexpr std::uint8_t YZCodeSeed = 0x5A;

// The check value of a password (its characters in the album's code page):
// bits 24..31 the seed XORed with every character code, bits 8..23 the sum of
// the codes kept to 16 bits, bits 0..7 the length modulo 256. The loop runs
// over the length modulo 65,536.
inline std::int32_t PasswordCodeOf(const unsigned char* chars, std::size_t length)
{
    const std::size_t n = length & 0xFFFF;
    std::uint32_t top = YZCodeSeed;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        top ^= chars[i];
        sum += chars[i];
    }
    return static_cast<std::int32_t>(((top & 0xFF) << 24) | ((sum & 0xFFFF) << 8) | (length & 0xFF));
}

// Header fields read by position, for readers that cannot include the header
// record itself (the player stub). Offsets from the header's first byte.
inline constexpr std::size_t VersionAt = 4;        // u16
inline constexpr std::size_t CaptionAt = 6;        // length byte + 100 bytes of text
inline constexpr std::size_t CaptionBytes = 100;
inline constexpr std::size_t PhotoCountAt = 128;   // i32
inline constexpr std::size_t MaskCountAt = 132;    // i32
inline constexpr std::size_t MusicCountAt = 268;   // i32
inline constexpr std::size_t LayerCountAt = 384;   // i32

// Where the bytes come from: a file, a Qt device, memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Length() const = 0;
    // Exactly count bytes at offset into dest; false when they cannot be read.
    virtual bool ReadAt(std::uint64_t offset, void* dest, std::size_t count) = 0;
};

// A source over bytes in memory.
class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, std::uint64_t size) : bytes(static_cast<const unsigned char*>(data)), size(size) {}
    std::uint64_t Length() const override { return size; }
    bool ReadAt(std::uint64_t offset, void* dest, std::size_t count) override
    {
        if (offset > size || count > size - offset)
            return false;
        if (count > 0)
            std::memcpy(dest, bytes + offset, count);
        return true;
    }

private:
    const unsigned char* bytes;
    std::uint64_t size;
};

// Reads with every range checked against the source's length first; the
// first failure is kept as the reason.
class BoundedReader {
public:
    explicit BoundedReader(ByteSource& source) : source(source), length(source.Length()) {}

    std::uint64_t Length() const { return length; }
    const std::string& Why() const { return why; }

    bool Fail(const std::string& reason)
    {
        if (why.empty())
            why = reason;
        return false;
    }

    // True when count bytes from offset lie inside [0, end) and end inside the source.
    bool Fits(std::uint64_t offset, std::uint64_t count, std::uint64_t end) const
    {
        return end <= length && offset <= end && count <= end - offset;
    }

    bool Read(std::uint64_t offset, std::uint64_t count, void* dest, const char* what)
    {
        if (!Fits(offset, count, length))
            return Fail(std::string(what) + " lies past the end of the file");
        if (count > 0 && !source.ReadAt(offset, dest, static_cast<std::size_t>(count)))
            return Fail(std::string("cannot read ") + what);
        return true;
    }
    bool ReadBytes(std::uint64_t offset, std::uint64_t count, std::vector<unsigned char>& bytes, const char* what)
    {
        if (!Fits(offset, count, length))
            return Fail(std::string(what) + " lies past the end of the file");
        bytes.resize(static_cast<std::size_t>(count));
        return Read(offset, count, bytes.data(), what);
    }
    bool ReadU32(std::uint64_t offset, std::uint32_t& value, const char* what)
    {
        return Read(offset, sizeof value, &value, what);
    }

private:
    ByteSource& source;
    std::uint64_t length;
    std::string why;
};

struct Trailer {
    std::uint32_t HeaderOffset = 0;  // where the album data starts
    std::uint32_t FileLength = 0;    // the carrier's length, trailer included
};
static_assert(sizeof(Trailer) == TrailerSize);

// The album data inside its carrier.
struct Location {
    Trailer Tail;
    std::uint64_t HeaderOffset = 0;
    std::uint64_t DataEnd = 0;  // the trailer's position: the album data ends here
    std::vector<unsigned char> Header;  // HeaderSize bytes
};

// Header values by position; the header is HeaderSize bytes, so every
// position below HeaderSize - 4 is inside it.
inline std::int32_t HeaderI32(const std::vector<unsigned char>& header, std::size_t at)
{
    std::int32_t v = 0;
    if (at + sizeof v <= header.size())
        std::memcpy(&v, header.data() + at, sizeof v);
    return v;
}
inline std::uint16_t HeaderU16(const std::vector<unsigned char>& header, std::size_t at)
{
    std::uint16_t v = 0;
    if (at + sizeof v <= header.size())
        std::memcpy(&v, header.data() + at, sizeof v);
    return v;
}
// The bytes of a length-prefixed text field of capacity bytes (the length is
// clamped to the capacity), in the album's code page.
inline std::string HeaderText(const std::vector<unsigned char>& header, std::size_t at, std::size_t capacity)
{
    if (at + 1 + capacity > header.size())
        return std::string();
    const std::size_t n = header[at] > capacity ? capacity : header[at];
    return std::string(reinterpret_cast<const char*>(header.data() + at + 1), n);
}

// The trailer, its length against the file's, then the header at the
// trailer's offset: it must start at or after firstDataByte (the end of what
// precedes the album data in a package; 0 in a file of album data alone), lie
// wholly before the trailer and begin with "MAZQ". The version is not checked.
inline bool LocateAlbumData(BoundedReader& reader, Location& where, std::uint64_t firstDataByte = 0)
{
    const std::uint64_t length = reader.Length();
    if (length < TrailerSize)
        return reader.Fail("the file is too short for a trailer");
    if (!reader.Read(length - TrailerSize, TrailerSize, &where.Tail, "the trailer"))
        return false;
    if (where.Tail.FileLength != length)
        return reader.Fail("the trailer's length " + std::to_string(where.Tail.FileLength) +
                           " is not the file's length " + std::to_string(length));
    where.HeaderOffset = where.Tail.HeaderOffset;
    where.DataEnd = length - TrailerSize;
    if (where.HeaderOffset < firstDataByte)
        return reader.Fail("the album data offset " + std::to_string(where.HeaderOffset) +
                           " lies inside the player's own part");
    if (!reader.Fits(where.HeaderOffset, HeaderSize, where.DataEnd))
        return reader.Fail("the album data offset " + std::to_string(where.HeaderOffset) +
                           " leaves no room for the album header before the trailer");
    if (!reader.ReadBytes(where.HeaderOffset, HeaderSize, where.Header, "the album header"))
        return false;
    if (std::memcmp(where.Header.data(), Magic, sizeof Magic) != 0)
        return reader.Fail("no album data at the album data offset");
    return true;
}


// ---- The sections after the header ------------------------------------------
//
// The album data is the header followed by its sections in a fixed order; the
// header's counts and sizes, and the size fields of the tables, give every
// section's length. The walker finds each section's position and checks it
// against the end of the album data before anything is read from it, so the
// players, the package check and the tests all read the same layout.

// More header fields by position.
inline constexpr std::size_t ShowLoadingAt = 140;        // u8
inline constexpr std::size_t LoadingSizeAt = 144;        // u32
inline constexpr std::size_t ShowBackPictureAt = 184;    // u8
inline constexpr std::size_t BackPictureSizeAt = 188;    // u32
inline constexpr std::size_t BackPictureKindAt = 192;    // u8
inline constexpr std::size_t ShowStartAnimAt = 210;      // u8
inline constexpr std::size_t StartAnimSizeAt = 224;      // u32
inline constexpr std::size_t ShowCaptionAt = 264;        // u8
inline constexpr std::size_t Show3DObjectsAt = 365;      // u8
inline constexpr std::size_t HasPhotoTextsAt = 388;      // u8
inline constexpr std::size_t SceneFileCountAt = 1136;    // i32
inline constexpr std::size_t SceneFileSizesAt = 1140;    // u32 x SceneFileSlots
inline constexpr std::size_t SceneFileSlots = 1001;
inline constexpr std::size_t StartAnimHasSceneAt = 29176; // u8
inline constexpr std::size_t StartSceneSizeAt = 29188;   // u32
inline constexpr std::size_t StereoModeAt = 30820;       // i32, the anaglyph or side-by-side mode (0 none)
inline constexpr std::size_t CustomDepthsAt = 30824;     // i32, 1 when the five depths follow
inline constexpr std::size_t DepthsAt = 30828;           // i32 x 5, depth x 10000: back, photo, layer, lyrics, scene
inline constexpr std::uint8_t VideoBackKind = 4;         // a background the player opens itself

// Record sizes and the fields the walker reads from them.
inline constexpr std::uint64_t MusicRecordSize = 32;
inline constexpr std::size_t MusicHasLyricsAt = 0;       // u8
inline constexpr std::size_t MusicSizeAt = 8;            // u32
inline constexpr std::size_t LyricsSizeAt = 12;          // u32
inline constexpr std::uint64_t PhotoRecordSize = 60;
inline constexpr std::size_t PhotoJpegSizeAt = 4;        // u32
inline constexpr std::size_t PhotoFillScaleAt = 40;       // i32, percent
inline constexpr std::uint64_t LayerRecordSize = 3708;
inline constexpr std::size_t LayerSizeAt = 0;            // i32
inline constexpr std::size_t LayerExtAt = 4;             // length byte + 5 bytes
inline constexpr std::size_t LayerPhotoIdAt = 100;        // i32
inline constexpr std::size_t LayerZoomXAt = 380;          // f32
inline constexpr std::size_t LayerZoomYAt = 384;          // f32
inline constexpr std::size_t LayerUseMaskAt = 416;       // u8
inline constexpr std::size_t LayerMaskSizeAt = 420;      // i32
inline constexpr std::size_t LayerIsVideoAt = 2220;      // u8
inline constexpr std::uint64_t PhotoTextRecordSize = 513;

// Which program the album data was written for: a package's player stores a
// video layer's QZV bytes; the video export's renderer opens the video itself
// and the file holds only the layer's mask.
enum class WriteMode : std::uint8_t { Package = 0, Video = 1 };

struct Span {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint64_t End() const { return Offset + Size; }
};

struct MusicSections {
    Span Music;
    Span Lyrics;   // Size 0 without lyrics
    bool HasLyrics = false;
};

struct LayerSections {
    Span Media;
    Span Mask;
};

// Every section of one album data file. Sections that are absent have Size 0;
// a size-prefixed piece (caption, mask, thumbnail) spans the bytes after its
// prefix.
struct Sections {
    Span Loading, StartAnim, StartScene, Background, Caption;
    std::vector<Span> Masks;
    Span MusicTable;
    std::vector<MusicSections> Music;
    Span PhotoTable;
    std::vector<Span> Photos;
    Span LayerTable;
    std::vector<LayerSections> Layers;
    Span PhotoTexts;
    std::vector<Span> Thumbnails;
    std::vector<Span> SceneFiles;
};

namespace detail {

inline std::uint32_t U32At(const unsigned char* p, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// Reserves the next size bytes as a section; false when they pass end.
inline bool Take(BoundedReader& reader, std::uint64_t& pos, std::uint64_t size, std::uint64_t end, Span& span,
                 const char* what)
{
    if (!reader.Fits(pos, size, end))
        return reader.Fail(std::string(what) + " runs past the end of the album data");
    span = Span{pos, size};
    pos += size;
    return true;
}

// A u32 size prefix, then that many bytes.
inline bool TakePrefixed(BoundedReader& reader, std::uint64_t& pos, std::uint64_t end, Span& span, const char* what)
{
    std::uint32_t size = 0;
    if (!reader.Fits(pos, 4, end))
        return reader.Fail(std::string(what) + " runs past the end of the album data");
    if (!reader.ReadU32(pos, size, what))
        return false;
    pos += 4;
    return Take(reader, pos, size, end, span, what);
}

// A table of count records of recordSize bytes, read whole.
inline bool TakeTable(BoundedReader& reader, std::uint64_t& pos, std::int32_t count, std::uint64_t recordSize,
                      std::uint64_t end, Span& span, std::vector<unsigned char>& bytes, const char* what)
{
    if (count < 0)
        return reader.Fail(std::string("the count of ") + what + " is negative");
    const std::uint64_t size = static_cast<std::uint64_t>(count) * recordSize;
    if (!Take(reader, pos, size, end, span, what))
        return false;
    return reader.ReadBytes(span.Offset, span.Size, bytes, what);
}

} // namespace detail

// Walks the sections of the album data found by LocateAlbumData, in the
// order they are written; every section must lie before the trailer and the
// last one must end exactly there. Counts are checked against the room left,
// so a hostile count cannot make the walker reserve more than the file holds.
inline bool WalkAlbumData(BoundedReader& reader, const Location& where, WriteMode mode, Sections& out)
{
    out = Sections{};
    const std::vector<unsigned char>& h = where.Header;
    if (h.size() != HeaderSize)
        return reader.Fail("the album header is incomplete");
    const unsigned char* hp = h.data();
    const std::uint64_t end = where.DataEnd;
    std::uint64_t pos = where.HeaderOffset + HeaderSize;

    if (hp[ShowLoadingAt] && !detail::Take(reader, pos, detail::U32At(hp, LoadingSizeAt), end, out.Loading,
                                           "the loading animation"))
        return false;
    if (hp[ShowStartAnimAt]) {
        if (!detail::Take(reader, pos, detail::U32At(hp, StartAnimSizeAt), end, out.StartAnim, "the start animation"))
            return false;
        if (hp[StartAnimHasSceneAt] && !detail::Take(reader, pos, detail::U32At(hp, StartSceneSizeAt), end,
                                                     out.StartScene, "the start animation's scene"))
            return false;
    }
    if (hp[ShowBackPictureAt] && hp[BackPictureKindAt] != VideoBackKind &&
        !detail::Take(reader, pos, detail::U32At(hp, BackPictureSizeAt), end, out.Background, "the background picture"))
        return false;
    if (hp[ShowCaptionAt] && !detail::TakePrefixed(reader, pos, end, out.Caption, "the caption picture"))
        return false;

    const std::int32_t masks = HeaderI32(h, MaskCountAt);
    if (masks < 0 || static_cast<std::uint64_t>(masks) > (end - pos) / 4)
        return reader.Fail("the mask count " + std::to_string(masks) + " does not fit the album data");
    out.Masks.resize(static_cast<std::size_t>(masks));
    for (Span& mask : out.Masks)
        if (!detail::TakePrefixed(reader, pos, end, mask, "a mask"))
            return false;

    std::vector<unsigned char> table;
    if (!detail::TakeTable(reader, pos, HeaderI32(h, MusicCountAt), MusicRecordSize, end, out.MusicTable, table,
                           "the music table"))
        return false;
    out.Music.resize(static_cast<std::size_t>(out.MusicTable.Size / MusicRecordSize));
    for (std::size_t i = 0; i < out.Music.size(); ++i) {
        const unsigned char* r = table.data() + i * MusicRecordSize;
        MusicSections& m = out.Music[i];
        m.HasLyrics = r[MusicHasLyricsAt] != 0;
        if (!detail::Take(reader, pos, detail::U32At(r, MusicSizeAt), end, m.Music, "a music file"))
            return false;
        if (m.HasLyrics && !detail::Take(reader, pos, detail::U32At(r, LyricsSizeAt), end, m.Lyrics, "a lyrics file"))
            return false;
    }

    const std::int32_t photos = HeaderI32(h, PhotoCountAt);
    if (!detail::TakeTable(reader, pos, photos, PhotoRecordSize, end, out.PhotoTable, table, "the photo table"))
        return false;
    out.Photos.resize(static_cast<std::size_t>(photos));
    for (std::size_t i = 0; i < out.Photos.size(); ++i)
        if (!detail::Take(reader, pos, detail::U32At(table.data() + i * PhotoRecordSize, PhotoJpegSizeAt), end,
                          out.Photos[i], "a photo"))
            return false;

    if (!detail::TakeTable(reader, pos, HeaderI32(h, LayerCountAt), LayerRecordSize, end, out.LayerTable, table,
                           "the layer table"))
        return false;
    out.Layers.resize(static_cast<std::size_t>(out.LayerTable.Size / LayerRecordSize));
    for (std::size_t i = 0; i < out.Layers.size(); ++i) {
        const unsigned char* r = table.data() + i * LayerRecordSize;
        std::int32_t size = 0, maskSize = 0;
        std::memcpy(&size, r + LayerSizeAt, sizeof size);
        std::memcpy(&maskSize, r + LayerMaskSizeAt, sizeof maskSize);
        const bool videoLayer = r[LayerIsVideoAt] != 0;
        // The video export's renderer plays a video layer from its own file.
        const bool media = size > 0 && !(mode == WriteMode::Video && videoLayer);
        if (media && !detail::Take(reader, pos, static_cast<std::uint32_t>(size), end, out.Layers[i].Media,
                                   "a layer's media"))
            return false;
        if (r[LayerUseMaskAt]) {
            if (maskSize < 0)
                return reader.Fail("a layer's mask size is negative");
            if (!detail::Take(reader, pos, static_cast<std::uint32_t>(maskSize), end, out.Layers[i].Mask,
                              "a layer's mask"))
                return false;
        }
    }

    if (hp[HasPhotoTextsAt] &&
        !detail::Take(reader, pos, static_cast<std::uint64_t>(photos) * PhotoTextRecordSize, end, out.PhotoTexts,
                      "the photo texts"))
        return false;

    if (hp[Show3DObjectsAt]) {
        if (static_cast<std::uint64_t>(photos) > (end - pos) / 4)
            return reader.Fail("the photo thumbnails run past the end of the album data");
        out.Thumbnails.resize(static_cast<std::size_t>(photos));
        for (Span& thumb : out.Thumbnails)
            if (!detail::TakePrefixed(reader, pos, end, thumb, "a photo thumbnail"))
                return false;
    }

    const std::int32_t scenes = HeaderI32(h, SceneFileCountAt);
    if (scenes < 0 || static_cast<std::size_t>(scenes) > SceneFileSlots)
        return reader.Fail("the scene file count " + std::to_string(scenes) + " is out of range");
    out.SceneFiles.resize(static_cast<std::size_t>(scenes));
    for (std::size_t i = 0; i < out.SceneFiles.size(); ++i)
        if (!detail::Take(reader, pos, detail::U32At(hp, SceneFileSizesAt + 4 * i), end, out.SceneFiles[i],
                          "a scene file"))
            return false;

    if (pos != end)
        return reader.Fail(std::to_string(end - pos) + " bytes follow the last section of the album data");
    return true;
}

} // namespace albumdata
