// The job contract as owners meet it: the work on a worker thread, its events called on the
// owner's thread in order, exactly one done event per start however the work ends, and
// nothing of a run that the owner left or that was let go.
#include "core/ownerthread/OwnerJob.h"
#include "core/scenarios/QStringPrinter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace rb;

namespace {

// What the owner heard, in order.
struct Heard {
    QStringList events;
    int dones = 0;
    bool offThread = false;

    job::Event note(const QString& what, bool done = false) {
        return [this, what, done] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
            events << what;
            dones += done;
        };
    }
    job::Event done(const QString& what) { return note(what, true); }
    void waitFor(const std::function<bool()>& heard) {
        while (!heard())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void waitForDones(int n) {
        waitFor([&] { return dones >= n; });
        QCoreApplication::processEvents(); // anything wrongly posted after it shows up
    }
    void waitForEvent(const QString& e) {
        waitFor([&] { return events.contains(e); });
    }
};

// Set by a worker when it is through; waited for by the test.
struct Flag {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
    void raise() {
        std::lock_guard l(m);
        set = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock l(m);
        cv.wait(l, [this] { return set; });
    }
};

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class JobContract : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QByteArray fifo(const char* name) {
        const QByteArray p = QFile::encodeName(m_dir.filePath(name));
        EXPECT_EQ(::mkfifo(p.constData(), 0600), 0);
        return p;
    }
    QString path(const char* name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QObject m_owner;
};

TEST_F(JobContract, ExactlyOneDoneHoweverTheWorkEnds) {
    // A pipe with a writer that never writes: a read waits until the abort ends it, as libav's
    // reads do.
    const QByteArray silent = fifo("silent.avi");
    const int writer = ::open(silent.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    Heard heard;
    const struct {
        const char* name;
        std::function<job::Event(job::Run&)> body;
        const char* abortAfter; // the event after which the owner aborts; none when null
        QStringList expected;
    } cases[] = {
        {"ends",
         [&](job::Run& run) {
             run.Send(heard.note("step 1"));
             run.Send(heard.note("step 2"));
             return heard.done("done: ended");
         },
         nullptr,
         {"step 1", "step 2", "done: ended"}},
        {"fails",
         [&](job::Run& run) {
             run.Send(heard.note("error 4"));
             return heard.done("done: failed");
         },
         nullptr,
         {"error 4", "done: failed"}},
        {"aborted",
         [&](job::Run& run) {
             run.Send(heard.note("working"));
             while (!run.AbortRequested())
                 pause();
             return heard.done("done: aborted");
         },
         "working",
         {"working", "done: aborted"}},
        {"aborted while reading a pipe",
         [&](job::Run& run) {
             const int fd = ::open(silent.constData(), O_RDONLY | O_NONBLOCK);
             run.Send(heard.note("reading"));
             char b;
             while (!run.AbortRequested() && ::read(fd, &b, 1) < 0 && errno == EAGAIN) {
                 pollfd p{fd, POLLIN, 0};
                 ::poll(&p, 1, 50);
             }
             ::close(fd);
             return heard.done("done: aborted");
         },
         "reading",
         {"reading", "done: aborted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard = Heard{};
        ownerthread::OwnerJob job(&m_owner);
        ASSERT_TRUE(job.start({c.body, heard.done("done: unfinished")}));
        EXPECT_TRUE(job.running());
        EXPECT_FALSE(job.start({c.body, {}})) << "a second start while the first runs";
        if (c.abortAfter) {
            heard.waitForEvent(c.abortAfter);
            job.abort();
        }
        heard.waitForDones(1);
        EXPECT_EQ(heard.events, c.expected);
        EXPECT_EQ(heard.dones, 1);
        EXPECT_FALSE(heard.offThread);
        EXPECT_FALSE(job.running());
    }
    ::close(writer);
}

TEST_F(JobContract, AnEventOfALeftRunIsDroppedAfterANewStart) {
    Heard heard;
    Flag posted;
    ownerthread::OwnerJob job(&m_owner);
    ASSERT_TRUE(job.start({[&](job::Run& run) {
                               run.Send(heard.note("old"));
                               posted.raise();
                               while (!run.AbortRequested())
                                   pause();
                               return heard.done("done: old");
                           },
                           heard.done("done: old, unfinished")}));
    // "old" is on its way to this thread, not yet called, when the owner leaves the run.
    posted.wait();
    job.leave();
    ASSERT_TRUE(job.start({[&](job::Run& run) {
                               run.Send(heard.note("new"));
                               return heard.done("done: new");
                           },
                           {}}));
    heard.waitForDones(1);
    EXPECT_EQ(heard.events, (QStringList{"new", "done: new"}));
}

TEST_F(JobContract, AWorkerStuckInTheKernelIsLetGoAndNeverReachesTheNextRun) {
    // Opening a pipe that nobody writes to waits in the kernel, where no abort flag is read:
    // the stand-in for a file on a network drive whose server went away.
    const QByteArray pipe = fifo("stuck.avi");
    const QString temporary = path("first.part");
    Heard heard;
    Flag firstThrough;
    ownerthread::OwnerJob job(&m_owner);
    ASSERT_TRUE(job.start({[&](job::Run& run) {
                               struct Through {
                                   Flag& f;
                                   ~Through() { f.raise(); }
                               } through{firstThrough};
                               struct Temporary {
                                   QString path;
                                   explicit Temporary(const QString& p) : path(p) {
                                       QFile f(p);
                                       if (f.open(QIODevice::WriteOnly)) f.write("part");
                                   }
                                   ~Temporary() { QFile::remove(path); }
                               } held(temporary);
                               run.Send(heard.note("first: opening"));
                               const int fd = ::open(pipe.constData(), O_RDONLY);
                               if (fd >= 0) ::close(fd);
                               run.Send(heard.note("first: opened"));
                               return heard.done("first: done");
                           },
                           heard.done("first: let go")}));
    heard.waitForEvent("first: opening");
    job.abort();
    heard.waitForDones(1); // given without the worker once the grace is over
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(QFile::exists(temporary)); // the worker still holds it

    ASSERT_TRUE(job.start({[&](job::Run& run) {
                               run.Send(heard.note("second: step"));
                               return heard.done("second: done");
                           },
                           {}}));
    heard.waitForDones(2);

    // The kernel lets the first worker return: what it sends and its done event are dropped,
    // and its temporary file goes with it.
    const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    firstThrough.wait();
    EXPECT_FALSE(QFile::exists(temporary));
    ASSERT_TRUE(job.start({[&](job::Run&) { return heard.done("third: done"); }, {}}));
    heard.waitForDones(3);
    EXPECT_EQ(heard.events, (QStringList{"first: opening", "first: let go", "second: step", "second: done",
                                         "third: done"}));
    EXPECT_FALSE(heard.offThread);
}

TEST(Job, EventsCalledInPlaceMayDriveTheirOwnJob) {
    // Without an owner's thread the events are called on the worker, with no lock held: the
    // done event starts the next run, and an event of that run aborts it and asks to wait for
    // it (which a worker cannot do for itself, and does not try).
    job::Job j;
    std::vector<std::string> seen; // written by one worker after the other
    job::Work second{[&](job::Run& run) {
                         run.Send([&] {
                             seen.push_back("second: step");
                             j.Abort();
                             j.Wait();
                         });
                         while (!run.AbortRequested())
                             pause();
                         return job::Event([&] { seen.push_back("second: done"); });
                     },
                     {}};
    job::Work first{[&](job::Run&) {
                        return job::Event([&] {
                            seen.push_back("first: done");
                            EXPECT_FALSE(j.Running());
                            EXPECT_NE(j.Start(second), 0u);
                        });
                    },
                    {}};
    ASSERT_NE(j.Start(first), 0u);
    // The first wait ends with the first run (whose done event has started the second by the
    // time its worker is joined), or with the second; the next one with the second.
    j.Wait();
    j.Wait();
    EXPECT_EQ(seen, (std::vector<std::string>{"first: done", "second: step", "second: done"}));
}

} // namespace
