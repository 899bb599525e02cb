#pragma once
// The main window's small information dialogs: the contact addresses
// (TForm88), the help pictures about background music and inserting video
// (TForm79) and the About box (TForm9).
#include <QDialog>
#include <QRect>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm88 : public QDialog {
    Q_OBJECT
public:
    explicit TForm88(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;     // first contact address
    QLineEdit* Edit2;     // second contact address
    QPushButton* BitBtn1;

    // A right click copies exactly the address; any other button writes mail
    // to both contacts.
    void EditMouseDown(QLineEdit* edit, Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TForm79 : public QDialog {
    Q_OBJECT
public:
    explicit TForm79(QWidget* owner = nullptr);

    QLabel* Image1;       // about background music
    QLabel* Image2;       // about inserting video (hidden at first)
    QPushButton* BitBtn1; // "确定(&T)"

    // The link of Image2 in picture coordinates: it opens the video clip cutter.
    static constexpr QRect ClipCutterLink{QPoint(40, 396), QPoint(636, 419)};
    // Shows Image2 in place of Image1 with the insert-video caption.
    void ShowInsertVideo();
    // The main window's clip cutter command.
    std::function<void()> OpenClipCutter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget* owner = nullptr);

    QLabel* Image1;
    QLabel* ProductName1;
    QLabel* Version1;     // "Ver: 6.5"
    QLabel* Author1;
    QLabel* Email1;
    QLabel* Email2;
    QLabel* Web1;
    QLabel* Rights1;
    QPushButton* BitBtn1; // "&OK"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
