#pragma once
// A fixed-size short string as stored in records: one length byte followed by
// N character bytes in the album code page. Bytes beyond the length are
// undefined in files and ignored; we write zeros there.
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

template <int N>
struct ShortStr {
    static_assert(N >= 1 && N <= 255);
    std::uint8_t Len;
    char Chars[N];

    // Stored length, clamped to the character area (files may hold any byte).
    int Length() const { return Len > N ? N : Len; }

    QByteArray Bytes() const { return QByteArray(Chars, Length()); }
    QString Get() const { return DecodeLocal(Chars, Length()); }

    // Encodes and cuts on a character boundary; returns false when text was cut.
    bool Set(const QString& text)
    {
        bool cut = false;
        SetBytes(EncodeLocalCut(text, N, &cut));
        return !cut;
    }

    // Raw bytes, cut to N (callers pass encoded text).
    void SetBytes(const QByteArray& bytes)
    {
        const int n = bytes.size() > N ? N : static_cast<int>(bytes.size());
        std::memset(Chars, 0, N);
        std::memcpy(Chars, bytes.constData(), static_cast<size_t>(n));
        Len = static_cast<std::uint8_t>(n);
    }

    void Clear()
    {
        Len = 0;
        std::memset(Chars, 0, N);
    }
};

static_assert(sizeof(ShortStr<30>) == 31);
static_assert(alignof(ShortStr<30>) == 1);
