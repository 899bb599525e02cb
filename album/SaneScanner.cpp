/*
 * Drives a scanner through SANE and turns what it sends into 24-bit bitmaps. Open connects one
 * device, SetOption adjusts it, and Acquire then runs ReadPage once a picture, which gathers raw
 * frames and has SaneFrameToBitmap convert them before the sink gets the result. SANE itself is
 * shared by the whole process, so Init and the destructor count its users under a mutex. Failures
 * leave a sentence in ErrorText. The stop flag is looked at between reads, so a cancel takes
 * effect when the current read returns.
 */
#include "album/SaneScanner.h"

#include "platform/JpegImage.h"

#include <QThread>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// SANE is initialised once for the whole process while any scanner object uses it.
std::mutex saneMutex;
// Scanner objects whose Init succeeded. Read and changed under saneMutex only, so that starting
// and ending SANE cannot overlap.
int saneUsers = 0;

// Raw data of one frame is refused beyond this (a 1,200 dpi A4 colour scan at
// 16 bits a sample is about 0.8 GB).
constexpr qint64 MaxFrameBytes = INT_MAX;
// Bytes asked for in one read; a smaller value would let the stop flag and Progress be served more
// often.
constexpr int ReadChunk = 64 * 1024;

QString StatusText(SANE_Status status)
{
    const char* text = sane_strstatus(status);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("status %1").arg(static_cast<int>(status));
}

QString DeviceError(SANE_Status status)
{
    return QStringLiteral("The scanner reported an error: %1.").arg(StatusText(status));
}

QString CancelledText()
{
    return QStringLiteral("Scanning was cancelled.");
}

int ChannelsOf(int frame)
{
    // A red, green or blue frame carries one sample a pixel, just as a grey one does.
    return frame == SANE_FRAME_RGB ? 3 : 1;
}

// One sample of a row: 1-bit samples are 0 or 255, 16-bit ones keep their high byte.
inline std::uint8_t Sample(const std::uint8_t* row, int index, int depth)
{
    switch (depth) {
    case 8:
        return row[index];
    case 16: {
        // The value is in the machine's own byte order and may lie at an odd address, so it is
        // copied rather than read through a pointer; 0xABCD gives 0xAB.
        std::uint16_t v;
        std::memcpy(&v, row + 2 * index, 2);
        return static_cast<std::uint8_t>(v >> 8);
    }
    default:
        // The leftmost sample sits in the highest bit: index 10 is byte 1, shifted right by 5.
        return ((row[index >> 3] >> (7 - (index & 7))) & 1) ? 255 : 0;
    }
}

} // namespace

QString SaneDevice::DisplayName() const
{
    const QString maker = QStringLiteral("%1 %2").arg(Vendor, Model).trimmed();
    if (maker.isEmpty())
        return Name;
    return Type.isEmpty() ? maker : QStringLiteral("%1 (%2)").arg(maker, Type);
}

// Converts one frame. Grey and RGB frames create the picture; a red, green or blue frame writes
// just its own colour byte into a picture the caller has made, so three calls complete one
// picture. False for sizes that do not fit together or data shorter than the lines asked for.
bool SaneFrameToBitmap(const QByteArray& data, int frame, int depth, int pixelsPerLine, int bytesPerLine, int lines,
                       Bitmap& picture)
{
    // The range test relies on SANE's numbering: grey, RGB, red, green, blue.
    if (frame < SANE_FRAME_GRAY || frame > SANE_FRAME_BLUE || (depth != 1 && depth != 8 && depth != 16) ||
        pixelsPerLine <= 0 || lines <= 0 || bytesPerLine <= 0)
        return false;
    // Bytes a row needs at least, rounded up: 2,551 grey pixels of 1 bit take 319 bytes, 1,000 RGB
    // pixels of 8 bits take 3,000. The device may pad rows beyond this. The products are 64-bit
    // because sizes announced by a device could overflow an int.
    const qint64 needed = (static_cast<qint64>(pixelsPerLine) * ChannelsOf(frame) * depth + 7) / 8;
    if (bytesPerLine < needed || static_cast<qint64>(bytesPerLine) * lines > data.size() ||
        static_cast<qint64>(pixelsPerLine) * lines > JpegImage::MaxPixels)
        return false;

    const bool plane = frame >= SANE_FRAME_RED;
    if (plane) {
        // Later planes go into the picture the first one started.
        if (picture.Width() != pixelsPerLine || picture.Height() != lines || picture.Format() != PixelFormat::pf24bit)
            return false;
    } else {
        picture = Bitmap(pixelsPerLine, lines, PixelFormat::pf24bit);
        if (picture.IsEmpty())
            return false;
    }
    // Bitmap rows are blue, green, red.
    const int planeOffset = frame == SANE_FRAME_RED ? 2 : frame == SANE_FRAME_GREEN ? 1 : 0;
    // In a grey line-art frame a set bit is black; in colour a set bit is full intensity.
    const bool invert = frame == SANE_FRAME_GRAY && depth == 1;
    for (int y = 0; y < lines; ++y) {
        // Rows are found by bytesPerLine, not by pixel count, which steps over the padding.
        const auto* src = reinterpret_cast<const std::uint8_t*>(data.constData()) + static_cast<qint64>(y) * bytesPerLine;
        std::uint8_t* dst = picture.ScanLine(y);
        for (int x = 0; x < pixelsPerLine; ++x, dst += 3) {
            if (frame == SANE_FRAME_RGB) {
                dst[2] = Sample(src, 3 * x, depth);
                dst[1] = Sample(src, 3 * x + 1, depth);
                dst[0] = Sample(src, 3 * x + 2, depth);
            } else {
                std::uint8_t v = Sample(src, x, depth);
                if (invert)
                    v = static_cast<std::uint8_t>(255 - v);
                if (plane) {
                    dst[planeOffset] = v;
                } else {
                    dst[0] = dst[1] = dst[2] = v;
                }
            }
        }
    }
    return true;
}

SaneScanner::SaneScanner() = default;

SaneScanner::~SaneScanner()
{
    // The device must be closed before sane_exit, which ends SANE for the process. An object whose
    // Init never succeeded does not lower the count.
    Close();
    if (initialised_) {
        std::lock_guard<std::mutex> lock(saneMutex);
        if (--saneUsers == 0)
            sane_exit();
    }
}

bool SaneScanner::Init()
{
    if (initialised_)
        return true;
    std::lock_guard<std::mutex> lock(saneMutex);
    // Only the first user starts SANE; later ones join the count. A failure leaves both the count
    // and initialised_ as they were, so a later call tries again.
    if (saneUsers == 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) {
            ErrorText = QStringLiteral("The scanner interface could not be started: %1.").arg(StatusText(status));
            return false;
        }
        if (SANE_VERSION_MAJOR(version) != SANE_CURRENT_MAJOR) {
            // sane_init did succeed here, so it has to be undone before giving up; the count is
            // still 0 and nobody else would do it.
            sane_exit();
            ErrorText = QStringLiteral("The scanner interface has an unsupported version (%1).")
                            .arg(SANE_VERSION_MAJOR(version));
            return false;
        }
    }
    ++saneUsers;
    initialised_ = true;
    return true;
}

bool SaneScanner::GetDevices(QList<SaneDevice>& devices)
{
    devices.clear();
    if (!Init())
        return false;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) {
        ErrorText = QStringLiteral("The scanners could not be listed: %1.").arg(StatusText(status));
        return false;
    }
    // The list ends with a null pointer and belongs to SANE, which may replace it at the next
    // listing, so the texts are copied. An entry without a name is passed over because sane_open
    // needs one.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* d = list[i];
        if (!d->name || !*d->name)
            continue;
        SaneDevice device;
        device.Name = QString::fromLocal8Bit(d->name);
        device.Vendor = QString::fromLocal8Bit(d->vendor ? d->vendor : "");
        device.Model = QString::fromLocal8Bit(d->model ? d->model : "");
        device.Type = QString::fromLocal8Bit(d->type ? d->type : "");
        devices.append(device);
    }
    // Finding nothing counts as failure, so a true result means at least one device.
    if (devices.isEmpty()) {
        ErrorText = QStringLiteral("No scanner or digital camera was found.");
        return false;
    }
    return true;
}

bool SaneScanner::Open(const QString& deviceName)
{
    // The old device goes first, so one object holds at most one handle; when opening fails below,
    // no device is open.
    Close();
    if (!Init())
        return false;
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(deviceName.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD || !handle) {
        ErrorText = QStringLiteral("The device \"%1\" could not be opened: %2.").arg(deviceName, StatusText(status));
        return false;
    }
    handle_ = handle;
    return true;
}

void SaneScanner::Close()
{
    if (handle_) {
        sane_close(static_cast<SANE_Handle>(handle_));
        // Cleared so that a second Close, from Open or the destructor, does nothing.
        handle_ = nullptr;
    }
}

// Finds the option by its exact name, converts the text to the option's type and sets it. The
// search runs afresh at each call because setting one option can make others active or inactive;
// those that depend on another must therefore be set after it.
bool SaneScanner::SetOption(const QString& name, const QString& value)
{
    if (!handle_) {
        ErrorText = QStringLiteral("No scanner is open.");
        return false;
    }
    auto* h = static_cast<SANE_Handle>(handle_);
    const QByteArray key = name.toLatin1();
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the named ones start at 1. When it
    // cannot be read the count is 0 and the call ends with the \"no option\" message.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        count = 0;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || key != d->name)
            continue;
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
            ErrorText = QStringLiteral("The option \"%1\" cannot be set now.").arg(name);
            return false;
        }
        // Stays invalid unless a case below really sends a value.
        SANE_Status status = SANE_STATUS_INVAL;
        bool valid = true;
        switch (d->type) {
        case SANE_TYPE_BOOL: {
            const QString v = value.trimmed().toLower();
            SANE_Bool on = v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1");
            // on is false both for \"no\" and for text that is no answer at all; valid tells the
            // two apart, so a misspelt word is refused instead of switching the option off.
            valid = on || v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0");
            if (valid)
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &on, nullptr);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED: {
            // Only single values; lists of numbers are not set this way.
            const double number = value.trimmed().toDouble(&valid);
            // A size of one word means one number. For a list the device would read beyond the
            // single word passed to it.
            valid = valid && d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
            if (valid) {
                // Whole numbers are rounded, 299.6 to 300; a fixed-point value is scaled by
                // 65,536, so 2.5 is sent as 163,840.
                SANE_Word word = d->type == SANE_TYPE_INT ? static_cast<SANE_Word>(qRound(number)) : SANE_FIX(number);
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &word, nullptr);
            }
            break;
        }
        case SANE_TYPE_STRING: {
            const QByteArray text = value.toLocal8Bit();
            // The text must be shorter than the option's size to leave room for its closing zero:
            // a size of 8 takes at most 7 bytes. The upper limit bounds the buffer made from a
            // size the device reports.
            valid = d->size > 0 && text.size() < d->size && d->size <= 65536;
            if (valid) {
                // The buffer has the full announced size, not the text's, because the backend may
                // write the value it actually took back into it.
                std::vector<char> buffer(static_cast<size_t>(d->size), '\0');
                std::memcpy(buffer.data(), text.constData(), static_cast<size_t>(text.size()));
                status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
            }
            break;
        }
        case SANE_TYPE_BUTTON:
            // A button has no value, so the text passed in is ignored.
            status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, nullptr, nullptr);
            break;
        default:
            valid = false;
            break;
        }
        if (!valid || status != SANE_STATUS_GOOD) {
            ErrorText = QStringLiteral("The option \"%1\" does not take \"%2\".").arg(name, value);
            return false;
        }
        return true;
    }
    ErrorText = QStringLiteral("The device has no option \"%1\".").arg(name);
    return false;
}

// A device whose scan source is a document feeder gives one picture a sheet
// until it runs empty; any other gives one picture a run.
bool SaneScanner::FromFeeder()
{
    auto* h = static_cast<SANE_Handle>(handle_);
    const SANE_Option_Descriptor* first = sane_get_option_descriptor(h, 0);
    SANE_Int count = 0;
    // Without a readable option count the device is treated as having no feeder, which limits a
    // run to one picture.
    if (!first || first->type != SANE_TYPE_INT ||
        sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return false;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d || !d->name || std::strcmp(d->name, SANE_NAME_SCAN_SOURCE) != 0 || d->type != SANE_TYPE_STRING ||
            !SANE_OPTION_IS_ACTIVE(d->cap) || d->size <= 0 || d->size > 4096)
            continue;
        // One byte more than the option's size, so the text is closed by a zero even if the device
        // fills all of it.
        std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
        if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return false;
        const QString source = QString::fromLocal8Bit(value.data()).toLower();
        // Source names are free text, so parts of them are looked for: \"ADF Duplex\" is a feeder,
        // \"Flatbed\" is not.
        return source.contains(QLatin1String("adf")) || source.contains(QLatin1String("feeder")) ||
               source.contains(QLatin1String("automatic document"));
    }
    return false;
}

// Reads one picture, made of one grey or RGB frame or of several colour planes. NoMore means there
// was no sheet to start on; Skipped lets Acquire go on to the next sheet; Failed ends the run.
// Needs an open handle, which Acquire has checked.
SaneScanner::PageResult SaneScanner::ReadPage(Bitmap& picture)
{
    auto* h = static_cast<SANE_Handle>(handle_);
    SANE_Status status = sane_start(h);
    // Only this first start may report an empty feeder; running out between the planes of one
    // picture is an error below.
    if (status == SANE_STATUS_NO_DOCS)
        return PageResult::NoMore;
    if (status == SANE_STATUS_CANCELLED) {
        cancelled_ = true;
        ErrorText = CancelledText();
        return PageResult::Failed;
    }
    if (status != SANE_STATUS_GOOD) {
        ErrorText = DeviceError(status);
        return PageResult::Failed;
    }

    std::vector<SANE_Byte> buffer(ReadChunk);
    bool firstFrame = true;
    // One turn a frame. The parameters are asked for again each time, since they describe the
    // frame just started.
    for (;;) {
        SANE_Parameters p{};
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD) {
            ErrorText = DeviceError(status);
            sane_cancel(h);
            return PageResult::Failed;
        }
        const int frame = static_cast<int>(p.format);
        // A height of -1 means the device does not know it yet; 0 is refused. After the first
        // frame only colour planes may follow, as a grey or RGB frame would start a new picture.
        const bool known = frame >= SANE_FRAME_GRAY && frame <= SANE_FRAME_BLUE &&
                           (p.depth == 1 || p.depth == 8 || p.depth == 16) && p.pixels_per_line > 0 &&
                           p.bytes_per_line > 0 && p.lines != 0 && p.lines >= -1 &&
                           (firstFrame || frame >= SANE_FRAME_RED);
        // 64-bit, so a large announced size is caught by the limit instead of overflowing. It
        // stays -1 for an unknown height, which passes the limit here and is held to it while
        // reading.
        const qint64 expected = p.lines > 0 ? static_cast<qint64>(p.bytes_per_line) * p.lines : -1;
        if (!known || expected > MaxFrameBytes) {
            // A picture we cannot take is skipped; the device moves on to its next one.
            ErrorText = QStringLiteral("The device sent a picture in a form that cannot be read.");
            sane_cancel(h);
            return PageResult::Skipped;
        }

        QByteArray data;
        // Reserving the announced size avoids moving the data repeatedly as it grows; it may throw
        // bad_alloc, which Acquire catches.
        if (expected > 0)
            data.reserve(expected);
        for (;;) {
            // Checked before each read, because a read can wait on the device for long.
            if (stop_) {
                sane_cancel(h);
                cancelled_ = true;
                ErrorText = CancelledText();
                return PageResult::Failed;
            }
            SANE_Int length = 0;
            status = sane_read(h, buffer.data(), ReadChunk, &length);
            // The end of this frame, not necessarily of the picture: last_frame decides that
            // below.
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                if (status == SANE_STATUS_CANCELLED) {
                    cancelled_ = true;
                    ErrorText = CancelledText();
                } else {
                    ErrorText = DeviceError(status);
                }
                // A backend that reads on a thread of its own (SANE's thread
                // helper) cancels that thread at any instruction; cancelled
                // before it is under way, it can die inside the memory
                // allocator and the cancel then waits for it forever. A page
                // that fails at its first read gives the thread a moment first.
                if (data.isEmpty())
                    QThread::msleep(50);
                sane_cancel(h);
                return PageResult::Failed;
            }
            // A read may succeed with no bytes; it is simply repeated. A length beyond the buffer
            // is not taken.
            if (length > 0 && length <= ReadChunk) {
                // Needed although the announced size was checked: the height may have been
                // unknown, or more may come than was announced.
                if (data.size() + length > MaxFrameBytes) {
                    ErrorText = QStringLiteral("The picture sent by the device is too large.");
                    sane_cancel(h);
                    return PageResult::Failed;
                }
                data.append(reinterpret_cast<const char*>(buffer.data()), length);
            }
            if (Progress)
                Progress(data.size(), expected);
        }

        // A device may send fewer lines than it announced; the whole lines that
        // came are kept. A device that did not know the height sends until done.
        qint64 lines = data.size() / p.bytes_per_line;
        // With 2,550 bytes a line, 255,700 bytes give 100 whole lines and the last 700 bytes are
        // dropped. Lines beyond the announced number are dropped too.
        if (p.lines > 0)
            lines = qMin<qint64>(lines, p.lines);
        const bool plane = frame >= SANE_FRAME_RED;
        if (plane && !firstFrame)
            lines = picture.Height();  // every plane covers the picture the first one started
        // Checked here as well as in SaneFrameToBitmap, because a first plane creates its picture
        // before that function is called.
        bool converted = lines > 0 && static_cast<qint64>(p.pixels_per_line) * lines <= JpegImage::MaxPixels;
        if (converted && plane && firstFrame) {
            // A three-pass picture: the other planes follow in the next frames.
            picture = Bitmap(p.pixels_per_line, static_cast<int>(lines), PixelFormat::pf24bit);
            picture.Fill(0);
        }
        // A later plane with less data than the first is refused here, as its lines were set to
        // the picture's height; the picture is then skipped rather than delivered with a colour
        // missing in part.
        converted = converted && SaneFrameToBitmap(data, frame, p.depth, p.pixels_per_line, p.bytes_per_line,
                                                   static_cast<int>(lines), picture);
        if (!converted) {
            ErrorText = QStringLiteral("The picture sent by the device is incomplete.");
            sane_cancel(h);
            return PageResult::Skipped;
        }
        firstFrame = false;
        // No cancel after a finished picture: that would end the run, and a feeder still has
        // sheets to give. Acquire cancels once at the end.
        if (p.last_frame)
            return PageResult::Picture;
        // SANE needs a new start for each frame, also within one picture.
        status = sane_start(h);
        if (status != SANE_STATUS_GOOD) {
            ErrorText = status == SANE_STATUS_CANCELLED ? CancelledText() : DeviceError(status);
            cancelled_ = status == SANE_STATUS_CANCELLED;
            sane_cancel(h);
            return PageResult::Failed;
        }
    }
}

// Delivers pictures to sink until the feeder is empty, the sink declines, or something fails;
// without a feeder, one picture at most. Skipped pictures leave the result true, with the reason
// for the last one in ErrorText.
bool SaneScanner::Acquire(const ImageSink& sink)
{
    // Cleared at the start, so a stop left over from an earlier run does not end this one.
    stop_ = false;
    cancelled_ = false;
    delivered_ = 0;
    ErrorText.clear();
    if (!handle_) {
        ErrorText = QStringLiteral("No scanner is open.");
        return false;
    }
    auto* h = static_cast<SANE_Handle>(handle_);
    bool ok = true;
    try {
        const bool feeder = FromFeeder();
        int number = 0;
        for (;;) {
            Bitmap picture;
            const PageResult result = ReadPage(picture);
            if (result == PageResult::NoMore) {
                // Running out after at least one sheet is the normal end of a feeder run; before
                // the first it is a failure.
                if (number == 0) {
                    ErrorText = QStringLiteral("The document feeder is empty.");
                    ok = false;
                }
                break;
            }
            if (result == PageResult::Failed) {
                ok = false;
                break;
            }
            // Skipped pictures are numbered too, so number follows the sheets: if the second of
            // three is skipped, sink sees 1 and 3 while delivered_ ends at 2.
            ++number;
            if (result == PageResult::Picture) {
                ++delivered_;
                // A sink that returns false ends the run early, and the run still counts as
                // successful.
                if (sink && !sink(picture, number))
                    break;
            }
            if (!feeder)
                break;
        }
    } catch (const std::bad_alloc&) {
        ErrorText = QStringLiteral("Not enough memory for the scanned picture.");
        ok = false;
    } catch (...) {
        ErrorText = QStringLiteral("Scanning failed unexpectedly.");
        ok = false;
    }
    // Reached on each way out of the loop, since SANE requires a cancel to end a run even when all
    // pictures arrived. It may follow one ReadPage has already sent.
    sane_cancel(h);
    return ok;
}
