#pragma once

#include "printing/printjob.h"

#include <memory>

class ImageDocument;

// The pages of an image file printed without a window (the batch printing program).
class DocumentPrintSource : public PrintSource {
public:
    explicit DocumentPrintSource(std::shared_ptr<ImageDocument> document);

    int pageCount() const override;
    int currentPage() const override { return m_page; }
    int imageWidth() const override;
    int imageHeight() const override;
    double resolutionX() const override;
    double resolutionY() const override;
    void showPage(int page) override;
    bool printPage(QPainter &painter, const QRectF &deviceRect, QString *error) override;

private:
    std::shared_ptr<ImageDocument> m_doc;
    int m_page = 0;
};
