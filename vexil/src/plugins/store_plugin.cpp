/*
 * Answers the write and read commands: arguments are checked on the calling thread, and the file
 * work goes to a queue with a thread of its own. `initialize` has to run first, as it settles the
 * folder and creates the queue; until then both commands are rejected. The call's responder moves
 * into the queued job, so the answer comes from there once the file work is done. Reads go through
 * the same queue as writes, which lets a read see the writes asked for before it.
 */
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "plugins/store_files.hpp"
#include "plugins/store_format.hpp"
#include "plugins/store_queue.hpp"
#include "vexil/args.hpp"
#include "vexil/environment.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// The full command names are passed along when arguments are read and appear in the errors built
// here; `handle` matches the short names.
constexpr std::string_view kWrite = "plugin:store|write";
constexpr std::string_view kRead = "plugin:store|read";
// Counts the leading letter too, hence the "at most 63" that may follow it in the message of
// `read_key`.
constexpr std::size_t kMaxKey = 64;

// `key` is the name of the argument at fault, such as "text" or "newerThan", not a key of the
// store.
std::string invalid(std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// Plain ranges do not depend on the locale, and a negative `char` from a multi-byte character
// simply fails them.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Keys name files, so only a letter followed by letters, digits, `_` and `-`: no separators,
// no dots, nothing hidden.
std::expected<std::string, std::string> read_key(const Invoke& call, std::string_view command) {
    auto key = read_arg<std::string>(call, command, "key");
    if (!key) return key;
    const auto fits = [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    // Emptiness is tested first because `front()` needs a character. "notes-2" passes; "2notes",
    // "a.b" and "a/b" do not.
    if (key->empty() || key->size() > kMaxKey || !is_ascii_letter(key->front()) ||
        !std::ranges::all_of(*key, fits)) {
        return std::unexpected(invalid(command, "key",
                                       "a key is an ASCII letter followed by at most 63 ASCII "
                                       "letters, digits, `_` or `-`"));
    }
    return key;
}

// Moved out of the arguments rather than copied: it may be tens of megabytes, and this runs on
// the event loop.
std::expected<std::string, std::string> take_text(Invoke& call, std::string_view command) {
    auto text = [&]() -> std::expected<std::string, std::string> {
        auto* args = std::get_if<Json>(&call.body);
        if (args && args->is_object()) {
            const auto it = args->find("text");
            // Leaves the argument in the call moved from, so nothing may read "text" from it
            // afterwards.
            if (it != args->end() && it->is_string()) return std::move(it->get_ref<std::string&>());
        }
        return read_arg<std::string>(call, command, "text");  // its words for what is wrong
    }();
    // Refused before anything is queued: 67108864 bytes pass, one more does not.
    if (text && text->size() > store::kMaxTextBytes) {
        return std::unexpected(invalid(command, "text",
                                       fmt::format("{} bytes, more than the {} a copy holds",
                                                   text->size(), store::kMaxTextBytes)));
    }
    return text;
}

// None when absent or null.
std::expected<std::optional<std::uint64_t>, std::string> read_newer_than(const Invoke& call) {
    const auto* args = std::get_if<Json>(&call.body);
    // A body that is not a JSON object counts as having no bound; only a value that is present and
    // does not read as an unsigned number is an error.
    if (!args || !args->is_object()) return std::nullopt;
    const auto it = args->find("newerThan");
    if (it == args->end() || it->is_null()) return std::nullopt;
    auto n = read_arg<std::uint64_t>(call, kRead, "newerThan");
    if (!n) return std::unexpected(n.error());
    return *n;
}

// Gives null when the key has no copy file, otherwise an object: generation and source if a copy
// verified, problems if a file failed. Both kinds appear together when the previous copy stands in
// for a bad current one.
Json read_answer(store::CopyReading reading, std::optional<std::uint64_t> newer_than) {
    if (!reading.any_file) return nullptr;
    Json answer = Json::object();
    // With `newer_than` 5, generation 6 is sent with its text, while generation 5 or 4 is sent
    // with only its number and source.
    if (auto& found = reading.found) {
        answer["generation"] = found->generation;
        answer["source"] = found->previous ? "previous" : "current";
        // A page whose own storage is as new needs no text, which may be megabytes.
        if (!newer_than || found->generation > *newer_than) answer["text"] = std::move(found->text);
    }
    if (!reading.problems.empty()) answer["problems"] = reading.problems;
    return answer;
}

// Keeps opaque texts under keys in files of a folder, durably; see plugins.hpp.
class StorePlugin final : public Plugin {
  public:
    explicit StorePlugin(std::optional<std::filesystem::path> folder)
        : folder_(std::move(folder)) {}

    std::string name() const override { return "store"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        // A folder given to the constructor is kept; the default needs the application's
        // identifier, which is first at hand here.
        if (!folder_) folder_ = app_data_dir(app.context().config.identifier);
        try {
            // Keys whose current file this process wrote; only the queue's thread uses it.
            auto ours = std::make_shared<std::set<std::string, std::less<>>>();
            // The lambda is not mutable, so its captures are const; holding the set through a
            // pointer is what lets it still be changed.
            queue_.emplace([folder = *folder_, ours](const std::string& key,
                                                     std::uint64_t generation,
                                                     const std::string& text) {
                auto written =
                    store::write_copy(folder, key, generation, text, ours->contains(key));
                // Only a successful write marks the key, so the current file is checked on each
                // write of a key until one has succeeded in this process.
                if (written) ours->insert(key);
                return written;
            });
        } catch (const std::system_error& e) {
            // `queue_` is left empty when `emplace` throws, so later calls are rejected by
            // `handle`.
            return std::unexpected(fmt::format("cannot start the store's thread: {}", e.what()));
        }
        return {};
    }

    bool handle(Invoke& call) override {
        // False means the command is not one of ours and was left unanswered. True is returned for
        // a rejected call as well, since it has had its answer.
        if (call.cmd != "write" && call.cmd != "read") return false;
        if (!queue_) {
            call.responder.reject("the store is not set up");
            return true;
        }
        if (call.cmd == "write")
            write(call);
        else
            read(call);
        return true;
    }

  private:
    // All arguments are read before the responder is moved away, so a bad one is rejected at once
    // and nothing is queued.
    void write(Invoke& call) {
        auto key = read_key(call, kWrite);
        if (!key) return call.responder.reject(key.error());
        const auto generation = read_arg<std::uint64_t>(call, kWrite, "generation");
        if (!generation) return call.responder.reject(generation.error());
        auto text = take_text(call, kWrite);
        if (!text) return call.responder.reject(text.error());
        // The outcome may be that of a later write of the same key. If generation 4 is still
        // waiting when generation 5 is asked for, only 5 is written and both calls get its result.
        queue_->write(std::move(*key), *generation, std::move(*text),
                      [responder = std::move(call.responder)](
                          const store::WriteQueue::Outcome& outcome) mutable {
                          if (outcome)
                              responder.resolve(nullptr);
                          else
                              responder.reject(outcome.error());
                      });
    }

    void read(Invoke& call) {
        auto key = read_key(call, kRead);
        if (!key) return call.responder.reject(key.error());
        // Two layers: the outer one carries an argument error, the inner one tells whether a bound
        // was given at all.
        const auto newer_than = read_newer_than(call);
        if (!newer_than) return call.responder.reject(newer_than.error());
        // Everything the task needs is captured by value, because it runs on the queue's thread
        // after this method may have returned.
        queue_->run([folder = *folder_, key = std::move(*key), newer_than = *newer_than,
                     responder = std::move(call.responder)]() mutable {
            responder.resolve(read_answer(store::read_copy(folder, key), newer_than));
        });
    }

    std::optional<std::filesystem::path> folder_;
    // Last: it finishes its queued writes, which use the folder, before anything else goes.
    std::optional<store::WriteQueue> queue_;
};

}  // namespace

std::unique_ptr<Plugin> plugins::store(std::optional<std::filesystem::path> folder) {
    return std::make_unique<StorePlugin>(std::move(folder));
}

}  // namespace vexil
