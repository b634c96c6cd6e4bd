#pragma once
// The byte joining itself, as plain work for whichever thread runs it: the files of a list are
// appended, in order and byte for byte, into one destination, one buffer of a set size at a
// time, with a report after every buffer and an abort heard between buffers. Sizes and
// positions are 64-bit, so sources of 2 GiB and more join whole. cFileTools runs it as a job of
// its own; the joiner's run runs it as the job step of its joining stage.
#include <QString>
#include <QStringList>
#include <atomic>

namespace rb::join {

// What the joiner gives the engine: 24576 bytes a chunk.
constexpr qint64 kJoinerBufferSize = 0x6000;
// What a buffer size of 0 or less becomes.
constexpr qint64 kDefaultBufferSize = 8192;

// The codes, as JoinFiles returns them and its Error event carries them.
enum JoinCode {
    kJoinOk = 0,
    kNoDestination = -1, // also an unexpected failure on the way
    kNothingToJoin = -2,
    kBufferNotSet = -3, // a warning only: the join goes on with 8192 bytes
    kCannotOpenDestination = -4,
    kCannotOpenSource = -5,
    kCannotWrite = -6, // a write that did not reach the disk (a full disk)
    kCannotRead = -7,  // a source that failed while it was read
};

// Hears the join as it goes; called on the thread that runs it.
class JoinSink {
public:
    virtual ~JoinSink() = default;
    // The file being appended, its number in the list (from 1), the share of it done (0..100)
    // and its bytes done. Not called for an empty file.
    virtual void Progress(const QString& file, int fileNumber, int percent, qint64 position) = 0;
    virtual void Error(int code, const QString& text) = 0;
};

struct JoinResult {
    int code = kJoinOk;
    bool aborted = false; // stopped by the abort flag (the code is then 0)
};

// Joins `files` into `destination`. The destination is created, or emptied when it exists,
// and synced before the join counts as done. Every failure removes the destination, which
// would only hold a torn copy: a source that cannot be opened (-5) or read (-7), a write, a
// sync or the close that fails (-6). After an abort the remaining sources are still opened,
// but nothing more is copied, and what was written stays.
JoinResult JoinFileList(const QStringList& files, const QString& destination, qint64 bufferSize,
                        JoinSink& sink, const std::atomic<bool>& abort);

// The percent of `position` out of `size`, rounded to a whole number, halves to even.
int JoinPercent(qint64 position, qint64 size);

} // namespace rb::join
