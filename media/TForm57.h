#pragma once
// The karaoke grid editor: a karaoke document as two tables, one row a lyric
// line (begin, end, text, singer) and, for the selected line, one row a word
// with its text and "Discoloration length" (its duration in ms). Loads KLOK,
// KSC, LRC and SubRip files, saves KLOK files, and previews the line under
// the play position.
#include "album/qzPlayer.h"
#include "media/KaraokeDrawing.h"
#include "media/KaraokeTiming.h"
#include "media/LyricForms.h"
#include "platform/Bitmap.h"

#include <QDialog>
#include <QPoint>

#include <memory>
#include <set>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTimer;

class TForm57 : public QDialog {
    Q_OBJECT
public:
    explicit TForm57(QWidget* owner = nullptr);
    ~TForm57() override;

    QLineEdit* Edit1;  // artist
    QLineEdit* Edit2;  // title
    QLineEdit* Edit3;  // album
    QSpinBox* SpinEdit1;  // offset in ms
    QRadioButton* RadioButton1;  // solo
    QRadioButton* RadioButton2;  // choral
    QTableWidget* SG;   // "Begin", "End", "Lyrics", "Type"
    QTableWidget* Sg1;  // "Text", "Discoloration length"
    QPushButton* AddLineButton;
    QPushButton* DeleteLineButton;
    QPushButton* AddWordButton;
    QPushButton* DeleteWordButton;
    QPushButton* LoadButton;
    QPushButton* SaveButton;
    QLineEdit* Edit5;  // music file
    QPushButton* BrowseButton;
    QPushButton* PlayButton;
    QPushButton* PreviewButton;
    QPushButton* CloseButton;
    QSlider* TB;
    QLabel* StaticText1;
    QLabel* Image1;
    QTimer* Timer1;

    TqzKLOKRcd Doc;
    // The file Doc was read from, and its bytes when it is a karaoke file.
    QString OpenedFile;
    QByteArray OpenedKlok;
    TqzPlayer Player;
    std::unique_ptr<TKaraokeTransport> Music;
    Bitmap PreviewBmp;
    TKLOKDrawStyle Style;
    // Column (x) and row (y) of the selected cells.
    QPoint CurCell{0, 1};
    QPoint WordCell{0, 1};
    int CurLine = 0;
    TFileChooser ChooseFile = ChooseFileWithDialog;

    // Brings the line of CurCell's row in step with its row.
    void SyncRow();
    // Reads a lyrics file by its extension into Doc and fills the grids.
    void LoadFile(const QString& fileName);
    // Saves Doc as a karaoke file. Over the karaoke file it was read from,
    // what Doc does not hold stays as that file held it (SaveKLOKFileOver);
    // the LRC, SubRip or KSC file it was read from is not written over.
    bool SaveTo(const QString& fileName);
    // The word cell (row k >= 1) edited: text or duration.
    void WordEdited(int row, int column);
    // The first line under the position (with the offset); CurLine when none.
    int GetKLOKID(int position) const;

public slots:
    void AddLineClick();
    void DeleteLineClick();
    void AddWordClick();
    void DeleteWordClick();
    void LoadClick();
    void SaveClick();
    void BrowseClick();
    void PlayClick();
    void PreviewClick();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLineRow(int row, const TqzKLOKLineRcd& line);
    void FillWords();
    void SetCell(QTableWidget* grid, int row, int column, const QString& text);
    QString Cell(const QTableWidget* grid, int row, int column) const;
    TqzKLOKLineRcd* LineOfRow(int row);
    void LineTextFromWords(TqzKLOKLineRcd& line, int row);
    bool Filling = false;
    // The header fields that hold what the user typed, not what a file put there.
    std::set<QLineEdit*> Typed;
};
