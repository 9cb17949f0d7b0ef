#pragma once
// What every backend promises the core, as one table of cases. Each backend's runner provides a
// Rig: the backend's loop runs on a thread of its own while a case drives it from the test's
// thread, and each window shows a test page that registers one event handler, reports its number
// ({"ready":N}) and posts back the payload of every event its handler receives ({"got":P}).
// The headless runner is backend_contract_test.cpp, the GTK one gtk/backend_contract_gtk_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ipc_message.hpp"
#include "vexil/backend.hpp"

namespace kestrel::testing::contract {

using vexil::Json;

// Generous: a loaded machine may take long to start a web process and load a page.
inline constexpr auto kWait = std::chrono::seconds(60);

class Rig {
  public:
    virtual ~Rig() = default;

    virtual vexil::Backend& backend() = 0;

    // Opens window `label` with the test page and waits until its page has registered its
    // handler; returns the handler's number.
    virtual std::uint64_t open(const std::string& label) = 0;
    // The page of `label` loads a new document; returns the handler number of the new one once
    // it has registered it.
    virtual std::uint64_t reload(const std::string& label) = 0;
    // Closes window `label` as its user would and waits until it is destroyed.
    virtual void close(const std::string& label) = 0;
    // Whether the pages run the shell's page client, which drops what is addressed to numbers
    // that its document never gave out; a headless page takes whatever is delivered.
    virtual bool pages_check_numbers() const = 0;
    // Once the loop has ended: lets the loop's thread carry out anything still queued for it, so
    // that work the backend took after all would run now.
    virtual void run_leftovers() {}

    // Runs `fn` on the loop thread and returns its result once it has run.
    template <class Fn>
    std::invoke_result_t<Fn&> on_loop(Fn fn) {
        using Result = std::invoke_result_t<Fn&>;
        std::packaged_task<Result()> task(std::move(fn));
        auto result = task.get_future();
        if (!backend().post(std::move(task))) throw std::runtime_error("the loop took no work");
        // `fn` may hold references to the caller's frame: it must not outlive it.
        if (result.wait_for(kWait) != std::future_status::ready) {
            std::fputs("backend contract: the loop did not run a task in time\n", stderr);
            std::abort();
        }
        return result.get();
    }

    // Delivers one event for handler `handler` to the page of `label`, from the loop thread.
    void send(const std::string& label, std::uint64_t handler, const Json& payload) {
        on_loop([&] { backend().deliver(label, vexil::ipc::event(handler, "contract", payload)); });
    }

    // What the page of `label` has received, once it has received `count` payloads (or after
    // kWait, so that a failing case shows what did arrive).
    std::vector<Json> received(const std::string& label, std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kWait, [&] { return pages_[label].payloads.size() >= count; });
        return pages_[label].payloads;
    }
    std::vector<Json> received_now(const std::string& label) {
        const std::lock_guard lock(mutex_);
        return pages_[label].payloads;
    }
    // How often the backend has reported that the page of `label` began loading a new document.
    int loadings(const std::string& label) {
        const std::lock_guard lock(mutex_);
        return pages_[label].loadings;
    }
    // The exit code that run() returned, once it has returned; none after kWait.
    std::optional<int> exit_code() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kWait, [&] { return exit_code_.has_value(); });
        return exit_code_;
    }

  protected:
    // The events a runner gives its backend: what the test pages post, page loads, windows
    // destroyed. The asset request is the runner's own.
    vexil::BackendEvents events() {
        vexil::BackendEvents events;
        events.message = [this](const std::string& label, const std::string&, std::string text) {
            const Json message = Json::parse(text, nullptr, false);
            update([&] {
                if (message.contains("ready"))
                    pages_[label].documents.push_back(message["ready"].get<std::uint64_t>());
                else if (message.contains("got"))
                    pages_[label].payloads.push_back(message["got"]);
                else
                    ADD_FAILURE() << "unexpected message from " << label << ": " << text;
            });
        };
        events.page_loading = [this](const std::string& label) {
            update([&] { ++pages_[label].loadings; });
        };
        events.window_event = [this](const std::string& label, const vexil::WindowEvent& event) {
            if (std::holds_alternative<vexil::ev::Destroyed>(event))
                update([&] { pages_[label].destroyed = true; });
        };
        return events;
    }

    void ended(int code) {
        update([&] { exit_code_ = code; });
    }

    // The handler number of document `index` (0: the first) of the page of `label`.
    std::uint64_t document(const std::string& label, std::size_t index) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kWait,
                               [&] { return pages_[label].documents.size() > index; })) {
            throw std::runtime_error("the page of " + label + " did not report document " +
                                     std::to_string(index));
        }
        return pages_[label].documents[index];
    }
    std::size_t documents(const std::string& label) {
        const std::lock_guard lock(mutex_);
        return pages_[label].documents.size();
    }
    void wait_destroyed(const std::string& label) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kWait, [&] { return pages_[label].destroyed; }))
            throw std::runtime_error("window " + label + " was not destroyed");
    }

  private:
    struct Page {
        std::vector<std::uint64_t> documents;  // handler numbers, one per document loaded
        std::vector<Json> payloads;
        int loadings = 0;
        bool destroyed = false;
    };

    void update(const std::function<void()>& change) {
        {
            const std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Page> pages_;
    std::optional<int> exit_code_;
};

inline vexil::WindowConfig window_config(const std::string& label) {
    vexil::WindowConfig config;
    config.label = label;
    // The GTK runner finds a window by its title.
    config.title = label;
    config.url = "/index.html";
    config.width = 320;
    config.height = 240;
    return config;
}

// Messages delivered in one task of the loop, and from several tasks, reach each page in the
// order they were delivered, whatever goes to other pages in between.
inline void messages_keep_their_order(Rig& rig) {
    const auto first = rig.open("order-a");
    const auto second = rig.open("order-b");
    rig.on_loop([&] {
        for (int i = 0; i < 5; ++i) {
            rig.backend().deliver("order-a", vexil::ipc::event(first, "contract", i));
            rig.backend().deliver("order-b", vexil::ipc::event(second, "contract", 10 * i));
        }
    });
    // Several tasks, posted back to back from this thread.
    for (int i = 5; i < 8; ++i) {
        ASSERT_TRUE(rig.backend().post([&rig, first, i] {
            rig.backend().deliver("order-a", vexil::ipc::event(first, "contract", i));
        }));
    }
    EXPECT_EQ(rig.received("order-a", 8), (std::vector<Json>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rig.received("order-b", 5), (std::vector<Json>{0, 10, 20, 30, 40}));
}

// Messages for a window that is gone, or never was, go nowhere; another window still gets its
// own.
inline void delivery_to_a_closed_window(Rig& rig) {
    const auto gone = rig.open("gone");
    const auto live = rig.open("live");
    rig.close("gone");
    rig.on_loop([&] {
        rig.backend().deliver("gone", vexil::ipc::event(gone, "contract", "to the closed one"));
        rig.backend().deliver("never", vexil::ipc::event(gone, "contract", "to no window"));
        rig.backend().deliver("live", vexil::ipc::event(live, "contract", "to the live one"));
    });
    EXPECT_EQ(rig.received("live", 1), std::vector<Json>{"to the live one"});
    EXPECT_EQ(rig.received_now("gone"), std::vector<Json>{});
    EXPECT_EQ(rig.received_now("never"), std::vector<Json>{});
}

// A new document is reported once, and what is delivered after that reaches it. With the page
// client, a message for the old document's handler reaches no handler of the new one.
inline void delivery_across_a_page_load(Rig& rig) {
    const auto old_handler = rig.open("reload");
    rig.send("reload", old_handler, "before");
    ASSERT_EQ(rig.received("reload", 1), std::vector<Json>{"before"});
    const int loadings = rig.loadings("reload");

    const auto new_handler = rig.reload("reload");
    EXPECT_EQ(rig.loadings("reload"), loadings + 1);
    // Sent first: had it reached a handler, it would arrive before the next one.
    if (rig.pages_check_numbers()) rig.send("reload", old_handler, "for the old document");
    rig.send("reload", new_handler, "after");
    EXPECT_EQ(rig.received("reload", 2), (std::vector<Json>{"before", "after"}));
    EXPECT_EQ(rig.loadings("reload"), loadings + 1);
}

// A second window with a label in use is refused, in the same words everywhere, and the first
// one keeps its page.
inline void duplicate_label(Rig& rig) {
    const auto handler = rig.open("twice");
    const auto again =
        rig.on_loop([&] { return rig.backend().create_window(window_config("twice"), ""); });
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "a window labelled \"twice\" already exists");
    rig.send("twice", handler, "still here");
    EXPECT_EQ(rig.received("twice", 1), std::vector<Json>{"still here"});
}

// Once quit() has been called, the loop takes no more work: post() says so, and what was offered
// never runs, neither between quit() and run()'s return nor afterwards. Ends the loop, so it
// comes last in the table.
inline void post_after_quit(Rig& rig) {
    // Shared: a task wrongly kept may run after this frame is gone.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const bool taken_in_the_last_turn = rig.on_loop([&] {
        rig.backend().quit(7);
        return rig.backend().post([ran] { *ran = true; });
    });
    EXPECT_FALSE(taken_in_the_last_turn);
    ASSERT_EQ(rig.exit_code(), 7);
    EXPECT_FALSE(rig.backend().post([ran] { *ran = true; }));
    rig.run_leftovers();
    EXPECT_FALSE(*ran);
}

struct Case {
    const char* name;
    void (*run)(Rig&);
};

inline constexpr std::array kCases = {
    Case{"MessagesKeepTheirOrder", &messages_keep_their_order},
    Case{"DeliveryToAClosedWindow", &delivery_to_a_closed_window},
    Case{"DeliveryAcrossAPageLoad", &delivery_across_a_page_load},
    Case{"DuplicateLabel", &duplicate_label},
    Case{"PostAfterQuit", &post_after_quit},  // last: it ends the loop
};

// Shown by name where a case fails.
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

struct CaseName {
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace kestrel::testing::contract
