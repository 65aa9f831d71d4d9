#pragma once

#include <QComboBox>

// A drop-down of the mounted volumes; choosing one reports its root path.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    QString drive() const { return currentText(); }
    // Shows the drive that holds the path, without reporting a change.
    void showDriveOf(const QString &path);

signals:
    void driveChanged(const QString &root);
};
