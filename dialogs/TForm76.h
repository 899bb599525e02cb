#pragma once
// "Add particle effects": one particle effect of the enhanced album, its
// preset motion, picture, number, life, opacity, angles, sizes, positions,
// layer and times. The form edits TParticleDialogResult (its control values
// under their names) and the particle's start and end sizes.
#include "dialogmodels/ParticlePresets.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TForm76 : public QDialog {
    Q_OBJECT
public:
    // timingList: the appear and disappear events ("When start playing",
    // "Specify a custom time", then the photo events).
    TForm76(const QStringList& timingList, QWidget* owner = nullptr);

    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    std::array<QSpinBox*, 16> SpinEdit{};    // SpinEdit1..SpinEdit15 at [1]..[15]
    std::array<QCheckBox*, 6> CheckBox{};    // CheckBox1..CheckBox5 at [1]..[5]
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    QLabel *Label3;                          // "Particle picture:"
    QLabel *Label4Time, *Label5Time;         // "Specified time:" of the two time lists
    QPushButton *Button1, *Button2, *Button3, *BitBtn1, *BitBtn2;

    // The album window; 800 x 600 until the opener sets them.
    int WindowWidth = 800;
    int WindowHeight = 600;
    QImage ParticleBmp;                       // first frame of the particle picture
    float StartZoomX = 0, StartZoomY = 0, EndZoomX = 0, EndZoomY = 0;
    QString ProgramFolder;                    // where the default pictures are

    // The open-picture dialog: the chosen file or "".
    std::function<QString(const QString& filter, const QString& current)> ChoosePicture;
    // The position picker for a size: the particle on a WindowWidth x
    // WindowHeight canvas at size; false when cancelled.
    std::function<bool(const QImage& particle, int windowWidth, int windowHeight, QSize& size)> PickSize;

    // The controls and sizes as values, and back.
    TParticleDialogResult Values() const;
    void SetValues(const TParticleDialogResult& values);

    // ---- Handlers
    void FormActivate();
    void ComboBox1Click();
    void ComboBox2Click();
    void ComboBox3Click();
    void Button1Click();
    // What a picture chosen by Browse or typed into its box does; false,
    // having said why, when it is refused.
    bool TakePicture(const QString& file);
    void Button2Click() { SetImageSize(0); }
    void Button3Click() { SetImageSize(1); }
    void SetImageSize(int end);
    void BitBtn1Click();
    // Shows the guided tip on the preset list (a few times per user).
    void ShowInfo();

protected:
    bool event(QEvent* e) override;
    void done(int r) override;

private:
    bool activated_ = false;
    bool applying_ = false;
};

// The default particle dialog of the wizard's particle command.
bool RunParticleDialogForm(QWidget* owner, int windowWidth, int windowHeight, const QStringList& timingList,
                           TParticleDialogResult& result);
