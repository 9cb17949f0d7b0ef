#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "plugins/updater/workers.hpp"

namespace {

using vexil::updater::Workers;

TEST(UpdaterWorkers, StoppingAsksTheWorkToStopAndWaitsForIt) {
    std::atomic<bool> finished = false;
    {
        Workers workers;
        std::promise<void> running;
        workers.spawn([&](std::stop_token stop) {
            running.set_value();
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        running.get_future().wait();
    }  // the destructor stops the workers
    EXPECT_TRUE(finished);
}

TEST(UpdaterWorkers, AWorkThatEndsItsOwnerDoesNotWaitForItself) {
    // As when a work held the last reference to the application: the owner goes on the
    // work's own thread.
    auto workers = std::make_shared<std::unique_ptr<Workers>>(std::make_unique<Workers>());
    std::promise<void> done;
    (*workers)->spawn([workers, &done](std::stop_token) {
        workers->reset();
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
