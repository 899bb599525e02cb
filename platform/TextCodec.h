#pragma once
// The album code page. Text in records and legacy files is GB18030 (a superset of
// GBK, so files made on Chinese Windows read as they were written); inside the
// program text is QString. This is the one converter between the two.
#include <QByteArray>
#include <QString>

// Encodes to GB18030. Every QString is representable, so this never loses text.
QByteArray EncodeLocal(const QString& text);
// Decodes GB18030 bytes; an invalid sequence becomes U+FFFD, never an error.
QString DecodeLocal(const QByteArray& bytes);
QString DecodeLocal(const char* data, int size);

// Length in bytes of the GB18030 character that starts at data[0]
// (1, 2 or 4), or 1 for a byte that starts no valid character.
int LocalCharLength(const unsigned char* data, int available);

// The longest prefix of an encoded text that holds at most maxBytes bytes and
// ends on a character boundary.
int LocalPrefixLength(const QByteArray& encoded, int maxBytes);

// Encodes and cuts to at most maxBytes bytes without splitting a character.
QByteArray EncodeLocalCut(const QString& text, int maxBytes, bool* wasCut = nullptr);

// Decodes a text file's bytes: UTF-16LE or UTF-16BE with a byte-order mark,
// UTF-8 with a byte-order mark or when the bytes are valid UTF-8, otherwise GB18030.
QString DecodeTextFile(const QByteArray& bytes);

bool IsValidUtf8(const QByteArray& bytes);

