#pragma once
// The encodings a text file may come in, told apart by the one rule the
// program reads text files with (DecodeTextFile): UTF-16LE or UTF-16BE with a
// byte-order mark, UTF-8 with a mark, UTF-8 without one when every byte of the
// file is valid UTF-8, otherwise the album code page (GB18030). Text written
// back into a file in the file's own encoding reads again as it was written.
#include <QByteArray>
#include <QString>

enum class TextFileEncoding { Local, Utf8, Utf8Mark, Utf16LeMark, Utf16BeMark };

TextFileEncoding TextFileEncodingOf(const QByteArray& bytes);
// The size in bytes of the byte-order mark the encoding starts with (0 when none).
qsizetype TextFileMarkSize(TextFileEncoding encoding);
// The size in bytes of one code unit: 2 for UTF-16, else 1.
qsizetype TextFileUnitSize(TextFileEncoding encoding);
// The text of bytes (the mark left out) in the encoding, and back.
QString DecodeTextAs(const QByteArray& bytes, TextFileEncoding encoding);
QByteArray EncodeTextAs(const QString& text, TextFileEncoding encoding);
