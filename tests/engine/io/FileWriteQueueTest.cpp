/*
 * Exercises background file writes by holding the worker at a gate, so that a test can look at the
 * queue and the disk between two writes. In the fixture, open(n) lets n more writes through,
 * awaitEntered(n) blocks until the n-th has arrived, and entered() gives their order. Files shows
 * what a caller reads, pending bytes included, while onDisk() shows what has really landed.
 * Callbacks collect in outcomes, and run on the main thread during a flush() or a frame step. The
 * last test goes without the fixture and covers writes made inline.
 */
#include "engine/io/FileWriteQueue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"
#include "tests/support/GatedFileSystem.h"

namespace engine {
namespace {

class FileWriteQueueTest : public ::testing::Test {
protected:
    // The worker has to be turned on here because a test process starts out writing inline. With
    // the gate closed, such a write would be held on the very thread that is meant to open it.
    void SetUp() override {
        gate = std::make_shared<test_support::GatedFileSystem>();
        FileSystem::install(gate);
        FileWriteQueue::setBackground(true);
    }
    // The gate opens before the flush, since a test that stopped halfway may have left the worker
    // waiting there and flush() would wait with it. Flushing here also delivers callbacks that
    // hold this while outcomes still exists.
    void TearDown() override {
        gate->open(1000);
        FileWriteQueue::flush();
    }
    std::string at(const std::string& name) const { return Files::join(dir, name); }
    static Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
    // What the disk itself holds, past the writer's pending bytes.
    std::string onDisk(const std::string& name) const {
        auto read = FileSystem::disk()->readBytes(at(name));
        return read ? std::string(read.value.begin(), read.value.end()) : std::string("<none>");
    }
    // The callback keeps its own copy of what but points at the fixture, so it must run before the
    // fixture is gone. It appends without a lock and relies on being called on the main thread,
    // where outcomes is also read.
    FileWriteQueue::Done record(std::string what) {
        return [this, what](const FileStatus& status) { outcomes.push_back(what + (status ? ":ok" : ":failed")); };
    }

    testing::TestApp app;
    // Members are built in declaration order, so this has to stay below app: the folder is asked
    // for once the test app is up.
    std::string dir = DataFolder::persistent();
    std::shared_ptr<test_support::GatedFileSystem> gate;
    std::vector<std::string> outcomes;
};

TEST_F(FileWriteQueueTest, WritesLandInOrderAndTheNewestBytesOfAFileWin) {
    FileWriteQueue::write(at("a"), bytesOf("a1"), record("a1"));
    gate->awaitEntered(1);  // the worker holds a1
    FileWriteQueue::write(at("b"), bytesOf("b1"), record("b1"));
    FileWriteQueue::write(at("a"), bytesOf("a2"), record("a2"));
    FileWriteQueue::write(at("a"), bytesOf("a3"), record("a3"));

    // Reads see the newest bytes handed over; the disk has nothing yet.
    EXPECT_EQ(Files::readText(at("a")).value, "a3");
    EXPECT_EQ(Files::readText(at("b")).value, "b1");
    EXPECT_TRUE(Files::exists(at("b")));
    EXPECT_EQ(onDisk("a"), "<none>");
    EXPECT_TRUE(FileWriteQueue::busy());
    // Counts calls to write(), not disk writes: a1 held at the gate, b1, a2 and a3 make four,
    // although the last two will share one replace.
    EXPECT_EQ(FileWriteQueue::unfinished(), 4);

    gate->open(1);
    gate->awaitEntered(2);  // a1 is on disk, b1 is next
    EXPECT_EQ(onDisk("a"), "a1");
    EXPECT_EQ(Files::readText(at("a")).value, "a3") << "never the older bytes on disk";
    // Two more passes, one for b1 and one for the merged a2 and a3. With the pass given before,
    // that makes the three entries expected from entered().
    gate->open(2);
    // waitIdle() returns when the worker has nothing left but runs no callbacks, while flush()
    // runs them too. Calling flush() first would fill outcomes before the check that it is empty.
    FileWriteQueue::waitIdle();
    EXPECT_TRUE(outcomes.empty()) << "callbacks run on the main thread, not the worker";
    FileWriteQueue::flush();

    // a2 and a3 waited together behind b1: one replace, both told.
    EXPECT_EQ(gate->entered(), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"a1:ok", "b1:ok", "a2:ok", "a3:ok"}));
    EXPECT_EQ(onDisk("a"), "a3");
    EXPECT_EQ(onDisk("b"), "b1");
    EXPECT_FALSE(FileWriteQueue::busy());
    EXPECT_EQ(FileWriteQueue::unfinished(), 0);
}

// Holding x0 lets a1, b1 and a2 queue up together. Putting a2 into the place of a1 would save a
// write, but it would bring a2 to the disk ahead of b1. The expected order x, a, b, a shows that
// a2 keeps its own place, whereas two neighbouring writes of one file do merge, as in the test
// above.
TEST_F(FileWriteQueueTest, AFileHandedOverAfterAnotherIsNeverMergedAheadOfIt) {
    FileWriteQueue::write(at("x"), bytesOf("x0"));
    gate->awaitEntered(1);
    FileWriteQueue::write(at("a"), bytesOf("a1"));
    FileWriteQueue::write(at("b"), bytesOf("b1"));
    FileWriteQueue::write(at("a"), bytesOf("a2"));
    gate->open(1);
    // A crash after any write leaves a state the writes reached in order: b1 never lands before a1.
    gate->awaitEntered(2);
    gate->open(1);
    // Two passes have been given and a third write has arrived, so x0 and a1 are finished and b1
    // stands at the gate. That is the moment at which the order can be seen on disk.
    gate->awaitEntered(3);
    EXPECT_EQ(onDisk("a"), "a1");
    EXPECT_EQ(onDisk("b"), "<none>");
    gate->open(2);
    FileWriteQueue::flush();
    EXPECT_EQ(gate->entered(), (std::vector<std::string>{"x", "a", "b", "a"}));
    EXPECT_EQ(onDisk("a"), "a2");
}

TEST_F(FileWriteQueueTest, OutcomesComeAtTheNextFrameWithFailuresAsValues) {
    // Far more passes than the test needs, so the gate holds nothing back and just the failure
    // rule below matters.
    gate->open(1000);
    gate->fail(testing::FileOp::Write, FileError::DiskFull, "bad");
    FileWriteQueue::write(at("good"), bytesOf("g"), record("good"));
    FileWriteQueue::write(at("bad"), bytesOf("b"), record("bad"));
    FileWriteQueue::waitIdle();
    EXPECT_TRUE(outcomes.empty());
    // At least one and not exactly two, which leaves the queue free to hand over several outcomes
    // in a single posted task.
    EXPECT_GE(MainThreadQueue::pending(), 1);
    app.step();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"good:ok", "bad:failed"}));
    EXPECT_EQ(onDisk("bad"), "<none>");
    EXPECT_FALSE(Files::exists(at("bad"))) << "a failed write leaves nothing pending";
}

TEST_F(FileWriteQueueTest, FilesOperationsThatChangeOrListFilesWaitForTheWorker) {
    gate->open(1000);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // In each case f exists nowhere but in the pending write when act runs. A delete that did not
    // wait would find no file, and the worker would then create it afterwards; a listing that did
    // not wait could come back empty.
    const std::vector<Case> cases = {
        {"delete",
         [&] { ASSERT_TRUE(Files::deleteFile(at("f"))); },
         [&] { EXPECT_EQ(onDisk("f"), "<none>") << "the write did not come back after the delete"; }},
        {"move",
         [&] { ASSERT_TRUE(Files::moveFile(at("f"), at("g"))); },
         [&] {
             EXPECT_EQ(onDisk("g"), "new");
             EXPECT_EQ(onDisk("f"), "<none>");
         }},
        {"list", [&] { EXPECT_EQ(Files::listFiles(dir).value, std::vector<std::string>{"f"}); }, [] {}},
        {"write at once",
         [&] { ASSERT_TRUE(Files::writeText(at("f"), "direct")); },
         [&] { EXPECT_EQ(onDisk("f"), "direct") << "the older handed-over bytes did not land over it"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. The move leaves g, for instance, which would
        // otherwise turn up in the listing that expects f alone.
        Files::deleteDirectory(dir);
        Files::createDirectories(dir);
        FileWriteQueue::write(at("f"), bytesOf("new"));
        c.act();
        // The disk is checked after a flush because a late write could still be on its way before
        // it, and the check would then pass by timing alone.
        FileWriteQueue::flush();
        c.check();
    }
}

// Bytes worked out off the frame: once each, by the worker or by the first reader that needs
// them, so a read and the disk agree; a write whose bytes cannot be worked out fails, leaving the
// file and the reads to the writes before it.
TEST_F(FileWriteQueueTest, PreparedBytesAreWorkedOutOnceOffTheFrameAndAFailureLeavesTheFileAsItWas) {
    const std::thread::id mainThread = std::this_thread::get_id();
    // Preparations run on the main thread and on the worker, so both name lists are filled under
    // this one lock.
    std::mutex mutex;
    std::vector<std::string> preparedOnMain, preparedOnWorker;
    // The returned function copies name, a parameter that is gone by the time the bytes are
    // prepared, and refers to the other locals. The flush() further down completes the
    // preparations while those locals still exist.
    auto upperCase = [&](std::string name) -> FileWriteQueue::Prepare {
        return [&, name](Bytes& data) {
            for (uint8_t& b : data) b = static_cast<uint8_t>(std::toupper(b));
            std::lock_guard lock(mutex);
            (std::this_thread::get_id() == mainThread ? preparedOnMain : preparedOnWorker).push_back(name);
            return FileStatus::success();
        };
    };
    auto failing = [](Bytes&) { return FileStatus::failure(FileError::Other, "could not be worked out"); };

    FileWriteQueue::write(at("a"), bytesOf("a1"), record("a1"));
    gate->awaitEntered(1);  // the worker holds a1
    FileWriteQueue::write(at("b"), bytesOf("b1"), upperCase("b1"), record("b1"));
    FileWriteQueue::write(at("a"), bytesOf("a2"), failing, record("a2"));
    FileWriteQueue::write(at("c"), bytesOf("c1"), upperCase("c1"), record("c1"));
    FileWriteQueue::write(at("c"), bytesOf("c2"), upperCase("c2"), record("c2"));  // merged: c1 is never worked out

    // The worker is stuck on a1, so the first read finds b1 unprepared and works it out on this
    // thread. The second read gets the kept result, which is why preparedOnMain holds b1 once and
    // not twice.
    EXPECT_EQ(Files::readText(at("b")).value, "B1");
    EXPECT_EQ(Files::readText(at("b")).value, "B1");
    EXPECT_EQ(Files::readText(at("a")).value, "a1") << "the failed write is passed over for the one before it";
    EXPECT_EQ(preparedOnMain, std::vector<std::string>{"b1"});

    gate->open(1000);
    FileWriteQueue::flush();
    // c1 is reported as ok although its bytes were dropped, because c2 took its place and landed.
    // The failed a2 keeps its turn in the order of the calls.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"a1:ok", "b1:ok", "a2:failed", "c1:ok", "c2:ok"}));
    EXPECT_EQ(gate->entered(), (std::vector<std::string>{"a", "b", "c"})) << "the failed write never reached the disk";
    EXPECT_EQ(onDisk("a"), "a1");
    EXPECT_EQ(onDisk("b"), "B1");
    EXPECT_EQ(onDisk("c"), "C2");
    EXPECT_EQ(preparedOnMain, std::vector<std::string>{"b1"});
    // Only c2 is left for the worker: b1 was prepared by the reader, c1 was merged away, and a2
    // uses the failing function, which records no name.
    EXPECT_EQ(preparedOnWorker, std::vector<std::string>{"c2"});
}

// Stands outside the fixture because SetUp() turns the worker on, and the starting state without
// it is what matters here.
TEST(FileWriteQueueInline, ATestProcessWritesAtOnceUntilATestTurnsTheWorkerOn) {
    testing::TestApp app;
    EXPECT_FALSE(FileWriteQueue::background());
    const std::string path = Files::join(DataFolder::persistent(), "now");
    std::vector<bool> done;
    FileWriteQueue::write(path, {'1'}, [&](const FileStatus& s) { done.push_back(s.ok()); });
    // No flush or frame step comes before this check: an inline write runs its callback before
    // write() returns.
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(Files::readText(path).value, "1");

    // A reset drops the callbacks of the process that ended and turns the worker off again.
    FileWriteQueue::setBackground(true);
    FileWriteQueue::write(path, {'2'}, [&](const FileStatus& s) { done.push_back(s.ok()); });
    app.restart(false);
    EXPECT_FALSE(FileWriteQueue::background());
    // With nothing left to deliver and done still at one entry, the callback of '2' cannot turn up
    // later, although its bytes did land.
    EXPECT_EQ(FileWriteQueue::deliverFinished(), 0);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(FileWriteQueue::unfinished(), 0);
    EXPECT_EQ(Files::readText(path).value, "2") << "what was handed over still reached the disk";

    // Bytes to work out are worked out at once too; a failure writes nothing.
    FileWriteQueue::write(path, {'3'}, [](Bytes& data) { data.push_back('!'); return FileStatus::success(); },
                          [&](const FileStatus& s) { done.push_back(s.ok()); });
    FileWriteQueue::write(path, {'4'}, [](Bytes&) { return FileStatus::failure(FileError::Other, "no"); },
                          [&](const FileStatus& s) { done.push_back(s.ok()); });
    // Four writes but three entries: true for '1', none for '2', whose callback was dropped, true
    // for '3' and false for '4'.
    EXPECT_EQ(done, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Files::readText(path).value, "3!");
}

}  // namespace
}  // namespace engine
