#pragma once
// What the text and title dialogs share without widgets: the text layer
// record built from their controls, the font size names, and the picture of
// the text saved as a numbered temporary BMP with alpha.
#include "imaging/kdImageText.h"
#include "imaging/kdLayerRecords.h"
#include "platform/Bitmap.h"
#include "platform/FontSizeText.h"

#include <QString>

class TkdImageVcl;

// The text layer of the text dialog: the text (cut as above), font name (at
// most 100 characters), colour, size from the size text (GetFontSizeEx), the
// four styles, spacing (line spacing << 16 | word spacing & 0xFFFF), layout 0,
// supersampling 3.
TTextLayerRcd TextDialogRecord(const QString& text, const QString& fontName, TColor color, const QString& sizeText,
                               bool bold, bool italic, bool underline, bool strikeOut, int wordSpacing,
                               int lineSpacing);

// The document flattened without its background (layer 0) into a 32-bit
// picture with transparency, cut to the visible pixels with a margin of one
// pixel. False when no pixel is visible (or the document cannot be flattened).
bool VisibleTextPicture(TkdImageVcl& image, Bitmap& picture);

// Creates folder + prefix + n + ext for the smallest n in first..last whose
// name is free, exclusively (a name that exists, even appearing meanwhile, is
// never opened). False, with errorText, when no name is free or the folder
// cannot be written.
bool CreateNumberedFile(const QString& folder, const QString& prefix, const QString& ext, int first, int last,
                        QString& fileName, QString* errorText = nullptr);

// Saves the picture as a new "~Text" + n + ".bmp" (n = 0..100000) in the
// temporary folder: a 32-bit BMP whose header names its alpha. False, with
// errorText, when no file could be created or written (no file is left).
bool SaveTextPicture(const Bitmap& picture, QString& fileName, QString* errorText = nullptr);

// The screen fonts a font list offers: names longer than one character that
// do not begin with an at sign.
QStringList ScreenFontNames();
