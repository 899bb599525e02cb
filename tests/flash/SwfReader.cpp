/*
 * Reads a Flash movie from bytes, records what it holds in an SwfMovie and lists each broken rule
 * it finds as text in movie.Problems. ReadSwf takes the file header, inflates the body if needed,
 * reads the movie header and hands the remaining bytes to Checker::Timeline. That walks the tags
 * in file order, gives each tag body its own bounded Reader, and calls itself for the timeline
 * inside a sprite. Checker shares the movie and the set of defined ids between these calls, so a
 * definition must come before its first use. DisplayListAt later replays the recorded placements
 * to tell what stands on each depth at a given frame.
 */
#include "tests/flash/SwfReader.h"

#include "flash/Mp3Frames.h"
#include "flash/SwfFormat.h"
#include "platform/JpegImage.h"

#include <zlib.h>

#include <cstring>
#include <functional>
#include <set>
#include <span>

namespace {

// A cursor over borrowed bytes that reads whole bytes and bit fields. Errors are not thrown: a
// failed read yields a value and clears ok_, so callers may read several fields and test Ok() once
// afterwards.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Ok() const { return ok_; }
    std::size_t Pos() const { return pos_; }
    // Returns 0 once a read has failed, even if bytes remain. This makes a failure stick, because
    // the bounds tests in U8, UBits and Skip all go through here.
    std::size_t Left() const { return ok_ && pos_ <= size_ ? size_ - pos_ : 0; }
    // Does no bounds check, so callers compare with Left() or a known tag length before they read
    // through it. A byte of which only some bits were used already counts as passed.
    const std::uint8_t* Here() const { return data_ + pos_; }
    void Skip(std::size_t n)
    {
        Align();
        if (n > Left())
            ok_ = false, pos_ = size_;
        else
            pos_ += n;
    }
    unsigned U8()
    {
        Align();
        if (Left() < 1) {
            ok_ = false;
            return 0;
        }
        return data_[pos_++];
    }
    // Low byte first: bytes 34 12 (hex) give 0x1234. The first byte is read in its own statement
    // because the order of two calls within one expression is not fixed.
    unsigned U16() { const unsigned a = U8(); return a | (U8() << 8); }
    std::uint32_t U32() { const std::uint32_t a = U16(); return a | (std::uint32_t(U16()) << 16); }
    // Takes bits from the top of each byte down and keeps the unused rest in cur_ for the next
    // call. With the byte 0xA5 (10100101), UBits(3) gives 5 and a following UBits(5) gives 5 as
    // well.
    std::uint32_t UBits(int n)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (bits_ == 0) {
                if (Left() < 1) {
                    ok_ = false;
                    return 0;
                }
                cur_ = data_[pos_++];
                bits_ = 8;
            }
            v = (v << 1) | ((cur_ >> --bits_) & 1);
        }
        return v;
    }
    std::int32_t SBits(int n)
    {
        // A width of 0 is legal and means the value 0; the sign test below would otherwise shift
        // by -1.
        if (n == 0)
            return 0;
        std::uint32_t v = UBits(n);
        // Copies the sign bit into all higher bits. For n = 5 the bits 11110 read as 30, and
        // setting bits 5 to 31 makes that -2. The n < 32 test comes first since shifting a 32-bit
        // value by 32 is undefined.
        if (n < 32 && (v >> (n - 1)) & 1)
            v |= ~0u << n;
        std::int32_t out;
        std::memcpy(&out, &v, 4);
        return out;
    }
    // Drops the unused bits of the current byte; pos_ already points behind it. The byte reads and
    // Skip call this themselves, so only runs of bit fields need it spelled out.
    void Align() { bits_ = 0; }
    void Rect(int& xmin, int& xmax, int& ymin, int& ymax)
    {
        Align();
        // One five-bit width serves all four values, so each is at most 31 bits wide. The order is
        // both x values, then both y values.
        const int n = int(UBits(5));
        xmin = SBits(n);
        xmax = SBits(n);
        ymin = SBits(n);
        ymax = SBits(n);
        Align();
    }
    SwfMatrix Matrix()
    {
        Align();
        SwfMatrix m;
        // Scale and rotation are optional, each behind its own flag bit; when absent, the members
        // keep the defaults of SwfMatrix. The numbers are 16.16 fixed point, so a raw 98304
        // becomes 1.5.
        if (UBits(1)) {
            const int n = int(UBits(5));
            m.A = SBits(n) / 65536.0;
            m.D = SBits(n) / 65536.0;
        }
        if (UBits(1)) {
            const int n = int(UBits(5));
            m.B = SBits(n) / 65536.0;
            m.C = SBits(n) / 65536.0;
        }
        // The translation has no flag bit and is always read. It stays in the file's units here;
        // Timeline divides it by TwipsPerPixel for placements.
        const int n = int(UBits(5));
        m.Tx = SBits(n);
        m.Ty = SBits(n);
        Align();
        return m;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    // Number of bits in cur_ not yet handed out; 0 makes UBits fetch a new byte.
    int bits_ = 0;
    std::uint8_t cur_ = 0;
};

// Holds the rules that span several tags. It refers to the caller's movie and fills it while
// checking, and most problems are noted without ending the walk.
struct Checker {
    SwfMovie& movie;
    std::set<std::uint16_t> defined;
    void Problem(const QString& text) { movie.Problems << text; }
    bool Known(int id) const { return defined.count(std::uint16_t(id)) > 0; }

    // A repeated id is reported, and the later definition then replaces the earlier tag code. The
    // id goes into both defined and movie.Characters, which lets code that has tested Known()
    // index Characters without adding an entry.
    void Define(std::uint16_t id, std::uint16_t code)
    {
        if (defined.count(id))
            Problem(QStringLiteral("character %1 defined twice").arg(id));
        defined.insert(id);
        movie.Characters[id] = code;
    }

    // Fill styles of a shape of the given tag; returns the count, -1 on error.
    int FillStyles(Reader& r, std::uint16_t code, std::uint16_t shape)
    {
        unsigned count = r.U8();
        // A count byte of 0xFF announces a 16-bit count, except in the oldest shape tag, where it
        // simply means 255 styles.
        if (count == 0xFF && code != swf::TagDefineShape)
            count = r.U16();
        for (unsigned i = 0; i < count && r.Ok(); ++i) {
            const unsigned type = r.U8();
            // From DefineShape3 on, colours carry an alpha byte, so they take four bytes instead
            // of three.
            const bool alpha = code >= swf::TagDefineShape3;
            if (type == swf::FillSolid) {
                r.Skip(alpha ? 4 : 3);
            } else if (type == 0x10 || type == 0x12 || type == 0x13) {
                r.Matrix();
                const unsigned head = r.U8();
                const unsigned n = head & 15;
                if (n < 1)
                    Problem(QStringLiteral("gradient without colours"));
                // Each gradient record is one ratio byte plus a colour. Three records thus take 15
                // bytes with alpha and 12 without.
                r.Skip(n * (alpha ? 5 : 4));
                if (type == 0x13)
                    r.Skip(2);
                movie.GradientShapes.insert(shape);
            } else if (type >= 0x40 && type <= 0x43) {
                const unsigned bitmap = r.U16();
                // The id 0xFFFF is let through as a fill without a bitmap; other ids must already
                // be defined.
                if (bitmap != 0xFFFF && !Known(int(bitmap)))
                    Problem(QStringLiteral("fill uses bitmap %1 before its definition").arg(bitmap));
                r.Matrix();
            } else {
                // The size of an unknown style cannot be told, so nothing behind it could be read
                // in step. The -1 makes Shape give up.
                Problem(QStringLiteral("unknown fill style type %1").arg(type));
                return -1;
            }
        }
        return r.Ok() ? int(count) : -1;
    }
    int LineStyles(Reader& r, std::uint16_t code)
    {
        unsigned count = r.U8();
        if (count == 0xFF)
            count = r.U16();
        // A line style is a two-byte width plus a colour, hence 5 or 6 bytes. Skip also drops
        // pending bits, so the reader stands on a byte boundary for the bit widths that Shape
        // reads next, even with no line styles.
        r.Skip(count * (code >= swf::TagDefineShape3 ? 6 : 5));
        return r.Ok() ? int(count) : -1;
    }

    // Walks the outline records without keeping the geometry. The aim is to see that style indexes
    // stay within their tables and that the records end inside the tag.
    void Shape(Reader& r, std::uint16_t code)
    {
        const std::uint16_t id = std::uint16_t(r.U16());
        int a, b, c, d;
        r.Rect(a, b, c, d);
        int fills = FillStyles(r, code, id);
        int lines = LineStyles(r, code);
        if (fills < 0 || lines < 0)
            return;
        int fillBits = int(r.UBits(4));
        int lineBits = int(r.UBits(4));
        while (r.Ok()) {
            // A 0 bit starts a style change and a 1 bit an edge. A style change whose five flags
            // are all 0 ends the shape; since a failed UBits returns 0, running out of data leaves
            // the loop here too.
            if (r.UBits(1) == 0) {
                const std::uint32_t flags = r.UBits(5);
                if (flags == 0)
                    break;
                if (flags & 1) {
                    const int n = int(r.UBits(5));
                    r.SBits(n);
                    r.SBits(n);
                }
                // The two sides of an edge have separate fill indexes, flagged by 2 and 4 and
                // stored in that order.
                for (int k : {2, 4}) {
                    if (flags & std::uint32_t(k)) {
                        const int index = int(r.UBits(fillBits));
                        // Indexes count from 1, and 0 means no fill. With fills = 2 the values 0,
                        // 1 and 2 pass and 3 is reported.
                        if (index > fills)
                            Problem(QStringLiteral("shape %1 uses fill %2 of %3").arg(id).arg(index).arg(fills));
                    }
                }
                if (flags & 8) {
                    const int index = int(r.UBits(lineBits));
                    if (index > lines)
                        Problem(QStringLiteral("shape %1 uses line %2 of %3").arg(id).arg(index).arg(lines));
                }
                // New tables replace the old ones, so the counts and both index widths must be
                // renewed together. Later records are checked against the new counts only.
                if (flags & 16) {
                    fills = FillStyles(r, code, id);
                    lines = LineStyles(r, code);
                    if (fills < 0 || lines < 0)
                        return;
                    fillBits = int(r.UBits(4));
                    lineBits = int(r.UBits(4));
                }
            } else if (r.UBits(1) == 1) {
                // Edge widths are stored less 2, so four bits cover 2 to 17.
                const int n = int(r.UBits(4)) + 2;
                // A general line stores both deltas. Otherwise one bit picks the axis and a single
                // delta follows; reading two there would put all later records out of step.
                if (r.UBits(1))
                    r.SBits(n), r.SBits(n);
                else
                    r.UBits(1), r.SBits(n);
            } else {
                const int n = int(r.UBits(4)) + 2;
                // A curve has two deltas to its control point and two more to its end point.
                for (int k = 0; k < 4; ++k)
                    r.SBits(n);
            }
        }
        if (!r.Ok())
            Problem(QStringLiteral("shape %1 runs past its tag").arg(id));
        // The id is registered even if the records were bad, so that later uses of this shape do
        // not add follow-on problems.
        Define(id, code);
    }

    // Lossless tags state their size and hold zlib data, while JPEG tags get their size from the
    // decoded picture. Both store four bytes per pixel with alpha first. A bitmap that fails a
    // check is still recorded, but a failed decode leaves its Pixels empty.
    void Bitmap(Reader& r, std::uint16_t code, std::size_t length)
    {
        const std::uint16_t id = std::uint16_t(r.U16());
        SwfBitmap bitmap{id, code, 0, 0, {}};
        if (code == swf::TagDefineBitsLossless || code == swf::TagDefineBitsLossless2) {
            const unsigned format = r.U8();
            bitmap.Width = int(r.U16());
            bitmap.Height = int(r.U16());
            if (format != swf::LosslessFormat32) {
                Problem(QStringLiteral("bitmap %1 has format %2").arg(id).arg(format));
            } else if (r.Ok()) {
                uLongf size = uLongf(bitmap.Width) * bitmap.Height * 4;
                // One byte more than expected, so that data one byte too long inflates to size + 1
                // and fails the comparison. A 2 x 3 bitmap expects 24 bytes and gets a buffer of
                // 25.
                std::vector<std::uint8_t> pixels(size + 1);
                uLongf got = size + 1;
                // The 7 bytes are id, format, width and height. Ok() above has shown that all of
                // them were there, so the subtraction cannot wrap.
                if (uncompress(pixels.data(), &got, r.Here(), uLong(length - 7)) != Z_OK || got != size)
                    Problem(QStringLiteral("bitmap %1 does not inflate to %2 x %3").arg(id).arg(bitmap.Width).arg(bitmap.Height));
                else
                    bitmap.Pixels = QByteArray(reinterpret_cast<const char*>(pixels.data()), qsizetype(size));
                // Colours in this tag are already multiplied by alpha and so cannot exceed it:
                // alpha 128 with red 200 is reported. One report per bitmap is enough, hence the
                // break.
                if (code == swf::TagDefineBitsLossless2 && got == size)
                    for (uLongf i = 0; i < size; i += 4)
                        if (pixels[i + 1] > pixels[i] || pixels[i + 2] > pixels[i] || pixels[i + 3] > pixels[i]) {
                            Problem(QStringLiteral("bitmap %1 has a colour above its alpha").arg(id));
                            break;
                        }
            }
        } else {
            // Without the id, the rest of the tag is the picture. JPEG3 gives the picture's size
            // instead, since its alpha data follows. A tag shorter than 2 bytes wraps to a huge
            // size, which the comparison with Left() refuses.
            std::size_t jpegSize = length - 2;
            if (code == swf::TagDefineBitsJPEG3)
                jpegSize = r.U32();
            // The size tests must come first, as the last two read the opening bytes, which are
            // 0xFF 0xD8 in a JPEG picture.
            if (jpegSize > r.Left() || jpegSize < 4 || r.Here()[0] != 0xFF || r.Here()[1] != 0xD8) {
                Problem(QStringLiteral("bitmap %1 holds no JPEG picture").arg(id));
            } else {
                // The colours as a player decodes them (alpha left opaque).
                JpegImage jpeg;
                ::Bitmap decoded;
                if (!jpeg.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(r.Here()), qsizetype(jpegSize))) ||
                    !jpeg.Decode(decoded)) {
                    Problem(QStringLiteral("bitmap %1 holds a JPEG picture that does not decode").arg(id));
                } else {
                    bitmap.Width = decoded.Width();
                    bitmap.Height = decoded.Height();
                    bitmap.Pixels.reserve(qsizetype(4) * bitmap.Width * bitmap.Height);
                    for (int y = 0; y < bitmap.Height; ++y) {
                        const std::uint8_t* row = decoded.ScanLine(y);
                        for (int x = 0; x < bitmap.Width; ++x)
                            bitmap.Pixels.append(char(255)).append(char(row[3 * x + 2]))
                                .append(char(row[3 * x + 1])).append(char(row[3 * x]));
                    }
                }
            }
        }
        movie.Bitmaps.push_back(bitmap);
        Define(id, code);
    }

    void Sound(Reader& r, std::size_t length)
    {
        SwfSound s;
        s.Id = std::uint16_t(r.U16());
        // Format, rate, one ignored bit and the channel bit fill exactly one byte (4 + 2 + 1 + 1),
        // so the sample count starts on the next one.
        s.Format = int(r.UBits(4));
        s.RateCode = int(r.UBits(2));
        r.UBits(1);
        s.Channels = r.UBits(1) ? 2 : 1;
        s.SampleCount = r.U32();
        // Nine bytes precede the frames: id 2, packed byte 1, sample count 4 and seek samples 2.
        // The length test keeps length - 9 from wrapping.
        if (s.Format == swf::SoundFormatMp3 && length >= 9) {
            r.U16(); // seek samples
            TMp3Frames frames;
            const std::span<const std::uint8_t> data(r.Here(), length - 9);
            // The frames must cover the whole rest of the tag, with no byte before the first or
            // after the last.
            if (!ScanMp3Frames(data, frames) || frames.Start != 0 || frames.End != data.size()) {
                Problem(QStringLiteral("sound %1 is not a run of MP3 frames").arg(s.Id));
            } else {
                s.Mp3Samples = frames.SampleCount();
                // Indexed by a two-bit code, so it cannot be overrun; code 3 means 44100.
                const int rates[4] = {5512, 11025, 22050, 44100};
                if (frames.SampleRate != rates[s.RateCode] || frames.Channels != s.Channels)
                    Problem(QStringLiteral("sound %1 claims another rate or channel count than its frames").arg(s.Id));
                if (s.Mp3Samples != s.SampleCount)
                    Problem(QStringLiteral("sound %1 claims %2 samples, its frames hold %3")
                                .arg(s.Id).arg(s.SampleCount).arg(s.Mp3Samples));
            }
        } else {
            Problem(QStringLiteral("sound %1 is not MP3").arg(s.Id));
        }
        movie.Sounds.push_back(s);
        Define(s.Id, swf::TagDefineSound);
    }

    // A timeline's tags; the main one records its placements.
    void Timeline(Reader& r, bool main, int expectedFrames, std::uint16_t spriteId)
    {
        // Local to this call, so a sprite's depths are separate from those of the timeline around
        // it.
        std::map<std::uint16_t, int> depths; // depth -> character standing there
        int frame = 0;
        bool ended = false;
        while (r.Left() > 0) {
            // The upper ten bits are the tag code and the lower six the length: 0x0043 is code 1
            // with 3 bytes. A length of 0x3F says that the real one follows in 32 bits.
            const unsigned head = r.U16();
            const std::uint16_t code = std::uint16_t(head >> 6);
            std::size_t length = head & 0x3F;
            if (length == 0x3F)
                length = r.U32();
            if (!r.Ok() || length > r.Left()) {
                Problem(QStringLiteral("tag %1 runs past the end").arg(code));
                return;
            }
            if (main)
                movie.TagCodes.push_back(code);
            // The tag gets its own reader and the outer one moves on at once. A handler can
            // therefore read too little or too much without shifting where the next tag starts.
            Reader body(r.Here(), length);
            r.Skip(length);
            if (code == swf::TagEnd) {
                ended = true;
                break;
            }
            switch (code) {
            case swf::TagShowFrame:
                ++frame;
                break;
            case swf::TagDefineShape:
            case swf::TagDefineShape2:
            case swf::TagDefineShape3:
                if (!main)
                    Problem(QStringLiteral("definition inside sprite %1").arg(spriteId));
                Shape(body, code);
                break;
            case swf::TagDefineBitsLossless:
            case swf::TagDefineBitsLossless2:
            case swf::TagDefineBitsJPEG2:
            case swf::TagDefineBitsJPEG3:
                Bitmap(body, code, length);
                break;
            case swf::TagDefineSound:
                Sound(body, length);
                break;
            case swf::TagDefineSprite: {
                const std::uint16_t id = std::uint16_t(body.U16());
                const int frames = int(body.U16());
                Reader inner(body.Here(), body.Left());
                // The sprite's own tags are read before its id is defined, so a sprite that places
                // itself is reported as using an unknown character.
                Timeline(inner, false, frames, id);
                movie.SpriteFrames[id] = frames;
                Define(id, code);
                break;
            }
            case swf::TagPlaceObject2:
            case swf::TagPlaceObject3: {
                SwfPlaced p;
                // Counts the ShowFrame tags seen so far, so the first frame is 0.
                p.Frame = frame;
                const unsigned flags = body.U8();
                const unsigned flags2 = code == swf::TagPlaceObject3 ? body.U8() : 0;
                p.Depth = std::uint16_t(body.U16());
                p.Move = flags & 1;
                // The optional fields follow in a fixed order, each present only if its flag is
                // set. They must be read in this order, since nothing in the data marks where one
                // begins.
                if (flags & 2) {
                    p.CharId = int(body.U16());
                    if (!Known(p.CharId))
                        Problem(QStringLiteral("frame %1 places character %2 before its definition").arg(frame).arg(p.CharId));
                }
                if (flags & 4) {
                    p.HasMatrix = true;
                    p.M = body.Matrix();
                    p.M.Tx /= swf::TwipsPerPixel;
                    p.M.Ty /= swf::TwipsPerPixel;
                }
                if (flags & 8) {
                    body.Align();
                    // The flag for the add terms comes first, yet the multiply terms are stored
                    // first. Only the fourth multiply term, alpha, is kept; the others are read to
                    // stay in step.
                    const bool add = body.UBits(1), mul = body.UBits(1);
                    const int n = int(body.UBits(4));
                    if (mul) {
                        body.SBits(n), body.SBits(n), body.SBits(n);
                        p.AlphaMul = body.SBits(n);
                    }
                    if (add)
                        for (int k = 0; k < 4; ++k)
                            body.SBits(n);
                    body.Align();
                }
                if (flags & 0xF0)
                    Problem(QStringLiteral("placement with flags we never write: %1").arg(flags));
                if (flags2 & 0x02)
                    p.Blend = int(body.U8());
                if (!body.Ok())
                    Problem(QStringLiteral("placement runs past its tag"));
                // Looked up before depths changes, because the checks below compare the placement
                // with what stood there until now.
                const auto held = depths.find(p.Depth);
                if (p.Move && held == depths.end())
                    Problem(QStringLiteral("frame %1 moves depth %2, which is empty").arg(frame).arg(p.Depth));
                if (!p.Move && held != depths.end())
                    Problem(QStringLiteral("frame %1 places on depth %2, which is taken").arg(frame).arg(p.Depth));
                if (!p.Move && p.CharId < 0)
                    Problem(QStringLiteral("frame %1 places nothing on depth %2").arg(frame).arg(p.Depth));
                // A player keeps a sprite that a move asks to swap for another character.
                const auto isSprite = [&](int id) { return id >= 0 && movie.Characters.count(std::uint16_t(id))
                                                           && movie.Characters[std::uint16_t(id)] == swf::TagDefineSprite; };
                // Reported only if the id really changes and either side is a sprite. A move
                // naming the same character passes, and so does swapping one shape for another.
                if (p.Move && held != depths.end() && p.CharId >= 0 && p.CharId != held->second
                    && (isSprite(held->second) || isSprite(p.CharId)))
                    Problem(QStringLiteral("frame %1 swaps character %2 on depth %3 for %4 in place, which players ignore for a sprite")
                                .arg(frame).arg(held->second).arg(p.Depth).arg(p.CharId));
                // A move that names no character leaves the entry as it is. If the depth was
                // empty, -1 marks it as taken, so later tags find something there.
                if (p.CharId >= 0)
                    depths[p.Depth] = p.CharId;
                else if (held == depths.end())
                    depths[p.Depth] = -1;
                if (main)
                    movie.Placements.push_back(p);
                break;
            }
            case swf::TagRemoveObject2: {
                const std::uint16_t depth = std::uint16_t(body.U16());
                // erase returns how many entries it removed, so 0 means the depth was empty.
                if (!depths.erase(depth))
                    Problem(QStringLiteral("frame %1 removes depth %2, which is empty").arg(frame).arg(depth));
                if (main) {
                    SwfPlaced p;
                    p.Frame = frame;
                    p.Depth = depth;
                    p.CharId = -2; // removal
                    movie.Placements.push_back(p);
                }
                break;
            }
            case swf::TagStartSound: {
                const std::uint16_t id = std::uint16_t(body.U16());
                // Known() is tested first, so the lookup in Characters cannot add an entry for an
                // undefined id.
                if (!Known(id) || movie.Characters[id] != swf::TagDefineSound)
                    Problem(QStringLiteral("frame %1 starts sound %2, which is not defined").arg(frame).arg(id));
                // Recorded for sprites too, where the frame number counts within the sprite. The
                // same holds for Actions below.
                movie.SoundStarts.emplace_back(frame, id);
                break;
            }
            case swf::TagDoAction:
                // An action list ends with a zero byte. The test for an empty tag must come first,
                // or the index would wrap.
                if (length == 0 || body.Here()[length - 1] != 0)
                    Problem(QStringLiteral("actions of frame %1 do not end").arg(frame));
                movie.Actions.emplace_back(frame, QByteArray(reinterpret_cast<const char*>(body.Here()), qsizetype(length)));
                break;
            case swf::TagFileAttributes:
                // The code of this tag was already appended to TagCodes above, so being first
                // means a size of 1.
                if (!main || movie.TagCodes.size() != 1)
                    Problem(QStringLiteral("FileAttributes is not the first tag"));
                break;
            case swf::TagSetBackgroundColor:
                break;
            default:
                Problem(QStringLiteral("tag %1, which we never write").arg(code));
            }
        }
        // The loop also ends when the data runs out, which is told apart from a proper end by this
        // flag.
        if (!ended)
            Problem(QStringLiteral("%1 has no End tag").arg(main ? QStringLiteral("the movie") : QStringLiteral("sprite %1").arg(spriteId)));
        else if (r.Left() > 0)
            Problem(QStringLiteral("%1 bytes follow the End tag").arg(r.Left()));
        if (frame != expectedFrames)
            Problem(QStringLiteral("%1 shows %2 frames, its header says %3")
                        .arg(main ? QStringLiteral("the movie") : QStringLiteral("sprite %1").arg(spriteId))
                        .arg(frame)
                        .arg(expectedFrames));
        if (main)
            movie.ShownFrames = frame;
    }
};

} // namespace

// Returns true only if no problem was noted. After false the movie still holds what was read up to
// that point, which helps in explaining a failure.
bool ReadSwf(const QByteArray& file, SwfMovie& movie)
{
    movie = SwfMovie{};
    if (file.size() < 8) {
        movie.Problems << QStringLiteral("shorter than a header");
        return false;
    }
    movie.Signature = file.left(3);
    movie.Version = static_cast<unsigned char>(file[3]);
    std::memcpy(&movie.FileLength, file.constData() + 4, 4);
    QByteArray plain;
    if (movie.Signature == "CWS") {
        // FileLength counts the 8 header bytes, which are never compressed. For 100 the body
        // should be 92 bytes; the buffer has 93, so a body one byte too long still inflates and is
        // reported by the length comparison below.
        plain.resize(qsizetype(movie.FileLength) - 8 + 1);
        uLongf got = uLongf(plain.size());
        if (movie.FileLength < 8 || uncompress(reinterpret_cast<Bytef*>(plain.data()), &got,
                                               reinterpret_cast<const Bytef*>(file.constData() + 8), uLong(file.size() - 8)) != Z_OK) {
            movie.Problems << QStringLiteral("the body does not inflate to FileLength");
            return false;
        }
        plain.resize(qsizetype(got));
    } else if (movie.Signature == "FWS") {
        plain = file.mid(8);
    } else {
        movie.Problems << QStringLiteral("no SWF signature");
        return false;
    }
    // A wrong length is noted but does not stop the reading, so the tags are checked as well.
    if (8 + std::uint64_t(plain.size()) != movie.FileLength)
        movie.Problems << QStringLiteral("FileLength %1, the file is %2").arg(movie.FileLength).arg(8 + plain.size());
    Reader r(reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size()));
    int xmin, xmax, ymin, ymax;
    r.Rect(xmin, xmax, ymin, ymax);
    movie.Width = (xmax - xmin) / swf::TwipsPerPixel;
    movie.Height = (ymax - ymin) / swf::TwipsPerPixel;
    // 8.8 fixed point: a raw 0x1800 is 6144, which gives 24 frames per second.
    movie.FrameRate = r.U16() / 256.0;
    movie.FrameCount = int(r.U16());
    if (!r.Ok()) {
        movie.Problems << QStringLiteral("the header runs past the end");
        return false;
    }
    Checker checker{movie, {}};
    Reader tags(r.Here(), r.Left());
    checker.Timeline(tags, true, movie.FrameCount, 0);
    return movie.Problems.isEmpty();
}

// Replays the placements from the start up to and including the given frame, so the result is what
// stands there when that frame is shown.
std::map<std::uint16_t, SwfPlaced> DisplayListAt(const SwfMovie& movie, int frame)
{
    std::map<std::uint16_t, SwfPlaced> list;
    for (const SwfPlaced& p : movie.Placements) {
        // Stopping early relies on Placements being in frame order, which holds because Timeline
        // appends them as it counts frames.
        if (p.Frame > frame)
            break;
        if (p.CharId == -2) {
            list.erase(p.Depth);
            continue;
        }
        // Creates an empty entry if nothing stands on the depth, so a move to an empty depth still
        // yields one.
        SwfPlaced& now = list[p.Depth];
        // A fresh placement forgets all that was there, while a move changes only what it gives.
        // If frame 0 places character 5 with a matrix and frame 3 moves it with only an alpha of
        // 128, the result is character 5, the old matrix and alpha 128.
        if (!p.Move)
            now = SwfPlaced{};
        now.Depth = p.Depth;
        // This is the frame of the latest change, not the one in which the character first
        // appeared.
        now.Frame = p.Frame;
        if (p.CharId >= 0)
            now.CharId = p.CharId;
        if (p.HasMatrix)
            now.M = p.M, now.HasMatrix = true;
        if (p.AlphaMul >= 0)
            now.AlphaMul = p.AlphaMul;
        if (p.Blend >= 0)
            now.Blend = p.Blend;
    }
    return list;
}
