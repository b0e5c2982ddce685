/*
 * Compares two previews pixel by pixel and draws the result. Compare puts both pictures on one
 * canvas and fills a clsComparison with their places, a mask of differing pixels, the counts and a
 * summary. DrawCanvas is then called once per preview with that same result, so both images have
 * the same size and line up. MarkColors supplies the two colours DrawCanvas uses for outlines and
 * origin. Canvas coordinates have the origin at (0, 0) and may be negative, while the mask and the
 * images count from the canvas's top left corner.
 */
#include "modCompare.h"

#include "clsBitmap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

std::string Pair(std::int32_t A, std::int32_t B) { return std::to_string(A) + ", " + std::to_string(B); }

std::string Size(QSize S) { return std::to_string(S.width()) + " \u00d7 " + std::to_string(S.height()); }

// The picture's pixel at canvas point P, or a transparent one.
QRgb At(const QImage& Picture, const QRect& Place, QPoint P) {
    // With Place starting at (-17, -50), canvas point (0, 0) reads picture pixel (17, 50). The
    // check comes first because a canvas point may lie outside this picture.
    if (!Place.contains(P)) return qRgba(0, 0, 0, 0);
    return Picture.pixel(P - Place.topLeft());
}

}  // namespace

clsComparison Compare(const clsPreview& First, const clsPreview& Second) {
    clsComparison c;
    const clsPreview* previews[2] = {&First, &Second};
    for (const clsPreview* preview : previews)
        if (preview->Placeholder || preview->Picture.isNull()) {
            // The first preview that cannot be drawn gives the reason. Comparable stays false and
            // Canvas empty, which DrawCanvas tests before it uses either.
            c.Summary = "not compared: " + (preview->Problem.empty() ? std::string("no picture") : preview->Problem);
            return c;
        }
    c.Comparable = true;
    for (int i = 0; i < 2; ++i)
        c.Place[i] = QRect(QPoint(-previews[i]->Left, -previews[i]->Top), previews[i]->Picture.size());
    c.Canvas = c.Place[0].united(c.Place[1]);
    if (First.HasOrigin || Second.HasOrigin) {
        // A picture of 10 × 10 with offsets 17, 50 spans -17 to -8 and -50 to -41; taking in the
        // origin's pixel makes the canvas 18 × 51.
        const QRect withOrigin = c.Canvas.united(QRect(0, 0, 1, 1));
        // The limit decides only whether the origin is taken in: the rectangle of the two pictures
        // is kept whatever its size.
        if (withOrigin.width() <= clsBitmap::MaxSide && withOrigin.height() <= clsBitmap::MaxSide) c.Canvas = withOrigin;
    }
    c.Differs = QImage(c.Canvas.size(), QImage::Format_Grayscale8);
    // A new QImage holds undefined bytes, and the loop below writes only the pixels that differ.
    c.Differs.fill(0);
    // QRect's bottom and right are the last row and column inside it, hence <= here.
    for (int y = c.Canvas.top(); y <= c.Canvas.bottom(); ++y) {
        uchar* mark = c.Differs.scanLine(y - c.Canvas.top());
        for (int x = c.Canvas.left(); x <= c.Canvas.right(); ++x) {
            const QRgb a = At(First.Picture, c.Place[0], {x, y}), b = At(Second.Picture, c.Place[1], {x, y});
            if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
            ++c.Pixels;
            // Alpha is part of the value, so opaque black in one picture differs from the
            // transparent black At gives outside the other.
            if (qAlpha(a) != qAlpha(b) || a != b) {
                ++c.Differing;
                mark[x - c.Canvas.left()] = 255;
            }
        }
    }
    const bool offsets = First.Left != Second.Left || First.Top != Second.Top;
    const bool sizes = First.Picture.size() != Second.Picture.size();
    // Compares the pictures themselves, not their places. Differing and Differs still describe the
    // shifted canvas and can be non-zero here, which is why the summary then leaves the count out.
    c.OffsetsOnly = offsets && !sizes && First.Picture == Second.Picture;
    const std::string moved =
        "offsets differ: " + Pair(First.Left, First.Top) + " \u2192 " + Pair(Second.Left, Second.Top);
    if (c.OffsetsOnly) {
        c.Summary = moved;
        return c;
    }
    if (sizes) c.Summary = "sizes differ: " + Size(First.Picture.size()) + " \u2192 " + Size(Second.Picture.size());
    if (offsets) c.Summary += (c.Summary.empty() ? "" : "; ") + moved;
    // The wording follows the total, not the differing count: "1 of 1 pixel differs", but "1 of 40
    // pixels differ". Two equal previews give "0 of" their pixels.
    c.Summary += (c.Summary.empty() ? "" : "; ") + std::to_string(c.Differing) + " of " + std::to_string(c.Pixels) +
                 (c.Pixels == 1 ? " pixel differs" : " pixels differ");
    return c;
}

QImage DrawCanvas(const clsPreview& Preview, int Which, const clsComparison& Comparison, int Zoom, bool Overlay,
                  clsMarkColors Colors, bool Sprite) {
    const QRgb Mark = Colors.Mark;
    // Without a comparison there is no canvas to draw on, so the preview's own Image is shown
    // enlarged.
    if (!Comparison.Comparable) return Zoomed(Preview.Image, Zoom);
    Zoom = std::max(1, Zoom);
    const QRect& canvas = Comparison.Canvas;
    // RGB32 has four bytes a pixel, which the casts of scan lines to QRgb here and in put rely on.
    QImage image(canvas.size() * Zoom, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = ((x / CheckerCell + y / CheckerCell) % 2 == 0) ? CheckerLight : CheckerDark;
    }
    QPainter painter(&image);
    // For offsets 17, 41 and 29, 50 the canvas starts at (-29, -50); the first picture then lies
    // 12, 9 inside it, at (48, 36) with Zoom 4.
    const QPoint at = (Comparison.Place[Which].topLeft() - canvas.topLeft()) * Zoom;
    painter.drawImage(at, Zoomed(Preview.Picture, Zoom));
    if (Preview.HasOrigin) {
        // The added half Zoom puts the cross in the middle of the origin's enlarged pixel.
        const QPoint origin = (QPoint(0, 0) - canvas.topLeft()) * Zoom + QPoint(Zoom / 2, Zoom / 2);
        const QColor ink(Colors.Origin);
        // At least 3, so that the cross can still be seen at Zoom 1.
        const int arm = std::max(3, Zoom);
        if (Sprite) {
            painter.setPen(QPen(ink, 1, Qt::DashLine));
            painter.drawLine(0, origin.y(), image.width() - 1, origin.y());
        }
        painter.setPen(QPen(ink, 1));
        painter.drawLine(origin.x() - arm, origin.y(), origin.x() + arm, origin.y());
        painter.drawLine(origin.x(), origin.y() - arm, origin.x(), origin.y() + arm);
    }
    // The painter has to let go of the image before the outline is written straight into its scan
    // lines.
    painter.end();
    if (Overlay) {
        // An edge of a differing pixel is drawn where its neighbour does not
        // differ: the regions' outlines, one device pixel wide.
        const QImage& differs = Comparison.Differs;
        // Outside the canvas nothing differs, so a region touching the border gets its outline
        // closed there.
        auto differing = [&](int X, int Y) {
            return X >= 0 && Y >= 0 && X < differs.width() && Y < differs.height() && differs.constScanLine(Y)[X] != 0;
        };
        auto put = [&](int X, int Y) { reinterpret_cast<QRgb*>(image.scanLine(Y))[X] = Mark; };
        for (int y = 0; y < differs.height(); ++y)
            for (int x = 0; x < differs.width(); ++x) {
                if (!differing(x, y)) continue;
                // With Zoom 4, pixel column 3 covers device columns 12 to 15. At Zoom 1 the four
                // edges coincide and an outlined pixel is covered whole.
                const int left = x * Zoom, top = y * Zoom, right = left + Zoom - 1, bottom = top + Zoom - 1;
                for (int i = 0; i < Zoom; ++i) {
                    if (!differing(x, y - 1)) put(left + i, top);
                    if (!differing(x, y + 1)) put(left + i, bottom);
                    if (!differing(x - 1, y)) put(left, top + i);
                    if (!differing(x + 1, y)) put(right, top + i);
                }
            }
    }
    return image;
}

clsMarkColors MarkColors(const ByteString& Palette) {
    // Vivid candidates, ranked by how far the nearest colour of the palette
    // and the checkerboard lies; the mark takes the first, the origin the
    // second.
    const QRgb candidates[] = {qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 255, 0), qRgb(255, 255, 0),
                               qRgb(255, 0, 128), qRgb(0, 128, 255), qRgb(128, 255, 0), qRgb(255, 128, 0),
                               qRgb(0, 255, 128), qRgb(128, 0, 255)};
    // The checkerboard's colours are there from the start, so an empty palette still gives a
    // ranking.
    std::vector<QRgb> used{CheckerLight, CheckerDark};
    // Three bytes a colour and at most 256 colours; an incomplete triple at the end is left out.
    for (std::size_t i = 0; i + 2 < Palette.size() && i < 768; i += 3)
        used.push_back(qRgb(Palette[i], Palette[i + 1], Palette[i + 2]));
    std::vector<std::pair<long, QRgb>> ranked;
    for (QRgb candidate : candidates) {
        long nearest = std::numeric_limits<long>::max();
        for (QRgb colour : used) {
            const long r = qRed(candidate) - qRed(colour), g = qGreen(candidate) - qGreen(colour),
                       b = qBlue(candidate) - qBlue(colour);
            // Squared distance ranks as the distance itself would. Magenta lies 43938 from the
            // light grey and 54882 from the dark one, so 43938 counts if no palette colour is
            // nearer.
            nearest = std::min(nearest, r * r + g * g + b * b);
        }
        ranked.emplace_back(nearest, candidate);
    }
    // Furthest first; among equals, the earlier candidate.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    return {ranked[0].second, ranked[1].second};
}
