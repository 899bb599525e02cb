#pragma once
// What the lyric and karaoke tools share: their file dialogs (which tests
// replace), the draw styles of karaoke lines, and the entry functions of the
// lyrics editor and the lyrics preview (the other tools are opened as forms).
#include "media/KaraokeDrawing.h"

#include <QString>

#include <functional>

class QWidget;

// Asks for a file: filter in the "Description|*.a;*.b|..." form, the proposed
// name, save or open, the default suffix of a save (".lrc"). "" when cancelled.
using TFileChooser = std::function<QString(QWidget* owner, const QString& filter, const QString& proposed,
                                           bool save, const QString& defaultSuffix)>;
// The chooser every lyric tool starts with: a file dialog (a save asks before
// replacing a file).
QString ChooseFileWithDialog(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                             const QString& defaultSuffix);

// Karaoke lyrics saved over the lyrics text they were read from (an LRC,
// SubRip or KSC file) would leave nothing of that text. True, after a
// message naming the file, when target is lyricsText; false otherwise.
bool RefuseKaraokeOverItsLyrics(QWidget* owner, const QString& target, const QString& lyricsText);

// A karaoke line style: font "Tahoma" of height -21, no font style, both
// outlines on with width 1.
TKLOKDrawStyle KaraokeStyle(TColor textColor, TColor textBorder, TColor sungColor, TColor sungBorder);
// Unsung red outlined yellow, sung yellow outlined red.
TKLOKDrawStyle RedYellowKaraokeStyle();

// Shown modally and freed on return.
// Create, edit and sync LRC lyrics, with the music (and its lyrics) preset.
void ShowLyricsEditor(QWidget* parent, const QString& musicFile = QString(), const QString& lyricsFile = QString());
// Previews musicFile with lyricsFile; true when closed with OK, the offset the
// lyrics had and the one chosen then in startOffset and offset.
bool ShowLyricsPreview(QWidget* parent, const QString& musicFile, const QString& lyricsFile, int& startOffset,
                       int& offset);
// Makes the lyrics preview the one the video wizards offer.
void InstallLyricsPreviewDialog();
