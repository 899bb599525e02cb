#pragma once
// Switches OpenGL hardware acceleration off and on again. The list of OpenGL
// drivers is kept in the settings store (machine key, one subkey for the GL
// library the program uses); a driver whose library name ends in "_DISABLE"
// makes the program ask Mesa for its software renderer at the next start.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The key of the driver list, below the machine root.
inline const QString OpenGLDriversKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\OpenGLDrivers");

// Makes sure the driver list holds the subkey of the GL library we use (left
// alone when any subkey is there).
void EnsureOpenGLDriverKey();
// True when a driver of the list is switched off.
bool OpenGLAccelerationDisabled();
// At program start, before any GL context: with acceleration switched off,
// Mesa is told to render in software (LIBGL_ALWAYS_SOFTWARE=1).
void ApplyOpenGLAccelerationSwitch();

// The two commands on the driver list. False when it holds no driver (or
// cannot be opened), or a write failed (errorText says which).
bool DisableOpenGLDrivers(QString& errorText);
bool RestoreOpenGLDrivers(QString& errorText);

class TForm78 : public QDialog {
    Q_OBJECT
public:
    explicit TForm78(QWidget* owner = nullptr);

    QPushButton* Button1;     // "禁用OpenGL硬件加速"
    QPushButton* Button2;     // "恢复OpenGL硬件加速"
    QPlainTextEdit* Memo1;
    QPushButton* Button3;     // "关闭窗口(&C)"

    void Button1Click();
    void Button2Click();
};
