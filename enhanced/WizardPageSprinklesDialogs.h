#pragma once
// Small working forms of the dialogs the embellishment page opens: the
// embellishment dialog (media, timing, position, effects, durations) and
// the size dialog. The page reaches every dialog through
// a hook, so fuller dialogs can take their place.
#include "enhanced/ScrollingLayers.h"
#include "enhanced/SprinkleEditing.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

// What the page hands the embellishment dialog.
struct TSprinkleDialogSetup {
    QString Caption = QStringLiteral("Add");   // "Set embellishment" for a change
    int WindowWidth = 800;
    int WindowHeight = 600;
    bool StepByStep = true;                    // Timer2's tag
    QString ProgramFolder;
    int PhotoCount = 0;
    // For a change: the layer's values (its caption becomes the extra media row).
    bool Change = false;
    TSprinkleDialogResult Values;
    // The keyframe list: "Initial status" for an add, the layer's states for a change.
    QStringList KeyframeTexts = {QStringLiteral("Initial status")};
};

// The embellishment dialog, in its plain form.
class TForm37 : public QDialog {
    Q_OBJECT
public:
    explicit TForm37(const TSprinkleDialogSetup& setup, QWidget* owner = nullptr);

    QListWidget* ListView1;
    QComboBox *Cb1, *Cb2, *Cb3, *Cb4, *CCB;
    QComboBox* ComboBox5;   // keyframe list
    QLineEdit *SpinEdit1, *SpinEdit2, *Edit1, *Edit2, *Edit4;
    QSpinBox* SpinEdit4;    // opacity
    QSpinBox* SpinEdit18;   // layer ID

    // The result of OK; the values the dialog was opened with elsewhere.
    TSprinkleDialogResult Result() const;

private:
    TSprinkleDialogResult values_;
};

// The size dialog "Input dimension value".
class TForm51 : public QDialog {
    Q_OBJECT
public:
    TForm51(int width, int height, QWidget* owner = nullptr);
    QSpinBox *SpinEdit1, *SpinEdit2;
};
