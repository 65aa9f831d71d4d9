/*
 * Draws one page of a demo letter into a QImage, either the letter itself or an enclosure sheet,
 * in the resolution and colours its file kind calls for. The drawing helpers all work in 300 dpi
 * sheet coordinates, and paint() scales the painter once for coarser formats, so one layout serves
 * them all. Page 0 goes through firstPage(), later pages through enclosurePage(), and footer()
 * closes both. Dust is written straight into the two-colour pixels once the painter has ended, and
 * the grey conversion comes last. Signatures and dust come from seeded generators, so repeated
 * runs do not vary by chance.
 */
#include "demo/letterpagepainter.h"

#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace {

// Layout in pixels of a 300 dpi sheet: one-inch margins left and right.
constexpr int Left = 300;
constexpr int Right = 2250;
constexpr int TextWidth = Right - Left;

QFont font(const char *family, int points, bool bold = false)
{
    // The size is set in pixels rather than points, because Qt would derive a point size from the
    // image's own resolution and the painter's scale would then shrink it a second time. At 300
    // dpi, 11 points give 11 * 300 / 72 = 45 pixels after integer division.
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(points * LetterPagePainter::Dpi / 72);
    f.setBold(bold);
    // Two-colour pages have no use for grey edges, and the hinting keeps the stems even.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QFont serif(int points, bool bold = false) { return font("DejaVu Serif", points, bold); }
QFont sans(int points, bool bold = false) { return font("DejaVu Sans", points, bold); }

QString letterDate(const QDate &d)
{
    // The locale is fixed so that month names do not follow the settings of the machine that makes
    // the demo.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, QStringLiteral("d MMMM yyyy"));
}

// Draws text wrapped into the width and returns the y below it.
int paragraph(QPainter &p, const QFont &f, int y, const QString &text, int x = Left, int width = TextWidth)
{
    p.setFont(f);
    QRect used;
    // The height of 2000 is only room to wrap in; used receives the rectangle the text really
    // took, which lets callers stack blocks by passing the returned y on.
    p.drawText(QRect(x, y, width, 2000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, &used);
    return y + used.height();
}

void rightAligned(QPainter &p, const QFont &f, int baseline, const QString &text, int right = Right)
{
    p.setFont(f);
    // The baseline argument is the bottom edge of the box, so the glyphs sit higher, by the font's
    // descent, than text drawn with drawText(x, y) at the same number.
    p.drawText(QRect(right - 1600, baseline - 200, 1600, 200), Qt::AlignRight | Qt::AlignBottom, text);
}

void letterhead(QPainter &p, const DemoSender &s)
{
    if (s.person) {
        // Private letters carry the writer's address at the top right.
        int baseline = 330;
        rightAligned(p, serif(12, true), baseline, s.letterhead);
        for (const QString &line : s.address) {
            // Stepping before drawing leaves baseline on the last address line, which is why the
            // phone number below adds another 58. The branch for firms steps after drawing, so
            // there baseline is already the next free row.
            baseline += 58;
            rightAligned(p, serif(11), baseline, line);
        }
        if (!s.phone.isEmpty())
            rightAligned(p, serif(11), baseline + 58, QStringLiteral("Tel. ") + s.phone);
        return;
    }
    p.setFont(sans(24, true));
    p.drawText(Left, 330, s.letterhead);
    int baseline = 410;
    for (const QString &line : s.address) {
        p.setFont(sans(9));
        p.drawText(Left, baseline, line);
        baseline += 46;
    }
    p.drawText(Left, baseline, QStringLiteral("Telephone ") + s.phone);
    p.fillRect(QRect(Left, baseline + 30, TextWidth, 6), Qt::black);
}

void recipient(QPainter &p, const QString &department, int y)
{
    p.setFont(serif(11));
    const QStringList lines{QStringLiteral("Lindgren Trading Company"), department + QStringLiteral(" Department"),
        QStringLiteral("22 Station Road"), QStringLiteral("Northbridge NB1 3TT")};
    for (const QString &line : lines) {
        p.drawText(Left, y, line);
        y += 58;
    }
}

// The office's rubber stamp, put on every letter the day it arrives.
void receivedStamp(QPainter &p, const QDate &received, const QString &department)
{
    // The right edge, 1700 + 550, meets the right margin, and the bottom, 960 + 300 = 1260, stays
    // above the subject line at 1300. Moving either the stamp or the body start means checking the
    // other.
    const QRect box(1700, 960, 550, 300);
    p.setPen(QPen(Qt::black, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.drawRect(box.adjusted(14, 14, -14, -14));
    const QString day = QLocale(QLocale::English).toString(received, QStringLiteral("dd MMM yyyy")).toUpper();
    struct Line {
        QFont font;
        QString text;
        int top;
    };
    const Line lines[] = {{sans(7, true), QStringLiteral("LINDGREN TRADING CO."), 34},
        {sans(11, true), QStringLiteral("RECEIVED"), 84},
        {sans(13, true), day, 140},
        {sans(7, true), department.toUpper(), 224}};
    for (const Line &line : lines) {
        p.setFont(line.font);
        p.drawText(QRect(box.left(), box.top() + line.top, box.width(), 80), Qt::AlignHCenter | Qt::AlignTop, line.text);
    }
    p.setPen(Qt::black);
}

// A pen signature: a few loops that stay the same for the same signatory.
void signature(QPainter &p, const QString &name, int x, int y)
{
    // The name's hash is the seed, and the loop draws two numbers per turn. Adding, dropping or
    // reordering these calls changes the shape of every signature.
    QRandomGenerator rng(quint32(qHash(name)));
    QPainterPath path(QPointF(x, y + 60));
    double cx = x;
    for (int i = 0; i < 6; ++i) {
        const double step = 70 + rng.bounded(50);
        const double up = 40 + rng.bounded(90);
        // Each turn makes one stroke up and one below the line. The second curve ends at 1.2 steps
        // while cx advances by one, so neighbouring loops overlap like handwriting.
        path.cubicTo(cx + step * 0.2, y - up, cx + step * 0.9, y - up, cx + step * 0.5, y + 40);
        path.cubicTo(cx + step * 0.2, y + 90, cx + step, y + 80, cx + step * 1.2, y + 30);
        cx += step;
    }
    // moveTo starts a separate subpath, which keeps the underline from being joined to the last
    // loop.
    path.moveTo(x - 20, y + 110);
    path.cubicTo(x + 200, y + 80, cx - 100, y + 130, cx + 40, y + 95);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::black);
}

void footer(QPainter &p, const DemoLetter &l, const DemoSender &s, int page)
{
    if (!s.person) {
        p.setFont(sans(7));
        p.drawText(QRect(Left, 3080, TextWidth, 60), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("%1 · Registered office as above · Registered No. %2")
                .arg(s.letterhead)
                .arg(1100000 + l.sender * 37211));
    }
    if (l.Pages > 1) {
        p.setFont(serif(9));
        p.drawText(QRect(Left, 2980, TextWidth, 60), Qt::AlignRight | Qt::AlignTop,
            QStringLiteral("Page %1 of %2").arg(page + 1).arg(l.Pages));
    }
}

void firstPage(QPainter &p, const DemoLetter &l, const DemoSender &s, const DemoLetterText &text)
{
    letterhead(p, s);
    recipient(p, l.Department, 760);
    // A private writer's address fills the top right corner, so the date moves down to 760 there.
    rightAligned(p, serif(11), s.person ? 760 : 700, letterDate(l.written));
    if (!l.reference.isEmpty()) {
        p.setFont(serif(10));
        p.drawText(Left, 1080, QStringLiteral("Our ref.: ") + l.reference);
    }
    receivedStamp(p, l.Received, l.Department);

    // From here on y is a running position: each block starts where the one before ended, plus a
    // gap.
    int y = 1300;
    y = paragraph(p, serif(11, true), y, l.Subject) + 60;
    y = paragraph(p, serif(11), y, text.salutation) + 40;
    for (const QString &para : text.paragraphs)
        y = paragraph(p, serif(11), y, para) + 36;
    y += 20;
    y = paragraph(p, serif(11), y, text.closing);
    if (!s.person)
        y = paragraph(p, serif(11), y, s.letterhead);
    signature(p, s.signatory, Left + 20, y + 130);
    // Room for the signature. Its curves are bounded by control points from y + 1 (130 less at
    // most 129) to y + 260, so 290 clears the printed name.
    y += 290;
    y = paragraph(p, serif(11), y, s.signatory);
    if (!s.position.isEmpty())
        y = paragraph(p, serif(11), y, s.position);
    // Pages counts the letter itself, so two pages mean a single enclosure sheet and the singular
    // form.
    if (l.Pages > 1)
        paragraph(p, serif(10), y + 60, l.Pages == 2 ? QStringLiteral("Enc.") : QStringLiteral("Encs."));
}

void enclosurePage(QPainter &p, const DemoLetter &l, const DemoSender &s, const DemoLetterText &text, int page)
{
    p.setFont(sans(11, true));
    p.drawText(Left, 330, s.letterhead);
    rightAligned(p, serif(10), 330, letterDate(l.written));
    p.fillRect(QRect(Left, 370, TextWidth, 4), Qt::black);

    QString title = text.enclosureTitle;
    // Page 0 is the letter, so the page index doubles as the sheet number: with Pages = 3, page 1
    // reads "(sheet 1 of 2)".
    if (l.Pages > 2)
        title += QStringLiteral(" (sheet %1 of %2)").arg(page).arg(l.Pages - 1);
    int y = paragraph(p, serif(13, true), 480, title) + 70;
    if (!text.enclosureIsTable) {
        for (const QString &clause : text.enclosureLines)
            y = paragraph(p, serif(11), y, clause, Left + 60, TextWidth - 60) + 36;
        return;
    }
    const QFont body = serif(11);
    const QFont head = serif(11, true);
    // Captures y by reference, so each call also moves down to the next row. Quantities and
    // amounts are right-aligned to keep their digits in line.
    auto row = [&](const QFont &f, const QString &qty, const QString &what, const QString &amount) {
        p.setFont(f);
        p.drawText(QRect(Left, y, 160, 60), Qt::AlignRight | Qt::AlignTop, qty);
        p.drawText(QRect(Left + 230, y, 1300, 60), Qt::AlignLeft | Qt::AlignTop, what);
        p.drawText(QRect(Right - 400, y, 400, 60), Qt::AlignRight | Qt::AlignTop, amount);
        y += 70;
    };
    row(head, QStringLiteral("Qty"), QStringLiteral("Description"), QStringLiteral("Amount £"));
    p.fillRect(QRect(Left, y - 8, TextWidth, 4), Qt::black);
    y += 10;
    for (int i = 0; i < text.enclosureLines.size(); ++i) {
        const QStringList cells = text.enclosureLines.at(i).split(QLatin1Char('|'));
        // The last row is treated as the total: it gets a rule above the amount and bold type,
        // even if it is the only row.
        const bool last = i == text.enclosureLines.size() - 1;
        if (last) {
            p.fillRect(QRect(Right - 400, y - 8, 400, 4), Qt::black);
            y += 10;
        }
        // value() yields an empty string for a missing cell, so a row with fewer than three parts
        // leaves blank columns, where at() would go out of range.
        row(last ? head : body, cells.value(0), cells.value(1), cells.value(2));
    }
}

// Dust on the glass and on the fax line: a scatter of single dots.
void specks(QImage &image, quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    for (int i = 0; i < count; ++i) {
        const int x = int(rng.bounded(image.width()));
        const int y = int(rng.bounded(image.height()));
        image.setPixel(x, y, 1);
        // About one speck in three is two dots wide; the bounds test keeps the second dot inside
        // the row.
        if (rng.bounded(3) == 0 && x + 1 < image.width())
            image.setPixel(x + 1, y, 1);
    }
}

} // namespace

// Fax and DCX pages share the coarse fax grid, whose dots are not square. Heights and widths are
// multiplied before they are divided, so integer division loses less than one dot.
LetterPagePainter::Geometry LetterPagePainter::geometryFor(DemoFileKind kind)
{
    switch (kind) {
    case DemoFileKind::Fax:
    case DemoFileKind::Dcx:
        return {1728, PageHeight * 98 / Dpi, 204, 98}; // a fax line is 1728 dots wide
    case DemoFileKind::Pcx:
        return {PageWidth * 200 / Dpi, PageHeight * 200 / Dpi, 200, 200};
    default:
        return {PageWidth, PageHeight, Dpi, Dpi};
    }
}

QImage LetterPagePainter::paint(const DemoLetter &letter, int page)
{
    // Pages count from 0 here; an index outside the letter gives a null image. The sender index is
    // not tested and must be valid for DemoSenders().
    if (page < 0 || page >= letter.Pages)
        return {};
    const DemoSender &sender = DemoSenders().at(letter.sender);
    const DemoLetterText text = DemoTextFor(letter);
    const Geometry g = geometryFor(letter.fileKind);
    const bool fax = letter.fileKind == DemoFileKind::Fax || letter.fileKind == DemoFileKind::Dcx;

    QImage image(g.width, g.height, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    // QImage stores dots per metre, hence the division by 0.0254: 300 dpi becomes 11811.
    image.setDotsPerMeterX(qRound(g.dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(g.dpiY / 0.0254));
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        // A fax page is scaled by 204 / 300 = 0.68 across and 98 / 300, about 0.33, down, so the
        // right margin at 2250 lands on dot 1530 of 1728.
        if (g.dpiX != Dpi || g.dpiY != Dpi)
            p.scale(double(g.dpiX) / Dpi, double(g.dpiY) / Dpi);
        if (fax) {
            p.setFont(font("DejaVu Sans Mono", 8));
            p.drawText(Left - 150, 90,
                QStringLiteral("%1  14:%2   FROM: %3   TEL %4   P.%5")
                    .arg(letter.written.toString(QStringLiteral("dd/MM/yy")))
                    .arg(10 + letter.LetterNo % 50)
                    .arg(sender.letterhead.toUpper(), sender.phone.toUpper())
                    .arg(page + 1, 2, 10, QLatin1Char('0')));
        }
        if (page == 0)
            firstPage(p, letter, sender, text);
        else
            enclosurePage(p, letter, sender, text, page);
        footer(p, letter, sender, page);
    }
    // The seed takes in the page, so the sheets of a letter differ in their dust: letter 2, page
    // index 1 uses 63.
    specks(image, quint32(letter.LetterNo * 31 + page), fax ? 900 : 150);

    if (letter.fileKind != DemoFileKind::Jpeg)
        return image;
    // A grey scan: off-white paper, dark grey ink, a little dust.
    specks(image, quint32(letter.LetterNo) + 7, 2500);
    // Only the colour table changes; the conversion below then turns both entries into grey
    // levels, text and dust alike.
    image.setColor(0, qRgb(236, 236, 232));
    image.setColor(1, qRgb(38, 38, 38));
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(image.dotsPerMeterX());
    grey.setDotsPerMeterY(image.dotsPerMeterY());
    return grey;
}
