#pragma once
// The host of the Flash movie plug-in: the plug-in builds its pages inside
// this form, reads the album through a view of it, and calls back for ten
// services (closing the host, styled text pictures through the layered image
// engine, joining MP3 files, raw GIF frames).
#include "slideshow/kdImagePanel.h"
#include "slideshow/FlashPluginApi.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

class QScrollArea;

// A text display: a panel showing its document.
using TFlashTextPanel = TkdImagePanel;

class TForm31 : public QDialog {
    Q_OBJECT
public:
    explicit TForm31(QWidget* owner = nullptr);
    ~TForm31() override;

    QScrollArea* ScrollBox1;
    QWidget* PluginParent;   // the window the plug-in builds its pages in
    TFlashTextPanel* Panel1;
    TFlashTextPanel* Panel2;
    TFlashTempletInfo Info{};
    // The plug-in's file: "libMakeFlash.so" in the program folder.
    QString PluginFile;

    void FormCreate();
    // Loads the plug-in and starts it. A plug-in that cannot be loaded, lacks
    // an entry or speaks another version is reported and the form closes
    // before anything of it is called; false then.
    bool FormShow();

    // The text displays' work, shared by the callbacks.
    void FlashRenderTextToLayer(const QString& text, const TFlashTextStyleRcd& style, TFlashTextPanel& panel);
    void SetTextLayer(const QString& text, const QString& styleFile, const TFlashTextStyleRcd& style, int which);
    // The text of a display with its effects as a 32-bit picture, colours
    // multiplied by alpha; cut to its visible pixels when effects are on.
    static bool RenderTextPicture(TkdImageVcl& image, Bitmap& picture);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Started = false;
    QByteArray HeaderBytes;
    std::vector<QzFlashPhoto> PhotoView;
    std::vector<QByteArray> PhotoBytes;   // keeps the JPEG bytes alive
};

// The host form the callbacks reach (set by FormCreate).
extern TForm31* Form31;

// The names of the plug-in's file and of its four entries.
extern const char* const FlashPluginFileName;
