#pragma once

#include "printing/printjob.h"
#include "printing/ui/printers.h"

#include <QDialog>
#include <functional>
#include <memory>

struct AppState;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class PdfOutput;
class QPrinter;
class QPushButton;
class QRadioButton;

// "Print Image": prints pages of the active image window's image on a printer of the system, or
// into a PDF file when there is none. Modeless; it closes itself after a job and by Cancel.
class FrmPrint : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The image of the active image window, or null when no image window was activated.
        std::function<std::unique_ptr<PrintSource>()> activeImage;
        // The printer a job goes to; tests hand in their own. Defaults to printers::make.
        std::function<std::unique_ptr<QPrinter>(const printers::Choice &choice, QString *error)> makePrinter;
    };

    FrmPrint(AppState &state, Hooks hooks, QWidget *parent = nullptr);
    ~FrmPrint() override;

    // The entry of the printer list that stands for a PDF file.
    static QString pdfEntryText();

    int offsetUnitTwips() const { return m_offsetUnitTwips; }
    // The height the window has for the image it prints (with its caption bar), in twips.
    int windowHeightTwips() const { return m_heightTwips; }
    bool isPrinting() const { return m_printing; }

    // Run when the window comes to the front: the page lists for the active image.
    void Form_Activate();
    // O&K Print: applies the printer choices and prints.
    void printClicked();
    // STOP: a running job stops before its next page.
    void stopClicked() { m_stopRequested = 1; }
    // Leaving an offset box: "Invalid number" for a text that is neither blank nor a number, and
    // the focus goes back; false then.
    bool checkOffset(QLineEdit *box);
    // The job itself, with the choices the window shows.
    void RunPrintJob(QPrinter &printer);

signals:
    // After each page: pages done of the pages the job prints.
    void pagePrinted(int done, int total);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void Form_Load();
    void choosePrinter(int index);
    void chooseBin(int index);
    void setHeight(int twipsHigh);
    QString pdfTarget(const PrintSource *source);
    PrintJobSettings jobSettings() const;
    // Before a job: when the chosen scale carries a page off the paper, the user is told and
    // chooses Scale-to-Fit (Yes), the scale as set (No) or no print (Cancel, false).
    bool confirmPaperFits(const QPrinter &printer);

    AppState &m_state;
    Hooks m_hooks;
    int m_offsetUnitTwips = 576;
    int m_heightTwips = 0;
    int m_stopRequested = 0;
    bool m_printing = false;
    bool m_checkingOffset = false;
    QString m_imagePath;
    // The PDF the job under way writes, when it goes to a file.
    std::unique_ptr<PdfOutput> m_pdf;

    QGroupBox *m_frame1 = nullptr;
    QCheckBox *m_optbox = nullptr;
    QComboBox *m_scaleval = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLineEdit *m_offsetX = nullptr;
    QLineEdit *m_offsetY = nullptr;
    QGroupBox *m_frame3 = nullptr;
    QComboBox *m_printerlist = nullptr;
    QComboBox *m_binlist = nullptr;
    QRadioButton *m_orient[2] = {nullptr, nullptr};
    QLabel *m_pdfNotice = nullptr;
    QGroupBox *m_pageframe = nullptr;
    QComboBox *m_pagebox[2] = {nullptr, nullptr};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_progress = nullptr;
};
