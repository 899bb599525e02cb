#pragma once
// The web album: a template package (".webtpt") expanded with the album's
// title, photo names, links and transition effects into a folder of pages,
// with every photo written as a JPEG and a small zoom picture beside it.
//
// Package: TWebTemplateHeader, the preview JPEG, then per packed file a
// TWebTemplateEntry followed by the file's bytes as one zlib stream.
//
// Everything here is GUI-free: the expander is pure functions of the template
// text, the album and the settings; the generator writes what they return,
// only inside the output folder.
#include "platform/ShortStr.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class Bitmap;
class QFile;

struct TWebTemplateHeader {
    std::uint8_t  NotRead0[6];       // 0
    ShortStr<21>  Name;              // 6
    std::uint32_t PreviewSize;       // 28  bytes of the preview JPEG after the header
    ShortStr<60>  Title;             // 32
    std::uint8_t  TitleEditable;     // 93
    std::uint8_t  EffectsEditable;   // 94
    std::uint8_t  NotRead95;         // 95
    std::int32_t  Seconds;           // 96  seconds per photo
    std::uint8_t  SecondsEditable;   // 100
    std::uint8_t  ZoomFramed;        // 101
    std::uint8_t  NotRead102[2];     // 102
    std::uint32_t FrameColor;        // 104 Windows colour value
    std::uint32_t FileCount;         // 108
};
static_assert(sizeof(TWebTemplateHeader) == 112);
static_assert(std::is_trivially_copyable_v<TWebTemplateHeader>);
static_assert(offsetof(TWebTemplateHeader, Name) == 6);
static_assert(offsetof(TWebTemplateHeader, PreviewSize) == 28);
static_assert(offsetof(TWebTemplateHeader, Title) == 32);
static_assert(offsetof(TWebTemplateHeader, TitleEditable) == 93);
static_assert(offsetof(TWebTemplateHeader, EffectsEditable) == 94);
static_assert(offsetof(TWebTemplateHeader, Seconds) == 96);
static_assert(offsetof(TWebTemplateHeader, SecondsEditable) == 100);
static_assert(offsetof(TWebTemplateHeader, ZoomFramed) == 101);
static_assert(offsetof(TWebTemplateHeader, FrameColor) == 104);
static_assert(offsetof(TWebTemplateHeader, FileCount) == 108);

struct TWebTemplateEntry {
    std::uint32_t PackedSize;   // 0
    ShortStr<30>  FileName;     // 4
    ShortStr<30>  SubFolder;    // 35 "\" alone: the output folder; "\html\" below it
    std::uint8_t  PerPhoto;     // 66 a page written once a photo
    std::uint8_t  NotRead67;    // 67
};
static_assert(sizeof(TWebTemplateEntry) == 68);
static_assert(std::is_trivially_copyable_v<TWebTemplateEntry>);
static_assert(offsetof(TWebTemplateEntry, FileName) == 4);
static_assert(offsetof(TWebTemplateEntry, SubFolder) == 35);
static_assert(offsetof(TWebTemplateEntry, PerPhoto) == 66);

// Limits on what a package may ask for.
constexpr std::uint32_t MaxWebTemplateFiles = 4096;
constexpr qint64 MaxWebTemplateFileBytes = qint64(64) << 20;  // one inflated file

// The effects of the pages: the list text and the page-transition filter.
struct TWebAlbumFilter {
    const char* Text;
    const char* Filter;
};
constexpr int WebAlbumFilterCount = 25;
extern const TWebAlbumFilter WebAlbumFilters[WebAlbumFilterCount];
// The effect a new row starts with: the browser's own random choice.
constexpr int WebAlbumRandomEffect = 24;

// One file of a package, inflated.
struct TWebTemplateFile {
    QString FileName;
    QString SubFolder;        // as stored
    QString RelativeFolder;   // normalised: "" or "html" or "a/b"
    bool PerPhoto = false;
    QByteArray Contents;
};

// Reads a package one file at a time, every count and size checked against
// the file and the limits above.
class TWebTemplateReader {
public:
    TWebTemplateReader();
    ~TWebTemplateReader();
    bool Open(const QString& fileName);
    // Header and preview only (the template list).
    bool ReadHeader(TWebTemplateHeader& header);
    bool ReadPreview(QByteArray& jpeg);
    // The next file; false at the end (Done) or on damage (ErrorText).
    bool NextFile(TWebTemplateFile& file);
    bool Done() const { return next >= header.FileCount; }

    TWebTemplateHeader header{};
    QString ErrorText;

private:
    std::unique_ptr<QFile> file;
    bool headerRead = false;
    std::uint32_t next = 0;
};

// Writes a package: the build's template packer (tools/make_webtpt) writes the
// shipped templates with it, the tests their own. Folders as stored: "\" or "\html\".
QByteArray WriteWebTemplate(const TWebTemplateHeader& header, const QByteArray& preview,
                            const std::vector<TWebTemplateFile>& files);

// One zlib stream inflated, at most maxBytes; false for damaged or larger data.
bool DecompressStream(const QByteArray& source, QByteArray& dest, qint64 maxBytes = MaxWebTemplateFileBytes);

// A package's sub-folder as a relative path below the output folder, and its
// file name checked: absolute and network paths, drive letters, "." and ".."
// and control characters are refused.
bool NormalizeEntryPath(const QString& subFolder, const QString& fileName, QString& relativeFolder);

// Every occurrence of pattern, found in any letter case; text put in is not searched again.
QString ReplaceAllNoCase(const QString& text, const QString& pattern, const QString& replacement);

// What the pages are expanded with.
struct TWebAlbumInfo {
    QString Title;
    int Seconds = 5;
    bool EffectsEditable = false;
    QStringList PhotoNames;
    std::vector<int> Effects;  // index into WebAlbumFilters, one a photo
};

// Text files: decoded once from their byte-order mark (UTF-8, UTF-16) or as
// GB18030, and written back in the same encoding.
enum class TextEncoding { Gb18030, Utf8Bom, Utf16LE, Utf16BE };
QString DecodeTemplateText(const QByteArray& bytes, TextEncoding& encoding);
QByteArray EncodeTemplateText(const QString& text, TextEncoding encoding);

// The lines of a text, split at CR LF, LF or CR.
QStringList TemplateLines(const QString& text);
// A per-photo page for photo n, the album's texts escaped for HTML; the
// result ends with the final line break.
QString ExpandPhotoPage(const QString& text, int n, const TWebAlbumInfo& info);
// Any other text file: loop lines, then the album's placeholders. The album's
// own texts (title, photo names) are escaped for the kind of file.
enum class WebTextKind { Html, Script, Style, Plain };
WebTextKind WebTextKindOf(const QString& fileName);
QString EscapeWebText(const QString& text, WebTextKind kind);
QString ExpandAlbumText(const QString& text, const TWebAlbumInfo& info, WebTextKind kind = WebTextKind::Html);
// Text files are those ending in ".txt", ".js", ".css", ".html" or ".htm".
bool IsTemplateTextFile(const QString& fileName);

// The sizes of a photo: scaled to fit width x height (also enlarging), and its
// zoom picture, 156 on the longer side.
QSize WebPhotoSize(int width, int height, int maxWidth, int maxHeight);
QSize WebZoomSize(int width, int height);
// A zoom picture with its frame: a border of the colour and a soft shadow.
void FrameZoomPicture(const Bitmap& zoom, std::uint32_t frameColor, Bitmap& framed);

// The output folder for a parent folder: "网页相册", or the first of "_1" ..
// "_10000" that does not exist yet.
QString WebAlbumFolder(const QString& parent);

struct TWebAlbumSettings {
    QString Title;             // replaces the template's when its title is editable
    int Seconds = 5;           // replaces the template's when its seconds are editable
    std::vector<int> Effects;  // one a photo
    bool KeepOriginalSize = true;
    int Width = 800;
    int Height = 600;
};

// Writes the album in memory into folder from the template, each file whole
// or not at all. Files written before a failure stay (the caller removes a
// folder it made for them); ErrorText says what failed.
class TWebAlbumMaker {
public:
    std::function<void(int done, int total)> Progress;
    // Set (from Progress or the events it lets run) to end the run after the
    // photo at work; MakeWebAlbum then fails.
    bool Stop = false;
    QString ErrorText;
    bool MakeWebAlbum(const QString& folder, const QString& templateFile, const TWebAlbumSettings& settings);

private:
    bool WriteFile(const QString& path, const QByteArray& bytes);
    bool MakeFolder(const QString& path);
    bool CreatePhotos(const QString& folder, const TWebTemplateHeader& header, const TWebAlbumSettings& settings);
};
