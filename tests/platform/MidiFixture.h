#pragma once
// Small MIDI files for tests: Standard MIDI Files built event by event, their
// RIFF-wrapped form, and music written by the abc2midi program.
#include "tests/TestSupport.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace MidiFixture {

inline QByteArray Vlq(std::uint32_t value)
{
    QByteArray bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        bytes.prepend(static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

inline QByteArray Be(std::uint32_t value, int size)
{
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline QByteArray Le32(std::uint32_t value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A note of the piano on channel 1, delta ticks after the last event, held for length ticks.
inline QByteArray Note(std::uint32_t delta, std::uint32_t length, int key = 60)
{
    return Vlq(delta) + QByteArray("\x90", 1) + char(key) + char(100) + Vlq(length) + QByteArray("\x80", 1) + char(key)
           + char(64);
}

// count notes one after the other, each after the first written with running status.
inline QByteArray RunningStatusNotes(int count, std::uint32_t length)
{
    QByteArray bytes = Vlq(0) + QByteArray("\x90", 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            bytes += Vlq(0);
        bytes += char(60 + i);
        bytes += char(100);
        bytes += Vlq(length) + char(60 + i) + char(0);
    }
    return bytes;
}

inline QByteArray Tempo(std::uint32_t delta, std::uint32_t usPerQuarter)
{
    return Vlq(delta) + QByteArray("\xFF\x51\x03", 3) + Be(usPerQuarter, 3);
}

inline QByteArray EndOfTrack(std::uint32_t delta)
{
    return Vlq(delta) + QByteArray("\xFF\x2F\x00", 3);
}

inline QByteArray Chunk(const char* id, const QByteArray& payload)
{
    return QByteArray(id, 4) + Be(static_cast<std::uint32_t>(payload.size()), 4) + payload;
}

inline QByteArray Track(const QByteArray& events)
{
    return Chunk("MTrk", events);
}

// An SMF of the chunks; its header declares tracks tracks (-1: one a chunk).
inline QByteArray Smf(int format, int division, std::initializer_list<QByteArray> chunks, int tracks = -1)
{
    QByteArray body;
    for (const QByteArray& chunk : chunks)
        body += chunk;
    const int count = tracks < 0 ? static_cast<int>(chunks.size()) : tracks;
    return Chunk("MThd", Be(std::uint32_t(format), 2) + Be(std::uint32_t(count), 2) + Be(std::uint32_t(division), 2))
           + body;
}

// The SMF wrapped as RIFF MIDI, with an information list before its data.
inline QByteArray Rmid(const QByteArray& smf)
{
    auto riffChunk = [](const char* id, const QByteArray& payload) {
        QByteArray bytes = QByteArray(id, 4) + Le32(static_cast<std::uint32_t>(payload.size())) + payload;
        if (payload.size() & 1)
            bytes += '\0';
        return bytes;
    };
    const QByteArray body =
        QByteArray("RMID") + riffChunk("LIST", QByteArray("INFOINAM") + Le32(5) + QByteArray("test\0\0", 6))
        + riffChunk("data", smf);
    return QByteArray("RIFF") + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Writes music in ABC notation (after the common header lines) as dir/name.mid
// through abc2midi; "" when the program is missing.
inline QString Abc2Midi(const QString& dir, const QString& name, const QByteArray& body)
{
    if (QStandardPaths::findExecutable("abc2midi").isEmpty())
        return {};
    const QString abc = dir + "/" + name + ".abc";
    const QString mid = dir + "/" + name + ".mid";
    if (!WriteTestFile(abc, "X:1\nT:" + name.toUtf8() + "\nM:4/4\nL:1/4\n" + body))
        return {};
    QByteArray log;
    if (RunProgram("abc2midi", {abc, "-o", mid}, &log) != 0)
        return {};
    return mid;
}

// Six seconds of music: four quarter notes at 120 beats a minute, four at 60.
inline QString SixSecondsOfMusic(const QString& dir, const QString& name)
{
    return Abc2Midi(dir, name, "Q:1/4=120\nK:C\nCDEF|[Q:1/4=60]GABc|\n");
}

} // namespace MidiFixture
