/*
 * Supplies print sources for tests that need to know which pages were shown and printed.
 * BlackPages draws solid pages and logs the calls; SourceRef forwards to such a source, so a test
 * can keep the original and read its logs afterwards. A caller selects a page with showPage() and
 * then calls printPage(), which takes no page number.
 */
#pragma once

#include "imaging/pagedrawing.h"
#include "printing/printjob.h"

#include <QImage>
#include <QPainter>
#include <functional>

// Pages that are black all over, so that the ink on the paper is the print rectangle.
class BlackPages : public PrintSource {
public:
    // Size is in pixels: at the default 100 dpi, 850 x 1100 stands for a page of 8.5 x 11 inches.
    BlackPages(int pages, QSize size, double dpiX = 100, double dpiY = 100)
        : m_pages(pages)
        , m_size(size)
        , m_dpiX(dpiX)
        , m_dpiY(dpiY)
    {
    }

    int pageCount() const override { return m_pages; }
    int currentPage() const override { return m_current; }
    int imageWidth() const override { return m_size.width(); }
    int imageHeight() const override { return m_size.height(); }
    double resolutionX() const override { return m_dpiX; }
    double resolutionY() const override { return m_dpiY; }
    QString imagePath() const override { return path; }
    // Logs repeated calls too, and takes the page number without a range check.
    void showPage(int page) override
    {
        m_current = page;
        shown << page;
    }
    bool printPage(QPainter &painter, const QRectF &deviceRect, QString *error) override
    {
        // A failing page is neither logged in printed nor passed to onPrint. The caller must
        // supply a valid error pointer when failWith is set.
        if (!failWith.isEmpty()) {
            *error = failWith;
            return false;
        }
        printed << m_current;
        QImage img(m_size, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // as the codecs give two-colour pages
        // Index 1 is black in the table above; 0 would give a white page.
        img.fill(1);
        DrawPageOnDevice(painter, img, deviceRect);
        if (onPrint)
            onPrint(m_current);
        return true;
    }

    QString path;
    QString failWith; // every page fails with this reason when set
    QList<int> shown;
    QList<int> printed;
    // Runs after a page is drawn, so a test can change the source before the next one, for
    // instance by setting failWith.
    std::function<void(int)> onPrint;
    int m_current = 0;

private:
    int m_pages;
    QSize m_size;
    double m_dpiX;
    double m_dpiY;
};

// Hands a window its own pointer to pages that outlive it.
class SourceRef : public PrintSource {
public:
    explicit SourceRef(PrintSource &s)
        : m_s(s)
    {
    }
    int pageCount() const override { return m_s.pageCount(); }
    int currentPage() const override { return m_s.currentPage(); }
    int imageWidth() const override { return m_s.imageWidth(); }
    int imageHeight() const override { return m_s.imageHeight(); }
    double resolutionX() const override { return m_s.resolutionX(); }
    double resolutionY() const override { return m_s.resolutionY(); }
    void showPage(int page) override { m_s.showPage(page); }
    bool printPage(QPainter &p, const QRectF &r, QString *e) override { return m_s.printPage(p, r, e); }
    // BlackPages leaves this call, fitMode() and viewWidthPixels() to PrintSource; they are
    // forwarded so that a source overriding them is still heard.
    void setBusy(bool b) override { m_s.setBusy(b); }
    int fitMode() const override { return m_s.fitMode(); }
    double viewWidthPixels() const override { return m_s.viewWidthPixels(); }
    QString imagePath() const override { return m_s.imagePath(); }

private:
    PrintSource &m_s;
};
