#pragma once
// The clip picker: the opening (or closing) clips of a slideshow, each a still
// picture, an animated GIF, a Flash movie or a video, in playing order with
// its display time. The slideshow wizard fills the rows from its clip list,
// shows the picker modally and on OK reads the rows back.
#include "slideshow/SlideshowPackage.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TqzPlayer;
class TqzVideoReader;

class TForm34 : public QDialog {
    Q_OBJECT
public:
    explicit TForm34(QWidget* owner = nullptr);
    ~TForm34() override;

    // Columns "Filename", "Path" (the folder, ending in its separator) and
    // "Display time" ("5 s", or "Auto" for the clip's own length).
    QTreeWidget* LV = nullptr;
    QPushButton* Button6 = nullptr;   // "&Add..."
    QPushButton* Button7 = nullptr;   // "&Remove"
    QPushButton* Button8 = nullptr;   // "&Up"
    QPushButton* Button9 = nullptr;   // "&Down"
    QPushButton* Button10 = nullptr;  // "&Play"
    // The display time of the selected row, over its "Display time" cell.
    QSpinBox* SpinEdit1 = nullptr;
    // A hint on the clip kinds; hidden.
    QLabel* Label1 = nullptr;
    // Where a played video shows.
    QLabel* MediaPlayer1 = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "&Ok"
    QPushButton* BitBtn2 = nullptr;   // "&Cancel"
    // Advances a played video.
    QTimer* Timer1 = nullptr;

    // The open dialog's filter, as "Name|*.a;*.b".
    QString Filter;

    // The clips of a list as rows, and the rows as a list.
    void SetClips(const TPTDHRcd& clips);
    TPTDHRcd Clips() const;

    // Adds one row per file it takes (a picture by what its bytes are, a
    // video, a Flash movie when Filter offers one), with its default display
    // time; the other files are named in one message with the kinds taken.
    // What Add does once its dialog has answered.
    void AddFiles(const QStringList& files);

    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void LVSelectItem();
    void SpinEdit1Change();
    void Timer1Timer();

    // True while a video plays in the picker.
    bool Playing() const;
    // Stops and closes the file open in the player.
    void ClosePlayer();

protected:
    void done(int result) override;

private:
    QTreeWidgetItem* SelectedRow() const;
    void MoveRow(int step);
    void PlaceSpinEdit();
    void ShowVideoFrame(int timeMs);

    std::unique_ptr<TqzVideoReader> Video;
    std::unique_ptr<TqzPlayer> Sound;
    QElapsedTimer Clock;
};
