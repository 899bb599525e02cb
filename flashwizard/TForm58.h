#pragma once
// The album-type chooser: which kind of album a template should make. A click
// on a choice is the answer (Tag 1 program, 2 video, 3 Flash, 4 screensaver).
#include <QDialog>

#include <array>

class QFrame;
class QLabel;

class TForm58 : public QDialog {
    Q_OBJECT
public:
    explicit TForm58(QWidget* owner = nullptr);

    QFrame *Panel1, *Panel2, *Panel3, *Panel4;
    QLabel* Label1;
    int Tag = 0;

    // The creator's arrangement: only the kinds offered (index 0 program ...
    // 3 screensaver) stay, stacked without gaps in their order, and the
    // dialog's height follows.
    void OfferOnly(const std::array<bool, 4>& offered);
    // The visible choices from the top down (1 to 4).
    std::array<int, 4> Order() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(int tag);
    bool exchanged_ = false;
};

// Shows the chooser with the kinds offered; the answer (1 to 4) or 0 when it
// was closed without a choice.
int ChooseAlbumType(QWidget* owner, const std::array<bool, 4>& offered);
