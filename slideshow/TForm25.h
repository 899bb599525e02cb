#pragma once
// The jigsaw puzzle wizard: three pages (title and options, the levels, the
// menus and the build). It reads the album's photos and changes nothing in
// the album; the game is written by TJigsawPackage.
#include "slideshow/JigsawGame.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TForm25 : public QDialog {
    Q_OBJECT
public:
    explicit TForm25(QWidget* owner = nullptr);

    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLineEdit* Edit1 = nullptr;  // game title
    QCheckBox* Ck1 = nullptr;    // "Can output photos"
    QCheckBox* Ck2 = nullptr;    // "Auto save game state"
    // One checkable row a photo: caption, horizontal and vertical blocks.
    QTreeWidget* LV1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QCheckBox* Ck3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* Ck4 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* Ck5 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QCheckBox* Ck6 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;  // icon file
    QProgressBar* Pb = nullptr;
    QPushButton* BitBtn6 = nullptr;   // page 1 -> 2
    QPushButton* BitBtn1 = nullptr;   // page 2 -> 1
    QPushButton* BitBtn2 = nullptr;   // page 2 -> 3
    QPushButton* BitBtn20 = nullptr;  // page 3 -> 2
    QPushButton* BitBtn19 = nullptr;  // "&Browse..."
    QPushButton* BitBtn21 = nullptr;  // "&Build..."

    // Where the stub and the default icon are looked for (the program folder).
    QString StubFolder;
    // The save dialog: a file name, or empty when cancelled.
    std::function<QString(const QString& filter, const QString& defaultExt)> ChooseSaveFile;

    // One row a photo of the main window's list: its caption and thumbnail.
    void FillLevels(const QStringList& captions, const QList<QImage>& thumbnails);

    // The game as the controls show it.
    TJigsawGame Game() const;

    void HidePanels();
    void BitBtn6Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn20Click();
    void LV1SelectItem();
    // Keeps the count editors over the selected row, shown only while that
    // row is in sight.
    void LV1CustomDraw();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void Ck4Click();
    void Ck5Click();
    void Ck6Click();
    void BitBtn19Click();
    void BitBtn21Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPanel(QWidget* panel);
    int RowTop(QTreeWidgetItem* item) const;
    void PlaceSpinEdits(QTreeWidgetItem* item);
};
