#pragma once
// Scene preview window: plays one scene data file (a scene background or a
// stage style) in a window, with made-up photo events over a drifting
// coloured background, so that a scene can be judged before it is added.
//
// The caller creates it, sets Tag (the scene type 1 .. 12) and Hint (the scene
// data file, its record at offset 0), shows it modally and frees it.
#include "scenes/ScenePreviewSchedule.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class GlTarget;
class QPushButton;
class QTimer;
class QWidget;
class TqzPlayClock;
class TqzSlideClass;

class TForm80 : public QDialog {
    Q_OBJECT
public:
    explicit TForm80(QWidget* owner = nullptr);
    ~TForm80() override;

    int Tag = 0;       // scene type
    QString Hint;      // scene data file

    QWidget* Panel1 = nullptr;       // the OpenGL window
    QPushButton* BitBtn1 = nullptr;  // "&Close"
    QTimer* Timer1 = nullptr;        // 30 ms

    // The target the engine draws on, made for Panel1 when the window is
    // shown. By default a window target on Panel1 (nothing where the window
    // system cannot make an OpenGL context); tests hand an offscreen one.
    std::function<std::unique_ptr<GlTarget>(QWidget* panel)> MakeTarget;
    // The play clock; the process clock unless set before showing.
    TqzPlayClock* Clock = nullptr;

    // The engine while the window is shown; null before and after, or when no
    // target could be made.
    std::unique_ptr<TqzSlideClass> Engine;
    // The made-up photo events and the last one sent.
    TScenePreviewSchedule Schedule;
    TScenePreviewEvent LastEvent;
    int EventCount = 0;
    // Why the scene did not start ("" while it plays).
    QString ErrorText;

    void FormShow();
    void Timer1Timer();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<GlTarget> target_;
    bool closed_ = false;
    TqzPlayClock& PlayClockOf() const;
};
