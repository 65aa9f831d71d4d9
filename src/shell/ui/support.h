#pragma once

#include <QDialog>

// The technical support contact: a small top-level window centred on the screen.
class Support : public QDialog {
    Q_OBJECT
public:
    explicit Support(QWidget *parent = nullptr);
    static QString contactText();

protected:
    bool event(QEvent *e) override;
};
