#pragma once
// MP3 files as whole files: the ID3v1 tag at their end, and joining the frames
// of one file to another.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The ID3v1 tag: the last 128 bytes of an MP3 file. Texts are in the album code
// page, padded with zeros (or blanks).
struct TID3v1Tag {
    char Magic[3];      // 0   "TAG"
    char Title[30];     // 3
    char Artist[30];    // 33
    char Album[30];     // 63
    char Year[4];       // 93
    char Comment[30];   // 97
    std::uint8_t Genre; // 127
};
static_assert(sizeof(TID3v1Tag) == 128);
static_assert(offsetof(TID3v1Tag, Title) == 3);
static_assert(offsetof(TID3v1Tag, Artist) == 33);
static_assert(offsetof(TID3v1Tag, Album) == 63);
static_assert(offsetof(TID3v1Tag, Year) == 93);
static_assert(offsetof(TID3v1Tag, Comment) == 97);
static_assert(offsetof(TID3v1Tag, Genre) == 127);
static_assert(std::is_trivially_copyable_v<TID3v1Tag>);

// Reads the last 128 bytes of the file into tag; true when they start with
// the tag's marker (in any case). False, tag zeroed, when the file cannot be
// read or is shorter than a tag.
bool HasID3v1Tag(const QString& fileName, TID3v1Tag& tag);
// Reads the file's ID3v1 tag into tag. When the file has no tag, or the tag's
// title is blank, the title field holds the file's name without folder and
// extension (cut to 30 bytes). True when the file has a tag.
bool GetMp3Title(const QString& fileName, TID3v1Tag& tag);
// A 30-byte text field of the tag up to its first zero byte, without trailing
// blanks.
QString ID3Text(const char* field, int size = 30);

// Appends the MP3 frames of source (without its ID3v2 header, its ID3v1 tail
// and its Xing/Info frame, which describes only source) to target, replacing a
// trailing ID3v1 tag of target. When target starts with a Xing/Info frame, its
// frame and byte counts are brought up to date. False when a file cannot be
// read or written, or source holds no MP3 frame.
bool AppendMp3Audio(const QString& target, const QString& source);

