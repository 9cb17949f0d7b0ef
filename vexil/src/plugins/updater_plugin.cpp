#include <fmt/format.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "plugins/updater/check.hpp"
#include "plugins/updater/install.hpp"
#include "plugins/updater/stale_downloads.hpp"
#include "plugins/updater/workers.hpp"
#include "plugins/updater_settings.hpp"
#include "vexil/args.hpp"
#include "vexil/log.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// Updates found by recent checks, by resource id. The page downloads the one its latest check
// found, so a few are plenty; older ids are forgotten.
class UpdateTable {
  public:
    std::uint64_t add(updater::Update update) {
        const std::lock_guard lock(mutex_);
        const auto rid = next_++;
        entries_.emplace_back(rid, std::make_shared<const updater::Update>(std::move(update)));
        if (entries_.size() > kKept) entries_.pop_front();
        return rid;
    }

    std::shared_ptr<const updater::Update> find(std::uint64_t rid) const {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, update] : entries_) {
            if (id == rid) return update;
        }
        return nullptr;
    }

  private:
    static constexpr std::size_t kKept = 8;
    mutable std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const updater::Update>>> entries_;
};

// What the operations share; they outlive a call's thread, never the plug-in's workers.
struct UpdaterState {
    updater::UpdaterConfig config;
    std::shared_ptr<InstallerLauncher> launcher;
    UpdateTable updates;
    // Does not own the application: an update still running at exit keeps nothing alive.
    AppHandle app;
    // Installation calls that ended in a hand-over. They stay unanswered while the program
    // ends: an answer would let the page leave its "updating" state before its window goes.
    std::mutex handed_over_mutex;
    std::vector<Responder> handed_over;
};

// Reads its endpoints and public key from the plug-in settings when it is set up, and refuses
// a section it cannot read or an endpoint that is not HTTPS, which stops the start-up. Checks
// and installations run on threads of their own; the calls answer when they are done.
class UpdaterPlugin final : public Plugin {
  public:
    explicit UpdaterPlugin(std::shared_ptr<InstallerLauncher> launcher)
        : state_(std::make_shared<UpdaterState>()) {
        state_->launcher = launcher ? std::move(launcher) : desktop_package_launcher();
    }

    ~UpdaterPlugin() override { workers_.stop(); }

    std::string name() const override { return "updater"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        const auto& sections = app.context().plugins;
        const auto section = sections.find(name());
        auto settings = read_updater_settings(section == sections.end() ? Json() : section->second);
        if (!settings) return std::unexpected(settings_error(name(), settings.error()));
        auto& config = state_->config;
        config.settings = std::move(*settings);
        if (config.settings.low_speed_window) {
            config.limits.low_speed_window = *config.settings.low_speed_window;
        }
        config.current_version = app.package().version;
        config.package_name = app.package().system_package;
        config.user_agent =
            fmt::format("{}/{}", app.package().slug, config.current_version.to_string());
        state_->app = app;
        clear_old_downloads();
        return {};
    }

    bool handle(Invoke& call) override {
        if (call.cmd == "check") {
            check(call);
            return true;
        }
        if (call.cmd == "download_and_install") {
            download_and_install(call);
            return true;
        }
        return false;
    }

  private:
    // A handed-over installer is left for the installer to read; a day later it has long been
    // read. Off the caller's thread: the temporary folder may be large or slow.
    void clear_old_downloads() {
        workers_.spawn([state = state_](std::stop_token) {
            std::error_code ec;
            const auto root = updater::download_root(state->config, ec);
            if (ec) return;
            const auto removed = updater::remove_stale_downloads(root, std::chrono::hours(24));
            if (removed > 0) {
                log(Level::Info, "vexil::updater",
                    fmt::format("removed {} download folder(s) older than a day from {}", removed,
                                root.string()));
            }
        });
    }

    void check(Invoke& call) {
        workers_.spawn(
            [state = state_, responder = std::move(call.responder)](std::stop_token stop) mutable {
                auto found = updater::check_for_update(state->config, stop);
                if (!found) {
                    responder.reject(found.error());
                } else if (!*found) {
                    responder.resolve(nullptr);
                } else {
                    const auto rid = state->updates.add(**found);
                    responder.resolve(updater::update_record(**found, rid));
                }
            });
    }

    void download_and_install(Invoke& call) {
        const std::string command = "plugin:updater|download_and_install";
        const auto rid = read_arg<std::uint64_t>(call, command, "rid");
        if (!rid) return call.responder.reject(rid.error());
        const auto channel = read_arg<std::uint64_t>(call, command, "onEvent");
        if (!channel) return call.responder.reject(channel.error());
        auto update = state_->updates.find(*rid);
        if (!update) return call.responder.reject(fmt::format("resource id {} is invalid", *rid));

        // A document loaded after the call has other channel numbers: it gets none of these.
        workers_.spawn([state = state_, update = std::move(update),
                        send = call.app.channel_sender(call.window, *channel),
                        responder = std::move(call.responder)](std::stop_token stop) mutable {
            auto done =
                updater::download_and_install(state->config, *update, send, *state->launcher, stop);
            if (!done) return responder.reject(done.error());
            // The installer replaces this program: it ends as soon as the handler runs.
            {
                const std::lock_guard lock(state->handed_over_mutex);
                state->handed_over.push_back(std::move(responder));
            }
            state->app.exit(0);
        });
    }

    std::shared_ptr<UpdaterState> state_;
    updater::Workers workers_;
};

}  // namespace

std::unique_ptr<Plugin> plugins::updater(std::shared_ptr<InstallerLauncher> launcher) {
    return std::make_unique<UpdaterPlugin>(std::move(launcher));
}

}  // namespace vexil
