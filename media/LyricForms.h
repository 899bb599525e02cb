#pragma once
// What the lyric and karaoke tools share: their file dialogs (which tests
// replace), the draw styles of karaoke lines, and the entry functions of the
// lyrics editor and the lyrics preview (the other tools are opened as forms).
#include "media/KaraokeDrawing.h"

#include <QString>

#include <functional>
#include <type_traits>

class QWidget;

// Asked about the name chosen in a save dialog before any question about
// replacing it: true when it refused the name (and said why).
using TSaveRefusal = std::function<bool(const QString& name)>;

// Asks for a file: filter in the "Description|*.a;*.b|..." form, the proposed
// name, save or open, the default suffix of a save (".lrc"), and for a save
// what refuses a name before the replace question. "" when cancelled or
// refused. A chooser that takes no refusal (a test's) has the refusal asked
// about the name it returns, as the dialog would ask it.
class TFileChooser {
public:
    using Full = std::function<QString(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                                       const QString& defaultSuffix, const TSaveRefusal& refuse)>;
    using Plain = std::function<QString(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                                        const QString& defaultSuffix)>;
    TFileChooser() = default;
    template <typename F>
        requires std::is_invocable_r_v<QString, F, QWidget*, const QString&, const QString&, bool, const QString&,
                                       const TSaveRefusal&>
    TFileChooser(F f) : Choose(std::move(f)) {}
    template <typename F>
        requires(!std::is_invocable_r_v<QString, F, QWidget*, const QString&, const QString&, bool, const QString&,
                                        const TSaveRefusal&>
                 && std::is_invocable_r_v<QString, F, QWidget*, const QString&, const QString&, bool, const QString&>)
    TFileChooser(F f) : Choose(AskingAfter(Plain(std::move(f)))) {}

    QString operator()(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                       const QString& defaultSuffix, const TSaveRefusal& refuse = {}) const
    {
        return Choose ? Choose(owner, filter, proposed, save, defaultSuffix, refuse) : QString();
    }

private:
    static Full AskingAfter(Plain plain);
    Full Choose;
};

// The chooser every lyric tool starts with: a file dialog (a save asks refuse
// first, then before replacing a file).
QString ChooseFileWithDialog(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                             const QString& defaultSuffix, const TSaveRefusal& refuse = {});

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
// A lyric file found or chosen that the program does not read says so
// (TakeLyricFile), wherever that happens.
void InstallLyricRefusalMessages();
