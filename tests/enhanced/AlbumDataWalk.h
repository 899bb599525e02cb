#pragma once
// The album data of a written file walked section by section, as the player
// reads it, and a layer's record taken from the walked layer table.
#include "enhanced/AlbumDataReader.h"
#include "enhanced/EnhancedRecords.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

// Locates the album data in file (a package or a data file with its trailer)
// and walks it in mode into s.
inline ::testing::AssertionResult WalkAlbumBytes(const QByteArray& file, albumdata::WriteMode mode,
                                                 albumdata::Sections& s)
{
    albumdata::MemorySource source(file.constData(), static_cast<std::uint64_t>(file.size()));
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    if (!albumdata::LocateAlbumData(reader, where) || !albumdata::WalkAlbumData(reader, where, mode, s))
        return ::testing::AssertionFailure() << reader.Why();
    return ::testing::AssertionSuccess();
}

// Layer index's record in the walked file.
inline TSprinkleRcd LayerRecord(const QByteArray& file, const albumdata::Sections& s, int index)
{
    TSprinkleRcd r{};
    std::memcpy(&r, file.constData() + s.LayerTable.Offset + index * sizeof r, sizeof r);
    return r;
}
