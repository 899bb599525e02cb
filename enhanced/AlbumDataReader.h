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

} // namespace albumdata
