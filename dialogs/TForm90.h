#pragma once
// "3D effect settings": how deep background, photos, embellishments, 3D
// scenes and lyrics lie in stereo output, each a percentage of its default
// depth into or out of the screen.
#include "dialogmodels/DepthConversion.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TForm90 : public QDialog {
    Q_OBJECT
public:
    explicit TForm90(QWidget* owner = nullptr);

    // Group g (0..4) holds RadioButton(2g+1) "into", RadioButton(2g+2) "out"
    // and SpinEdit(g+1).
    std::array<QGroupBox*, DepthGroupCount> GroupBox{};
    std::array<QRadioButton*, 2 * DepthGroupCount + 1> RadioButton{};   // [1]..[10]
    std::array<QSpinBox*, DepthGroupCount + 1> SpinEdit{};              // [1]..[5]
    QLabel* Label6;
    QPushButton *BitBtn1, *BitBtn2;

    // Opening: the groups show the depths; in video mode the lyrics group is hidden.
    void SetValues(const TDepthValues& values, bool videoMode);
    // The depths the controls stand for (read after OK).
    TDepthValues Values() const;
    // "Restore defaults": into the screen for background and photos, out of
    // it for the rest, every percentage 100.
    void Label6Click();

private:
    void ShowGroups(const std::array<TDepthGroup, DepthGroupCount>& groups);
};

// Runs the dialog over the depths; values take the result on OK. The lyrics
// group is hidden in video mode. False when cancelled.
bool RunDepthDialog(QWidget* owner, TDepthValues& values, bool videoMode);
