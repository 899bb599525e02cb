#pragma once
// The size of the screen the program's windows open on. Tests that depend on
// the screen state the one they mean with a ScriptedScreen.
#include <QSize>

// The primary screen's size in pixels, or the scripted one; empty when there is no screen.
QSize ScreenSize();

class ScriptedScreen {
public:
    explicit ScriptedScreen(QSize size);
    ~ScriptedScreen();
    ScriptedScreen(const ScriptedScreen&) = delete;
    ScriptedScreen& operator=(const ScriptedScreen&) = delete;

private:
    QSize size_;
    ScriptedScreen* previous_;
    friend QSize ScreenSize();
};
