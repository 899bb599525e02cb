#pragma once
// "Effects Previewer": plays any show and hide effect of the presentation
// engine on one photo of the album over the album's background, in a loop.
#include "dialogmodels/EffectsPreviewer.h"

#include <QDialog>

#include <functional>
#include <memory>

class GlTarget;
class QComboBox;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;
class TEnhancedDocument;
class TWizardSettings;

class TForm50 : public QDialog {
    Q_OBJECT
public:
    // clock: the play clock of the preview; the process's when nullptr.
    explicit TForm50(QWidget* owner = nullptr, TqzPlayClock* clock = nullptr);
    ~TForm50() override;

    QListWidget* ListBox1;      // "Effect 1" .. "Effect 556"
    QComboBox* ComboBoxEx1;     // the album's photos
    QScrollArea* ScrollBox1;
    QWidget* Panel1;            // the preview surface
    QSpinBox* SpinEdit1;        // scaling percent, 0 random
    QPushButton* BitBtn1;       // Close
    QTimer* Timer1;             // 30 ms

    // What the previewer reads of the wizard, set by the opener: the
    // background and photo-size settings, and the playback list (durations).
    const TWizardSettings* Settings = nullptr;
    const TEnhancedDocument* Document = nullptr;
    // The JPEG bytes of album photo n; the album's photo table by default.
    std::function<QByteArray(int photo)> PhotoBytes;
    // Makes the GL target inside Panel1; a window target by default. Tests
    // make an offscreen one.
    std::function<std::unique_ptr<GlTarget>(QWidget* panel)> MakeTarget;

    TEffectsPreviewer Previewer;

    // ---- Handlers
    void FormShow();
    void FormClose();
    void ListBox1Click();
    void ComboBoxEx1Click();
    void Timer1Timer();
    bool LoadBkimage(const QString& fileName, TColor backColor);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    std::unique_ptr<GlTarget> target_;
    bool shown_ = false;
};
