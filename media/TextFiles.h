#pragma once
// The string list every lyrics reader loads its text file with. A lyrics file
// may come as UTF-16 with a byte-order mark, UTF-8 with or without one, or in
// the album code page (GB18030, which reads GBK files made on Windows); the
// list holds the lines as QString, decoded exactly once.
#include "platform/TextFileEncoding.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

// Why the bytes of a file are not text, "" when they are: a file that begins
// as a well-known picture, archive, document or sound is not, nor one whose
// NUL character is followed by more text (zero characters, and the
// end-of-file mark 1A, may only pad its end). Any other control character is
// no reason: readers leave it out (ReadableText).
QString NotTextReason(const QByteArray& bytes);

// Decoded text as every lyric reader takes it: it ends at its first NUL, and
// control characters other than tab and the line breaks (a stray escape or
// vertical tab, the end-of-file mark 1A) are left out of it; where a
// vertical tab, a form feed or an information separator (1C-1F) stood
// between two words, a blank parts them ("line\x0Bone" is "line one"). A
// lyric tag is no word: a time tag ("[00:02.00]\x0Blead" is
// "[00:02.00]lead"), or a tag the line begins with ("[ti:x]"); bracketed
// words are ("Chorus [x2]\x0Bnext" is "Chorus [x2] next").
QString ReadableText(QString text);

class TqzStringList : public QStringList {
public:
    // Replaces the lines with the file's text. False (lines unchanged, ErrorText
    // set) when the file cannot be opened or read, or is not text
    // (NotTextReason).
    bool LoadFromFile(const QString& fileName);
    // The same for the whole content of a device, read from its beginning.
    bool LoadFromStream(QIODevice& stream);
    // The same for bytes already in memory.
    void LoadFromBytes(const QByteArray& bytes);
    // The encoding the bytes of a text file are read in. Text ends at its
    // first NUL character: what follows it is not read.
    static TextFileEncoding EncodingOf(const QByteArray& bytes);

    // The lines, each followed by CR LF.
    QString Text() const;
    // Replaces the lines with text split at CR LF, LF or CR; a line break at
    // the very end does not start another line.
    void SetText(const QString& text);

    // Writes the lines as UTF-8 text, each followed by CR LF. The previous file
    // is replaced only once the new one is complete. False with ErrorText when
    // the file cannot be written.
    bool SaveToFile(const QString& fileName);

    QString ErrorText;
};


// The integer value of the text (an optional sign and decimal digits); when the
// text is not such a number, the value of its leading digits, or 0 when there
// are none. Values beyond the 32-bit range are held at its limit. Never fails.
int SafeStrToInt(const QString& text);
