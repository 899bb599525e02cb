#pragma once
// How long an enhanced album plays and how many frames its video has: the
// per-photo times of the playback rows, the start and end animations, and the
// music that may lengthen or shorten the video; plus the small rules of the
// video page's frame rate and frame size controls.
//
// Plain values in, plain values out: the wizard reads its controls and the
// document and passes them here.
#include <QString>
#include <QStringList>

#include <vector>

class TEnhancedDocument;
class TWizardSettings;

// ---- Playback rows -------------------------------------------------------------

// The display time of a playback row ("5 s"): its leading whole number of
// seconds, in ms.
int PlaybackDurationMs(const QString& text);
// An appear or disappear time ("1.5 s"): the decimal seconds before " s", in
// ms (rounded). A text without " s", or whose number cannot be read, gives
// 1,500 ms; so does the bare " s".
int PlaybackEffectTimeMs(const QString& text);

// One photo's times, in ms.
struct TPhotoPlayTimes {
    int DisplayMs = 5000;
    int AppearMs = 1500;
    int DisappearMs = 1500;
};

// The times of one playback row from its sub-item texts (0 duration, 3 appear
// time, 4 disappear time; missing sub-items count as their defaults).
TPhotoPlayTimes PlaybackRowTimes(const QStringList& subItems);

// ---- The album's play time and the video's frames ----------------------------

struct TVideoLengthInput {
    QString FrameRateText = QStringLiteral("25");  // Edit9
    std::vector<TPhotoPlayTimes> Photos;           // one a photo, in album order
    bool HideAndShowTogether = false;              // CheckBox30: a photo's hiding overlaps the next one's showing
    // The animations count only when shown and their file exists; the caller
    // measures them with AnimationPlayLength.
    bool StartAnimation = false;
    int StartAnimationMs = 0;
    bool EndAnimation = false;
    int EndAnimationMs = 0;
    // The music's length when "Add background music" is on and the file
    // exists; 0 or less when there is none or it cannot be measured.
    int MusicLengthMs = 0;
    bool ExtendVideoByMusic = false;               // CheckBox22: at least as long as the music
    bool CutVideoByMusic = false;                  // CheckBox44: at most as long as the music
};

struct TVideoLength {
    int FrameCount = 0;
    int AlbumLengthMs = 0;   // the album alone
    int VideoLengthMs = 0;   // after the music's limits
};

// The one reading of the video page's frame rate text, which the renderer,
// the writers, the frame count and the cut of the music all take: a whole
// number itself; a rate with a fraction ("12.5", "29.97") in hundredths of a
// frame a second, rounded to the hundredth; anything else, or no rate above
// 0, 25.
void VideoFpsValue(const QString& text, int& value, bool& hundredths);

// The frame rate of VideoFpsValue in frames a second.
double VideoFrameRate(const QString& text);

TVideoLength AcAviFrameCount(const TVideoLengthInput& input);

// ---- Start and end animations ------------------------------------------------

// The play length in ms of an animation file (a picture by what its bytes
// are, whatever its name says): a GIF by its frame delays, a
// ".bmpex" by its stored delays, a picture by the frame sheet its name
// declares (GetActImageInfo), a video by its length. Every kind lasts at
// least sceneMs (the chosen additional scene's length, 0 for none), which the
// player plays to its end. A file that cannot be read, or of no media kind,
// lasts 0.
int AnimationPlayLength(const QString& fileName, int sceneMs = 0);

// The start animation's (Edit3) and the end animation's (ComboBox28) play
// length in ms, each at least as long as the additional 3D scene chosen for
// it (ListBox1, ListBox2), which the player plays over the animation.
int AcPTDHTM(const TWizardSettings& s);
int AcPWDHTM(const TWizardSettings& s);

// The album's part of the length input as the wizard holds it: the frame rate,
// the playback rows and the animations that are shown and exist. The music is
// left to the caller.
TVideoLengthInput AlbumLengthInput(const TEnhancedDocument* document, const TWizardSettings& s);

// ---- Frame rate and frame size controls --------------------------------------

// The frame rate text after the down and the up button: "29.97" steps to "29"
// down and "30" up, other texts by their leading number, kept to 1..1000.
QString FrameRateDown(const QString& text);
QString FrameRateUp(const QString& text);
// Keys the frame rate edit takes: digits and backspace.
bool FrameRateKeyAccepted(QChar key);

// The entries of the frame size list; the last is the custom size.
QStringList VideoFrameSizeItems();
constexpr int VideoFrameSizeCustom = 16;
constexpr int VideoFrameSizeDefault = 15;  // 800 x 600
// The size an entry names; false for the custom entry and indexes outside
// the list (the width and height stay as they were).
bool VideoFrameSizeOf(int index, int& width, int& height);
// The width and height edits' range and step.
constexpr int VideoFrameSideMin = 20;
constexpr int VideoFrameSideMax = 8192;
constexpr int VideoFrameSideStep = 2;

// Whether supersampling is on for a frame size: when the screen is at least
// twice the frame both ways and the frame is below 640 wide, unless the user
// switched it off.
bool SupersamplingForFrameSize(int screenWidth, int screenHeight, int width, int height, bool userSwitchedOff);
