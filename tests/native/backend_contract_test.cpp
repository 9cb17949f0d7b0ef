// The backend contract (backend_contract_cases.hpp) on the headless backend, a fresh backend for
// every case.
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "backend_contract_cases.hpp"
#include "vexil/headless.hpp"

namespace kestrel::testing::contract {
namespace {

// The headless loop on a thread of its own. A page is a callback that answers as the test page
// does, through page_post; its handler numbers are counted here, since nothing checks them.
class HeadlessRig final : public Rig {
  public:
    HeadlessRig() {
        backend_.set_events(events());
        std::promise<void> started;
        auto running = started.get_future();
        loop_ = std::thread([this, &started] {
            const int code = backend_.run([&started] { started.set_value(); });
            ended(code);
        });
        running.wait();
    }
    ~HeadlessRig() override {
        // Refused when the case has ended the loop itself.
        backend_.post([this] { backend_.quit(0); });
        loop_.join();
    }
    HeadlessRig(const HeadlessRig&) = delete;
    HeadlessRig& operator=(const HeadlessRig&) = delete;

    vexil::Backend& backend() override { return backend_; }

    std::uint64_t open(const std::string& label) override {
        backend_.attach_page(label, [this, label](const Json& message) {
            if (message.value("type", "") == "event")
                backend_.page_post(label, Json{{"got", message["payload"]}}.dump());
        });
        const auto created =
            on_loop([&] { return backend_.create_window(window_config(label), ""); });
        if (!created) throw std::runtime_error(created.error());
        return new_document(label);
    }

    std::uint64_t reload(const std::string& label) override {
        backend_.reload(label);
        return new_document(label);
    }

    void close(const std::string& label) override {
        backend_.destroy_window(label);
        wait_destroyed(label);
    }

    bool pages_check_numbers() const override { return false; }

  private:
    std::uint64_t new_document(const std::string& label) {
        const auto index = documents(label);
        backend_.page_post(label, Json{{"ready", ++handlers_}}.dump());
        return document(label, index);
    }

    vexil::HeadlessBackend backend_;
    std::thread loop_;
    std::uint64_t handlers_ = 0;
};

class HeadlessBackendContract : public ::testing::TestWithParam<Case> {};

TEST_P(HeadlessBackendContract, Holds) {
    HeadlessRig rig;
    GetParam().run(rig);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessBackendContract, ::testing::ValuesIn(kCases), CaseName{});

}  // namespace
}  // namespace kestrel::testing::contract
