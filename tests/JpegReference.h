#pragma once
// JPEG pictures stored every way a file may store them, damaged every way a
// file may arrive, and libjpeg's own decode of them (every row read, the
// decode finished): what the program's JPEG decoding is compared with.
#include <QByteArray>

#include <string>
#include <vector>

#include <malloc.h>

class Bitmap;

// How a test picture is stored.
struct StoredJpegLayout {
    enum Coding { Baseline, OptimisedTables, Progressive, ScanPerComponent, Arithmetic };
    int Components;      // 1 grey, 3 colour
    int LumaH, LumaV;    // the first component's sampling; the others 1 x 1
    Coding Kind;
    int RestartRows;     // a restart marker every that many rows of MCUs; 0 none
    int RestartMcus;     // or every that many MCUs; 0 none
};

// What a test picture shows: one colour, noise, or one colour over its upper
// half and detail below.
enum class JpegContent { Plain, Noisy, HalfPlain };

// A picture of width x height written by libjpeg with the layout (quality 95).
QByteArray WriteStoredJpeg(const StoredJpegLayout& layout, int width, int height, JpegContent content);

// The bytes with an EXIF segment carrying orientation (1..8) put right after
// the start-of-image marker.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

// The bytes with the frame header announcing rows rows instead.
QByteArray AnnouncingRows(QByteArray jpeg, int rows);

// A JPEG as it may arrive: what was done to it and its bytes.
struct DamagedJpeg {
    std::string What;
    QByteArray Bytes;
};
// The whole picture and the ways it may come damaged: cut at many places of
// its data (a few bytes after its first and fourth restart markers among
// them), twice its rows announced (whole or cut), FF 01 / FF 02 and
// the SOS, DHT and EOI markers put into its data, bytes taken out of it, and
// cut with an end marker or junk after the cut. Every variant of every kind;
// or with turn >= 0 one of each kind, the turn choosing which.
std::vector<DamagedJpeg> DamagedJpegs(const QByteArray& whole, int turn = -1);

// The damaged JPEG files kept with the tests, read from TestDataDir(): a
// 4:2:0 picture of 200 x 300 with a restart marker every row of MCUs, plain
// over its upper half, with two bytes of its plain data damaged (FF 01); a
// grey picture of 8 x 300, one value, optimised tables, cut short in its
// data. Each named by its file.
std::vector<DamagedJpeg> KeptDamagedJpegs();
// Every JPEG file kept with the tests: those two, and two whose parts
// libjpeg's own cut and skip decode wrong: a 200 x 300 picture sampled 4 x 2,
// whole; a 200 x 240 one sampled 2 x 4, a scan each component, restart
// markers, its data cut short (809 bytes), on which libjpeg's skip never
// returns. Each named by its file.
std::vector<DamagedJpeg> KeptJpegs();

// While one lives, the memory the allocator hands out comes filled with a
// pattern (glibc's M_PERTURB), not zeros or the picture freed just before:
// a pixel a decode did not write shows in a comparison.
struct PatternedMemory {
    PatternedMemory() { mallopt(M_PERTURB, 0x5A); }
    ~PatternedMemory() { mallopt(M_PERTURB, 0); }
    PatternedMemory(const PatternedMemory&) = delete;
    PatternedMemory& operator=(const PatternedMemory&) = delete;
};

// What libjpeg gives decoding every row of the bytes from memory with the
// settings the program decodes with (the accurate integer DCT, B, G, R and
// with fourBytes A = 255, eighths / 8 of the size) and finishing the decode.
struct LibjpegDecode {
    bool Ok = false;        // false: libjpeg gave up
    bool Warned = false;    // it filled in damaged or missing data
    int Width = 0;
    int Height = 0;
    int PixelBytes = 3;
    std::vector<unsigned char> Pixels;  // rows without padding
};
LibjpegDecode DecodeWithLibjpeg(const QByteArray& bytes, int eighths, bool fourBytes);
// The decode turned as a viewer shows a photo with that EXIF orientation
// (1 to 8).
LibjpegDecode TurnedAsShown(const LibjpegDecode& decode, int orientation);

// The decode as a bitmap of its pixel format (empty when libjpeg gave up),
// and a bitmap's pixels as a decode that warned as given.
Bitmap ToBitmap(const LibjpegDecode& decode);
LibjpegDecode FromBitmap(const Bitmap& picture, bool warned);

// Empty when the program's result (whether it decoded, the picture, whether
// it said the data was incomplete) is libjpeg's; else what differs.
std::string DifferenceFromLibjpeg(bool decoded, const Bitmap& picture, bool incomplete, const LibjpegDecode& expected);
// The first differences found, one a line, after how many of how many
// decodes differ.
std::string ListedDifferences(const std::vector<std::string>& differences, int decodes);
