#include "imaging/colourquantizer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr int Levels = 64; // histogram levels a channel
constexpr int Shift = 2;   // 8 bits down to 6

// Four levels of a channel share a bin, so sums of the pixels' offsets from the bin's lowest
// level fit 32 bits for pages of up to a billion pixels: the histogram is 4 MB whatever the page.
struct Bin {
    quint32 count = 0;
    quint32 offsets[3] = {};
};

int binIndex(int r, int g, int b) { return (r * Levels + g) * Levels + b; }

bool opaque(QRgb p, bool alpha) { return !alpha || qAlpha(p) >= TransparentBelowAlpha; }

// A box of histogram levels, inclusive, and what its pixels add up to.
struct Box {
    int lo[3] = {0, 0, 0};
    int hi[3] = {Levels - 1, Levels - 1, Levels - 1};
    quint64 count = 0;
    double sum[3] = {};
    double squares = 0;

    double error() const
    {
        if (count == 0)
            return 0;
        return squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / double(count);
    }
    bool single() const { return lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]; }
};

// Sums along one axis of a box, one entry a level.
struct Marginal {
    quint64 count[Levels] = {};
    double sum[Levels][3] = {};
    double squares[Levels] = {};
};

void tally(const std::vector<Bin> &bins, Box &box, Marginal (&along)[3])
{
    box.count = 0;
    box.sum[0] = box.sum[1] = box.sum[2] = 0;
    box.squares = 0;
    for (auto &m : along)
        m = Marginal{};
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const Bin &bin = bins[size_t(binIndex(r, g, b))];
                if (!bin.count)
                    continue;
                const int at[3] = {r, g, b};
                const double n = bin.count;
                double sum[3];
                for (int c = 0; c < 3; ++c)
                    sum[c] = double(at[c] << Shift) * n + double(bin.offsets[c]);
                // The pixels of a bin count as lying at their mean: what lies within a bin of
                // four levels a channel no cut can part.
                const double squares = (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / n;
                box.count += bin.count;
                box.squares += squares;
                for (int c = 0; c < 3; ++c)
                    box.sum[c] += sum[c];
                for (int axis = 0; axis < 3; ++axis) {
                    Marginal &m = along[axis];
                    m.count[at[axis]] += bin.count;
                    m.squares[at[axis]] += squares;
                    for (int c = 0; c < 3; ++c)
                        m.sum[at[axis]][c] += sum[c];
                }
            }
}

// Narrows a box to the levels its pixels use, so that later cuts are looked for only there.
void shrink(const std::vector<Bin> &bins, Box &box)
{
    Marginal along[3];
    tally(bins, box, along);
    for (int axis = 0; axis < 3; ++axis) {
        while (box.lo[axis] < box.hi[axis] && !along[axis].count[box.lo[axis]])
            ++box.lo[axis];
        while (box.hi[axis] > box.lo[axis] && !along[axis].count[box.hi[axis]])
            --box.hi[axis];
    }
}

// Cuts a box in two where the halves' pixels lie closest to their own means; false when the
// box's pixels all fall in one level of every channel.
bool split(const std::vector<Bin> &bins, Box &box, Box &other)
{
    Marginal along[3];
    tally(bins, box, along);
    // The pixels' distance from their box's mean falls as |sum|^2 / count of the halves rises.
    double best = -1;
    int bestAxis = -1, bestCut = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const Marginal &m = along[axis];
        quint64 n = 0;
        double s[3] = {};
        for (int cut = box.lo[axis]; cut < box.hi[axis]; ++cut) {
            n += m.count[cut];
            for (int c = 0; c < 3; ++c)
                s[c] += m.sum[cut][c];
            const quint64 rest = box.count - n;
            if (!n || !rest)
                continue;
            double score = (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / double(n);
            double t[3];
            for (int c = 0; c < 3; ++c)
                t[c] = box.sum[c] - s[c];
            score += (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) / double(rest);
            if (score > best) {
                best = score;
                bestAxis = axis;
                bestCut = cut;
            }
        }
    }
    if (bestAxis < 0)
        return false;
    other = box;
    box.hi[bestAxis] = bestCut;
    other.lo[bestAxis] = bestCut + 1;
    shrink(bins, box);
    shrink(bins, other);
    return true;
}

} // namespace

QVector<QRgb> ChoosePalette(const QImage &page, int maxColours)
{
    const bool alpha = page.hasAlphaChannel();
    std::vector<Bin> bins(size_t(Levels) * Levels * Levels);
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = line[x];
            if (!opaque(p, alpha))
                continue;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            Bin &bin = bins[size_t(binIndex(r >> Shift, g >> Shift, b >> Shift))];
            constexpr int low = (1 << Shift) - 1;
            ++bin.count;
            bin.offsets[0] += quint32(r & low);
            bin.offsets[1] += quint32(g & low);
            bin.offsets[2] += quint32(b & low);
        }
    }
    std::vector<Box> boxes(1);
    shrink(bins, boxes[0]);
    if (!boxes[0].count || maxColours < 1)
        return {};
    std::vector<bool> whole(1, false); // boxes that cannot be cut further
    while (int(boxes.size()) < maxColours) {
        int pick = -1;
        double worst = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const double e = boxes[i].error();
            if (!whole[i] && !boxes[i].single() && e > worst) {
                worst = e;
                pick = int(i);
            }
        }
        if (pick < 0)
            break;
        Box other;
        if (!split(bins, boxes[size_t(pick)], other)) {
            whole[size_t(pick)] = true;
            continue;
        }
        boxes.push_back(other);
        whole.push_back(false);
    }
    QVector<QRgb> palette;
    palette.reserve(qsizetype(boxes.size()));
    for (const Box &box : boxes) {
        const double n = double(box.count);
        palette.append(qRgb(qBound(0, int(box.sum[0] / n + 0.5), 255), qBound(0, int(box.sum[1] / n + 0.5), 255),
            qBound(0, int(box.sum[2] / n + 0.5), 255)));
    }
    return palette;
}

PalettedRows::PalettedRows(const QImage &page)
{
    m_alpha = page.hasAlphaChannel();
    // ARGB32 keeps colours apart from their alpha, which a half-transparent pixel taken as
    // opaque needs; RGB32 pages (and most pages, read from files) need no copy here.
    m_page = page.convertToFormat(m_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (m_page.isNull())
        return;
    m_row.resize(qMax(1, m_page.width()));
    if (scanExact())
        return;
    const bool transparent = anyTransparent();
    m_palette = ChoosePalette(m_page, transparent ? 255 : 256);
    if (transparent) {
        m_transparent = int(m_palette.size());
        m_palette.append(qRgb(255, 255, 255));
    }
    if (m_palette.isEmpty())
        m_palette = {qRgb(255, 255, 255)};
    m_nearest.assign(size_t(1) << 18, qint16(-1));
    m_errors.assign(size_t(2) * 3 * size_t(m_page.width() + 2), 0);
}

// Finds the page's colours while there are few enough to keep them all, in the order they are
// first met, as files of such pages have always been written.
bool PalettedRows::scanExact()
{
    std::vector<std::pair<QRgb, uchar>> seen; // sorted by colour
    seen.reserve(257);
    bool transparent = false;
    QRgb last = 0;
    bool haveLast = false;
    for (int y = 0; y < m_page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_page.constScanLine(y));
        for (int x = 0; x < m_page.width(); ++x) {
            const QRgb p = line[x];
            if (!opaque(p, m_alpha)) {
                transparent = true;
                continue;
            }
            const QRgb c = p | 0xFF000000u;
            if (haveLast && c == last)
                continue;
            last = c;
            haveLast = true;
            const auto at = std::lower_bound(seen.begin(), seen.end(), std::make_pair(c, uchar(0)),
                [](const auto &a, const auto &b) { return a.first < b.first; });
            if (at != seen.end() && at->first == c)
                continue;
            if (m_palette.size() == 256)
                return false;
            seen.insert(at, {c, uchar(m_palette.size())});
            m_palette.append(c);
        }
    }
    if (transparent && m_palette.size() == 256)
        return false;
    m_exact = true;
    m_exactColours.resize(seen.size());
    m_exactIndices.resize(seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        m_exactColours[i] = seen[i].first;
        m_exactIndices[i] = seen[i].second;
    }
    if (transparent) {
        m_transparent = int(m_palette.size());
        m_palette.append(qRgb(255, 255, 255));
    }
    if (m_palette.isEmpty())
        m_palette = {qRgb(255, 255, 255)};
    return true;
}

bool PalettedRows::anyTransparent() const
{
    if (!m_alpha)
        return false;
    for (int y = 0; y < m_page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_page.constScanLine(y));
        for (int x = 0; x < m_page.width(); ++x)
            if (!opaque(line[x], true))
                return true;
    }
    return false;
}

int PalettedRows::nearest(int r, int g, int b)
{
    qint16 &slot = m_nearest[size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
    if (slot >= 0)
        return slot;
    // The middle of the cell stands for every colour in it.
    const int cr = (r & ~3) | 2, cg = (g & ~3) | 2, cb = (b & ~3) | 2;
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < int(m_palette.size()); ++i) {
        if (i == m_transparent)
            continue;
        const QRgb p = m_palette[i];
        const int dr = qRed(p) - cr, dg = qGreen(p) - cg, db = qBlue(p) - cb;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    slot = qint16(best);
    return best;
}

void PalettedRows::ditherRow(int y)
{
    const int w = m_page.width();
    const size_t stride = size_t(3) * size_t(w + 2);
    // Rows alternate between the two halves of the error terms; the half for this row holds
    // what the row above passed down, the other half is cleared for the row below.
    int *here = m_errors.data() + (y & 1) * stride;
    int *below = m_errors.data() + ((y + 1) & 1) * stride;
    std::memset(below, 0, stride * sizeof(int));
    const auto *line = reinterpret_cast<const QRgb *>(m_page.constScanLine(y));
    auto *out = reinterpret_cast<uchar *>(m_row.data());
    // Left to right on even rows, right to left on odd ones, so that errors do not all drift
    // one way and draw diagonal streaks.
    const bool forward = (y & 1) == 0;
    const int step = forward ? 1 : -1;
    for (int i = 0; i < w; ++i) {
        const int x = forward ? i : w - 1 - i;
        const QRgb p = line[x];
        int *e = here + 3 * (x + 1);
        if (!opaque(p, m_alpha)) {
            out[x] = uchar(m_transparent);
            continue;
        }
        int v[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int c = 0; c < 3; ++c)
            v[c] = qBound(0, v[c] + e[c] / 16, 255);
        const int index = nearest(v[0], v[1], v[2]);
        out[x] = uchar(index);
        const QRgb chosen = m_palette[index];
        const int err[3] = {v[0] - qRed(chosen), v[1] - qGreen(chosen), v[2] - qBlue(chosen)};
        int *ahead = here + 3 * (x + 1 + step);
        int *belowBehind = below + 3 * (x + 1 - step);
        int *belowHere = below + 3 * (x + 1);
        int *belowAhead = below + 3 * (x + 1 + step);
        for (int c = 0; c < 3; ++c) {
            ahead[c] += err[c] * 7;
            belowBehind[c] += err[c] * 3;
            belowHere[c] += err[c] * 5;
            belowAhead[c] += err[c];
        }
    }
}

const uchar *PalettedRows::row(int y)
{
    if (!m_exact) {
        ditherRow(y);
        return reinterpret_cast<const uchar *>(m_row.constData());
    }
    const int w = m_page.width();
    const auto *line = reinterpret_cast<const QRgb *>(m_page.constScanLine(y));
    auto *out = reinterpret_cast<uchar *>(m_row.data());
    QRgb last = 0;
    uchar lastIndex = 0;
    bool haveLast = false;
    for (int x = 0; x < w; ++x) {
        const QRgb p = line[x];
        if (!opaque(p, m_alpha)) {
            out[x] = uchar(m_transparent);
            continue;
        }
        const QRgb c = p | 0xFF000000u;
        if (!haveLast || c != last) {
            const auto at = std::lower_bound(m_exactColours.begin(), m_exactColours.end(), c);
            lastIndex = m_exactIndices[size_t(at - m_exactColours.begin())];
            last = c;
            haveLast = true;
        }
        out[x] = lastIndex;
    }
    return out;
}
