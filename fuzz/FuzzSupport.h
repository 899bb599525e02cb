#pragma once
// What every fuzz target shares: a quiet, headless Qt application made once,
// a private folder for the files the readers open, and the input as a file.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Makes the application (offscreen, no display) and the private folders:
// XDG homes and the temp folder point below one folder of this process.
// Every target's LLVMFuzzerInitialize (in FuzzSupport.cpp) calls it.
void FuzzInit();
// The input written to a file of the private folder with the given name
// ("input.lrc"); its full path.
QString FuzzFile(const std::uint8_t* data, std::size_t size, const QString& name);
// The private folder, ending in "/".
QString FuzzFolder();
inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
