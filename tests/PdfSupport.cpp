/*
 * Scans a PDF's raw bytes for the few markers the tests need, without reading its object table.
 * ReadPdf counts pages and takes the first matching media box by regular expression, then walks
 * the streams, decoding pictures and inflating the other deflated ones. PlaceImages replays those
 * as drawing instructions, with Matrix following the coordinate system, and turns a Do into a
 * rectangle. Images and Placed are filled separately, so an index in one need not match the other.
 */
#include "tests/PdfSupport.h"

#include "tests/TestSupport.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QByteArray Inflate(const QByteArray& zlibData)
{
    // qUncompress wants the expected size first; it grows the buffer when needed.
    QByteArray framed(4, '\0');
    // Stored big-endian: 1 << 20 becomes the bytes 00 10 00 00. Data that cannot be inflated comes
    // back as an empty array.
    const quint32 hint = 1u << 20;
    framed[0] = static_cast<char>(hint >> 24);
    framed[1] = static_cast<char>(hint >> 16);
    framed[2] = static_cast<char>(hint >> 8);
    framed[3] = static_cast<char>(hint);
    return qUncompress(framed + zlibData);
}

// PDF's six numbers for row vectors: x' = a*x + c*y + e, y' = b*x + d*y + f. The defaults are the
// identity.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This matrix applied first, then m.
    Matrix Then(const Matrix& m) const
    {
        // Order matters: scaling by 2 and then shifting by 10 gives e = 10, shifting first gives e
        // = 20.
        return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d,
                e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};

// Follows q, Q and cm of a content stream and notes where each Do puts its unit square.
void PlaceImages(const QByteArray& content, double pageHeight, std::vector<QRectF>& placed)
{
    std::vector<Matrix> stack;
    Matrix ctm;
    // Operands come before their operator, so numbers gather here until an operator clears them.
    std::vector<double> operands;
    for (const QByteArray& token : content.simplified().split(' ')) {
        bool isNumber = false;
        const double value = token.toDouble(&isNumber);
        if (isNumber) {
            operands.push_back(value);
            continue;
        }
        if (token.startsWith('/'))
            continue;
        if (token == "q") {
            stack.push_back(ctm);
        } else if (token == "Q" && !stack.empty()) {
            ctm = stack.back();
            stack.pop_back();
        } else if (token == "cm" && operands.size() >= 6) {
            const double* m = &operands[operands.size() - 6];
            // The new matrix goes in front, since it acts on the points before those set earlier.
            ctm = Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}.Then(ctm);
        } else if (token == "Do") {
            // PDF's y grows upwards, hence the flip: on a page 842 high, 200 0 0 100 50 600 cm
            // gives x 50, y 842 - 700 = 142, size 200 x 100.
            const double x0 = ctm.e, y0 = ctm.f;
            const double x1 = ctm.a + ctm.c + ctm.e, y1 = ctm.b + ctm.d + ctm.f;
            placed.emplace_back(std::min(x0, x1), pageHeight - std::max(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
        }
        operands.clear();
    }
}

} // namespace

PdfSummary ReadPdf(const QString& path)
{
    PdfSummary pdf;
    const QByteArray data = ReadTestFile(path);
    pdf.Header = data.startsWith("%PDF-");
    // The [^s] keeps the /Pages tree nodes out of the count.
    auto pages = QRegularExpression("/Type\\s*/Page[^s]").globalMatch(QString::fromLatin1(data));
    while (pages.hasNext()) {
        pages.next();
        ++pdf.Pages;
    }
    const auto media = QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]")
                           .match(QString::fromLatin1(data));
    if (media.hasMatch())
        pdf.Media = QSizeF(media.captured(1).toDouble(), media.captured(2).toDouble());

    std::vector<QByteArray> contents;
    for (qsizetype at = data.indexOf("stream\n"); at >= 0; at = data.indexOf("stream\n", at + 1)) {
        // The search also hits the tail of "endstream", which opens nothing.
        if (at >= 3 && data.mid(at - 3, 3) == "end")
            continue;
        const qsizetype objStart = data.lastIndexOf(" obj", at);
        const QByteArray dict = data.mid(objStart, at - objStart);
        const qsizetype begin = at + 7;
        const qsizetype end = data.indexOf("endstream", begin);
        if (objStart < 0 || end < 0)
            break;
        const QByteArray body = data.mid(begin, end - begin);
        if (dict.contains("/Subtype /Image")) {
            PdfImage image;
            const auto w = QRegularExpression("/Width (\\d+)").match(QString::fromLatin1(dict));
            const auto h = QRegularExpression("/Height (\\d+)").match(QString::fromLatin1(dict));
            image.Width = w.captured(1).toInt();
            image.Height = h.captured(1).toInt();
            if (dict.contains("/DCTDecode")) {
                image.Picture = QImage::fromData(body, "JPEG");
            } else if (dict.contains("/FlateDecode") && dict.contains("/DeviceRGB")) {
                const QByteArray raw = Inflate(body);
                // Rows are packed at three bytes a pixel; a shorter result leaves Picture null.
                // The copy is needed because the QImage only borrows raw's memory.
                if (raw.size() >= qsizetype(image.Width) * image.Height * 3)
                    image.Picture = QImage(reinterpret_cast<const uchar*>(raw.constData()), image.Width, image.Height,
                                           image.Width * 3, QImage::Format_RGB888)
                                        .copy();
            }
            pdf.Images.push_back(image);
        } else if (dict.contains("/FlateDecode")) {
            contents.push_back(Inflate(body));
        }
        at = end;
    }
    for (const QByteArray& content : contents)
        PlaceImages(content, pdf.Media.height(), pdf.Placed);
    return pdf;
}
