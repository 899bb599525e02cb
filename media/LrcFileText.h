#pragma once
// A user's LRC file as it stands, for the tools that write it again (the
// lyrics sync correction, the lyric editor): each line keeps its bytes and
// its line break, the file keeps its text encoding, and a change is made in
// the lines it concerns. What a tool does not change - word times, tags it
// does not know, lines that are not lyrics, the order of the lines - is
// written back byte for byte.
#include "media/LrcLyrics.h"
#include "platform/TextFileEncoding.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// True when the program reads fileName as SubRip subtitles (ReadsAsSubRip);
// a name that is no file counts by its ".srt" extension alone.
bool IsSubRipFile(const QString& fileName);

class TLrcFileText {
public:
    // Reads the file. False with errorText when it cannot be read, or when
    // the program reads it as SubRip subtitles (ReadLrcFile) rather than as
    // LRC lines.
    bool Load(const QString& fileName, QString* errorText = nullptr);
    // The text of a file's bytes.
    void LoadFromBytes(const QByteArray& bytes);
    bool Loaded() const { return Loaded_; }

    // What the lines read as (ParseLrcLines).
    TLRCList List(LrcWordTimes wordTimes) const;

    // A named tag's value: the value that counts (the last such tag) is
    // replaced in its place; an empty value takes every such tag out; a tag
    // the file lacks goes on a line of its own after the tags before the
    // first lyric line. Nothing changes when the value is the one read.
    void SetTag(TLrcTag::Kind kind, const QString& value);
    // The offset tag likewise, compared as the number it is read as.
    void SetOffset(std::int32_t ms);
    // The timed entries become `entries` (in any order): a line whose
    // entries are all among them stays as it is; a time tag whose entry is
    // not is taken out of its line (with the line's text when no time tag is
    // left, and the line when nothing else is left on it); an entry no line
    // gives goes on a new line "[mm:ss.fff]text", after the last line that
    // began no later.
    void SetEntries(const std::vector<TLRCRcd>& entries);

    // The file's bytes with the changes made.
    QByteArray Bytes() const;
    // Writes them; a previous file is replaced only once the new one is
    // complete. False with errorText when the file cannot be written.
    bool SaveToFile(const QString& fileName, QString* errorText = nullptr) const;

private:
    struct Line {
        QString Text;
        QByteArray Bytes;  // as the file held it, while the line is not changed
        QByteArray Break;  // the line break after it as the file held it; empty at the end
        bool Changed = false;
    };
    void SetText(std::size_t index, const QString& text);
    void Insert(std::size_t index, const QString& text);
    void Remove(std::size_t index);
    QByteArray UsualBreak() const;
    // Where a tag the file lacks goes.
    std::size_t TagLinePlace() const;
    // Every tag of the kind, with its line, in the file's order.
    std::vector<std::pair<std::size_t, TLrcTag>> TagsOf(TLrcTag::Kind kind) const;
    // The value into the last of found (the one that counts), or a new tag
    // when there is none.
    void PutTag(TLrcTag::Kind kind, const QString& value, const std::vector<std::pair<std::size_t, TLrcTag>>& found);

    bool Loaded_ = false;
    TextFileEncoding Encoding = TextFileEncoding::Utf8;
    QByteArray Mark;  // the byte-order mark
    QByteArray Tail;  // from the first NUL character on: no text
    std::vector<Line> Lines;
};
