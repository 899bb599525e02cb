#pragma once
// Plays a music file with its lyrics (LRC, or karaoke lyrics) so that the
// user can check the synchronisation and move all lyrics earlier or later.
// On OK the caller stores the lyrics again when Tb2 differs from its "Tag"
// property (the offset the lyrics had when shown).
#include "album/qzPlayer.h"
#include "media/KaraokeDrawing.h"
#include "media/KaraokeTiming.h"
#include "media/LrcLyrics.h"
#include "platform/Bitmap.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

class TForm61 : public QDialog {
    Q_OBJECT
public:
    explicit TForm61(QWidget* owner = nullptr);
    ~TForm61() override;

    QLineEdit* Edit1;  // music file
    QLineEdit* Edit2;  // lyrics file
    QSlider* TB;       // music position in ms
    QLabel* Image1;    // the drawn lyric line
    QSlider* Tb2;      // offset in ms, -30,000 to 30,000
    QSpinBox* SpinEdit1;
    QLabel* Label5;    // the hint
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QTimer* Timer1;

    TqzPlayer Player;
    // Where the timer reads the music position (the player, or a test's clock).
    std::unique_ptr<TKaraokeTransport> Music;
    // The picture shown in Image1.
    Bitmap Bmp;
    TLRCList LrcList;
    TqzKLOKRcd KlokRcd;
    bool KaraokeMode = false;
    TKLOKDrawStyle DrawStyle;

    // Loads the lyrics named in Edit2, whatever their kind (ReadLyrics).
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void Timer1Timer();
    void RefDrawLrc(int t);
    void RefDrawKLOK(int t);
    // The last line whose begin (plus the offset) is not after t; 0 when none.
    int GetKLOKID(int t) const;

protected:
    void showEvent(QShowEvent* event) override;
    // However the preview closes (OK, Cancel, Escape, the close box), the
    // music stops and its tip goes with it.
    void done(int result) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowBitmap();
    bool Loaded = false;
};
