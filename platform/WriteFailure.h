#pragma once
// How an output that cannot be written is reported: every tool and generator
// names the file the user chose and the system's reason, after its own text.
#include <QString>

class QFileDevice;

// The system's words for an error number (errno): "Not a directory".
QString SystemReason(int error);
// The reason a file device gives for its last failure; "" when it has none.
QString DeviceReason(const QFileDevice& device);

// "Cannot write the file FILE: REASON", or "Cannot write the file FILE" when
// the reason is unknown.
QString CannotWriteText(const QString& fileName, const QString& reason);

// A tool's own failure text followed, on a line of its own, by what it lacks
// of the file and the reason: the whole CannotWriteText line, only the reason
// when the text names the file already, nothing when it holds both. The
// reason may be an engine's whole sentence naming the file; it is then added
// as it stands. An empty text gives that line alone.
QString WriteFailureText(const QString& text, const QString& fileName, const QString& reason);

class QByteArray;
// Writes bytes as the whole of fileName, beside it first so that a failure
// leaves an older file whole; false with errorText (CannotWriteText) when it
// cannot.
bool SaveWholeFile(const QString& fileName, const QByteArray& bytes, QString& errorText);
