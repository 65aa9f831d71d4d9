#pragma once

#include <QString>
#include <array>
#include <memory>

// Record entry and commit.
struct IndexingState {
    int CurrentEntryIndex = 0;
    int ChainAborted = 0;
    QString DocumentDirectory;
    QString CommitFormat = QStringLiteral("TIF");
    double CommitFormatIndex = 99;
    QString RememberedFileName;          // the commit file name box, kept across reloads
    std::array<QString, 16> RepeatValues; // last values saved in the first 16 entries
    std::array<QString, 16> TemplateValues; // the first 16 entries as Create Template found them
    // The AutoText database once a lookup opened it; kept open until the program ends.
    std::shared_ptr<void> AutoTextDatabase;
    QString LastActivatedImage;          // image of the entry window's last record lookup
};
