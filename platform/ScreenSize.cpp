/*
 * Answers with the most recent living ScriptedScreen's size, else the primary screen's; each one
 * puts back its predecessor, so they must end in reverse order.
 */
#include "platform/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
ScriptedScreen* g_screen = nullptr;
} // namespace

ScriptedScreen::ScriptedScreen(QSize size) : size_(size), previous_(g_screen) { g_screen = this; }

ScriptedScreen::~ScriptedScreen()
{
    if (g_screen == this)
        g_screen = previous_;
}

QSize ScreenSize()
{
    if (g_screen)
        return g_screen->size_;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
