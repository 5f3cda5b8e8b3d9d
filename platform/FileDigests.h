#pragma once
// The digests (SHA-256, hex) of files this process read or wrote whole, kept with each file's
// identity as it stood then: its device, inode, size, modification time and the time of its inode's
// last change. A file whose identity is unchanged is the same file with the same bytes (the station's sets
// never write into a file that stands: a save writes new files and moves them by name), so its digest is
// taken from here instead of reading it again. The most recent few hundred files are kept.

#include <QByteArray>
#include <QString>

#include <QtGlobal>

#include <sys/stat.h>

#include <memory>

// The identity of the file St describes, in the form the records of sets keep it:
// "device:inode:size:seconds:nanoseconds".
QByteArray FileIdentityText(const struct stat& St);

// The key a digest is kept under: the identity with the time of the file's last change of any kind
// (its inode's), which no program can set back, so that a file written into and given its old
// modification time back is not taken for the one whose digest is kept.
QByteArray FileDigestKey(const struct stat& St);

// Keeps Digest as that of the file St describes (a digest not empty): a file this process wrote
// itself.
void NoteFileDigest(const struct stat& St, const QByteArray& Digest);
// The time, as a file's modification time counts it, in nanoseconds: taken before a file is read.
qint64 FileClockNow();
// Keeps Digest as that of the file St describes, read from the time ReadFrom (FileClockNow) on,
// unless it was changed shortly before: a file system keeps a file's time only to a tick of its
// clock, so a second change in the tick of the last one, after the reading, would leave the file's
// identity as it was. Such a file is read again when its digest is needed.
void NoteReadDigest(const struct stat& St, qint64 ReadFrom, const QByteArray& Digest);
// The digest kept for the file St describes; empty when none is.
QByteArray KnownFileDigest(const struct stat& St);
// Forgets the digest of the file St describes: a file about to be removed, whose inode a new file
// may take at once (with times of the same tick of the clock).
void ForgetFileDigest(const struct stat& St);

// The files read to know their bytes (a digest or a comparison) since the process began, counted by
// the readers of the file sets (tests: what a save reads back).
void CountFileReading();
int FileReadings();

// While one lives, every plain file read whole on this thread through ReadPlainFile is digested
// beside the reading (a large one on a thread of its own) and its digest kept, where the file did
// not change while it was read: an open of a project digests what it reads, so that its save over
// the same files reads none back. The digests are kept at the latest when it ends.
class TDigestReads {
public:
    TDigestReads();
    ~TDigestReads();
    TDigestReads(const TDigestReads&) = delete;
    TDigestReads& operator=(const TDigestReads&) = delete;

    // Called by the reader: the bytes of the whole file St describes, read from the time ReadFrom on.
    static void Read(const struct stat& St, qint64 ReadFrom, const QByteArray& Bytes);

private:
    struct TState;
    std::unique_ptr<TState> FState;
    TDigestReads* FOuter;
};
