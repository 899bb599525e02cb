#pragma once
// Scanner and camera input through SANE: lists the devices, opens one and
// acquires its pictures one after another as 24-bit bitmaps. Grey and colour
// frames (one pass or three), 1, 8 and 16 bits per sample are understood.
//
// SANE is a process-wide library: the first scanner object that needs it
// initialises it and the last one destroyed releases it. All calls of one
// object belong on the thread that made it; only Cancel may come from elsewhere.
#include "platform/Bitmap.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// One device as SANE lists it.
struct SaneDevice {
    QString Name;    // what Open takes, e.g. "test:0"
    QString Vendor;
    QString Model;
    QString Type;    // "flatbed scanner", "still camera", ...
    // "Vendor Model (Type)" for a chooser; the name when the device tells nothing.
    QString DisplayName() const;
};

class SaneScanner {
public:
    SaneScanner();
    ~SaneScanner();
    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    // Initialises SANE (once per object; repeated calls are free).
    bool Init();
    // The devices SANE finds. False with an ErrorText when SANE cannot start
    // or when no device is there at all.
    bool GetDevices(QList<SaneDevice>& devices);
    // Opens a device by name; any device opened before is closed first.
    bool Open(const QString& deviceName);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // Sets an option of the open device by its SANE name: a text, a number
    // (whole or fractional) or a switch ("yes"/"no"). False when the device has
    // no such settable option or refuses the value.
    bool SetOption(const QString& name, const QString& value);

    // Called for each picture, numbered from 1 in the order the device gave
    // them (a picture that could not be read keeps its number and is skipped).
    // Returning false stops the acquisition.
    using ImageSink = std::function<bool(const Bitmap& picture, int number)>;
    // Acquires from the open device: one picture from a flatbed or camera, one
    // a sheet from a document feeder until it runs empty. True when the run
    // ended normally (also when the sink stopped it); false when an error or a
    // cancellation ended it, with ErrorText set. Pictures delivered before
    // that stay delivered; Delivered() tells how many.
    bool Acquire(const ImageSink& sink);
    int Delivered() const { return delivered_; }
    bool Cancelled() const { return cancelled_; }

    // Asks a running acquisition to stop at its next read; safe from any thread.
    void Cancel() { stop_ = true; }

    // Progress of the picture being read, in bytes (total -1 when the device
    // does not know the picture's height in advance).
    std::function<void(qint64 done, qint64 total)> Progress;

    QString ErrorText;

private:
    enum class PageResult { Picture, Skipped, NoMore, Failed };
    PageResult ReadPage(Bitmap& picture);
    bool FromFeeder();

    void* handle_ = nullptr;
    bool initialised_ = false;
    bool cancelled_ = false;
    int delivered_ = 0;
    std::atomic<bool> stop_{false};
};

// Raw SANE frame data (rows of bytesPerLine bytes) turned into a 24-bit
// bitmap: frame 0 grey, 1 RGB, 2/3/4 a single red/green/blue plane written into
// an existing bitmap of the same size. Depth 1, 8 or 16 (16-bit samples in host
// order, their high byte kept). False for anything else or data too short.
bool SaneFrameToBitmap(const QByteArray& data, int frame, int depth, int pixelsPerLine, int bytesPerLine,
                       int lines, Bitmap& picture);
