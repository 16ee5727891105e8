#pragma once

// The journal the version-up program leaves in the program folder while it
// replaces files, as both it and the main program read it. Every path is
// relative to the program folder, so a folder that was moved or copied
// elsewhere still undoes its own files. The last line holds the number of
// entries and the SHA-256 of everything above it: a journal that was cut
// short, emptied or mixed with another one is never taken for whole.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

struct UpdateJournalEntry
{
    QString target; // a file of the program folder, relative to it
    QString backup; // its copy in the backup folder (a plain name); "" when the file is new
    QByteArray digest; // SHA-256 of what the update puts there
};

struct UpdateJournal
{
    QString backupFolder; // a folder directly in the program folder
    QList<UpdateJournalEntry> entries;
};

// The most bytes a journal may take (10000 entries with long names fit well).
constexpr qint64 kMaxUpdateJournalBytes = 16 * 1024 * 1024;

// The bytes of the journal file at path, read through one open that follows
// no link: nothing when it is no regular file, is larger than the bound or
// cannot be read.
std::optional<QByteArray> readUpdateJournalFile(const QString &path);

// The journal's text; empty when a path cannot be written as one of its own
// lines or is not a path inside the program folder.
QByteArray formatUpdateJournal(const UpdateJournal &journal);
// The journal, when the text is whole and every path in it stays inside the
// program folder; nothing otherwise.
std::optional<UpdateJournal> parseUpdateJournal(const QByteArray &text);
// A journal of the earlier form (absolute paths, no closing line), which the
// version-up program that wrote it may still undo.
bool isEarlierUpdateJournal(const QByteArray &text);
// A relative path below the program folder: no "..", ".", empty part or
// leading "/", and no character that would break a journal line.
bool isJournalPath(const QString &path);

} // namespace platform
