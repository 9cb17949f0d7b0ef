#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vexil/single_instance.hpp>

#include "core/app_access.hpp"
#include "temp_dir.hpp"
#include "test_app.hpp"

namespace kestrel {
namespace {

using namespace std::chrono_literals;
using testing::TestApp;
using testing::unique_test_dir;

// Owned by the manager, so it ends with it: tells on which thread that was.
class EndWitness final : public vexil::Plugin {
  public:
    explicit EndWitness(std::shared_ptr<std::promise<std::thread::id>> ended)
        : ended_(std::move(ended)) {}
    ~EndWitness() override { ended_->set_value(std::this_thread::get_id()); }
    std::string name() const override { return "end-witness"; }

  private:
    std::shared_ptr<std::promise<std::thread::id>> ended_;
};

// Holds the manager, as one call does, from `holding` until a while after the application has
// begun to go.
void hold_for_a_while(const vexil::AppHandle& app, std::promise<void>& holding) {
    const auto manager = vexil::AppAccess::manager(app);
    holding.set_value();
    std::this_thread::sleep_for(300ms);
}

struct Holder {
    const char* name;
    // Starts something that holds the manager and sets `holding` once it does.
    std::function<std::function<void()>(const vexil::AppHandle&, std::promise<void>&)> start;
};

void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.name; }

class LastRelease : public ::testing::TestWithParam<Holder> {};

// Whatever thread still holds the manager when the application goes, the manager (with the
// backend and its windows) ends on the thread that lets go of the application: in the program,
// the event loop's.
TEST_P(LastRelease, EndsTheManagerOnTheThreadThatLetsGoOfTheApplication) {
    auto ended = std::make_shared<std::promise<std::thread::id>>();
    std::vector<std::unique_ptr<vexil::Plugin>> plugins;
    plugins.push_back(std::make_unique<EndWitness>(ended));
    auto app = std::make_unique<TestApp>(command_handler, vexil::SetupHook{}, std::move(plugins));

    std::promise<void> holding;
    const auto finish = GetParam().start(app->handle(), holding);
    holding.get_future().wait();
    app.reset();

    auto on = ended->get_future();
    ASSERT_EQ(on.wait_for(0s), std::future_status::ready) << "the application went before it";
    EXPECT_EQ(on.get(), std::this_thread::get_id());
    finish();
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LastRelease,
    ::testing::Values(Holder{"a_worker_of_the_pool",
                             [](const vexil::AppHandle& app, std::promise<void>& holding) {
                                 asio::post(app.executor(),
                                            [app, &holding] { hold_for_a_while(app, holding); });
                                 return [] {};
                             }},
                      Holder{"a_thread_of_its_own",  // the updater's downloads, the store's writes
                             [](const vexil::AppHandle& app, std::promise<void>& holding) {
                                 auto thread = std::make_shared<std::thread>(
                                     [app, &holding] { hold_for_a_while(app, holding); });
                                 return [thread] { thread->join(); };
                             }},
                      Holder{"the_instance_server",  // a later start asks this one to show itself
                             [](const vexil::AppHandle& app, std::promise<void>& holding) {
                                 const auto dir = unique_test_dir("app-release");
                                 auto claim = vexil::claim_instance(dir);
                                 auto lock = std::make_shared<vexil::InstanceLock>(
                                     std::move(std::get<vexil::InstanceLock>(*claim)));
                                 lock->serve([app, &holding] {
                                     hold_for_a_while(app, holding);
                                     return true;
                                 });
                                 auto later = std::make_shared<std::thread>([dir] {
                                     (void)vexil::claim_instance(dir,
                                                                 {.wait = std::chrono::seconds(5)});
                                 });
                                 return [lock, later] { later->join(); };
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
