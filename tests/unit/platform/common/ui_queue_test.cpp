#include "platform/common/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zephra::platform {
namespace {

// The user-interface thread is this test's thread; a wake only counts, as a posted event would.
class UiQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        queue_.Open(std::this_thread::get_id(), [this] { ++wakes_; });
    }

    UiQueue queue_;
    std::atomic<int> wakes_{0};
    std::vector<int> order_;
};

TEST_F(UiQueueTest, WorkerTasksWaitForTheUiThreadAndRunInOrder) {
    std::thread worker([this] {
        for (int i = 0; i < 3; ++i) {
            queue_.Post([this, i] { order_.push_back(i); });
        }
    });
    worker.join();
    EXPECT_TRUE(order_.empty());
    EXPECT_EQ(wakes_.load(), 1);  // one wake for the lot until the queue is drained
    queue_.Drain();
    EXPECT_EQ(order_, (std::vector<int>{0, 1, 2}));
}

TEST_F(UiQueueTest, UiThreadTaskRunsAtOnceAfterWhatIsQueued) {
    // A worker stops the flash timer; then the user-interface thread starts it: the start must
    // not be overtaken by the older stop.
    std::thread worker([this] { queue_.Post([this] { order_.push_back(1); }); });
    worker.join();
    queue_.Post([this] { order_.push_back(2); });
    EXPECT_EQ(order_, (std::vector<int>{1, 2}));
}

TEST_F(UiQueueTest, TaskPostedWhileDrainingRunsInTheSameDrain) {
    queue_.Post([this] {
        order_.push_back(1);
        queue_.Post([this] { order_.push_back(3); });
        order_.push_back(2);
    });
    EXPECT_EQ(order_, (std::vector<int>{1, 2, 3}));
}

TEST_F(UiQueueTest, ClosedQueueDropsTasks) {
    std::thread worker([this] { queue_.Post([this] { order_.push_back(1); }); });
    worker.join();
    queue_.Close();
    queue_.Post([this] { order_.push_back(2); });
    queue_.Drain();
    EXPECT_TRUE(order_.empty());
}

TEST_F(UiQueueTest, ManyWorkersKeepEachOnesOrder) {
    constexpr int kWorkers = 4;
    constexpr int kTasks = 200;
    std::vector<std::vector<int>> seen(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([this, w, &seen] {
            for (int i = 0; i < kTasks; ++i) {
                queue_.Post([w, i, &seen] { seen[static_cast<std::size_t>(w)].push_back(i); });
            }
        });
    }
    std::atomic<bool> done{false};
    std::thread joiner([&] {
        for (auto& worker : workers) {
            worker.join();
        }
        done = true;
    });
    while (!done.load()) {
        queue_.Drain();
    }
    joiner.join();
    queue_.Drain();
    for (const auto& tasks : seen) {
        ASSERT_EQ(tasks.size(), static_cast<std::size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) {
            EXPECT_EQ(tasks[static_cast<std::size_t>(i)], i);
        }
    }
}

}  // namespace
}  // namespace zephra::platform
