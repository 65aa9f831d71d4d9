#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

class AutoTextTable;

// Record entry and commit.
struct IndexingState {
    int CurrentEntryIndex = 0;
    bool ChainAborted = false; // a step of the commit chain failed; the rest is skipped
    QString DocumentDirectory;
    QString CommitFormat = QStringLiteral("TIF");
    // Position of the commit format in the format list; none until chosen or read from the
    // settings, and then the first format is used.
    std::optional<int> CommitFormatIndex;
    QString RememberedFileName;             // the commit file name box, kept across reloads
    std::array<QString, 16> RepeatValues;   // last values saved in the first 16 entries
    std::array<QString, 16> TemplateValues; // the first 16 entries as Create Template found them
    // The AutoText database once a lookup opened it; kept open until the program ends.
    std::shared_ptr<AutoTextTable> AutoTextDatabase;
    // Image of the entry window's last record lookup: empty before the first, none once the
    // window unloaded, so that the next activation looks the image up again whatever it is.
    std::optional<QString> LastActivatedImage = QString();
};
