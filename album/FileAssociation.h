#pragma once
// The ".qzalbum" association. On the desktop it is an XDG MIME type (declared in
// a MIME package below $XDG_DATA_HOME/mime/packages) and a desktop entry named
// after the Windows class, "qzalbum_auto_open.desktop", that is the type's
// default application in $XDG_CONFIG_HOME/mimeapps.list.
#include <QString>

inline constexpr const char* AlbumFileClass = "qzalbum_auto_open";

// Repairs the association at start-up: only when some MIME package of the user
// already declares "*.qzalbum" and its default application is not ours does it
// write our desktop entry and make it the default. Nothing is written when the
// extension is not registered. Errors are swallowed; returns true when it wrote.
bool RegisterAlbumFileType(const QString& programPath);

// The MIME type that the user's MIME packages give "*.qzalbum", or empty.
QString RegisteredAlbumMimeType();
