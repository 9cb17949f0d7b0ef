/*
 * Checks a store that keeps texts under keys, each as a current and a previous copy, from the
 * bytes of a file up to the running program. The first tests take the file format and the write
 * queue alone, the next ones hand calls straight to the plug-in, and the last sends them from the
 * pages of an application. Writes are answered asynchronously, so the tests collect answers
 * through futures, a recorder or the call's number and compare them with an expected JSON value.
 * Tests that damage or inspect files wait for the answer to a write before they touch its copy.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vexil/plugins.hpp>

#include "plugin_app.hpp"
#include "plugins/store_files.hpp"
#include "plugins/store_format.hpp"
#include "plugins/store_queue.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace store = vexil::store;
using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;
using vexil::Json;

// An upper bound and not a delay: a wait ends as soon as its answer is there, and a lost answer
// becomes a failed check.
constexpr auto kWait = std::chrono::seconds(10);

// A command without a result answers null, so a successful write compares equal to ok(nullptr).
Json ok(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }
Json refused(const std::string& error) { return {{"ok", false}, {"error", error}}; }

// A page's answer without its call number, in the shape of ok() and refused().
Json outcome(Json answer) {
    // The number differs from call to call, so it has to go before two answers can be compared as
    // whole values.
    answer.erase("type");
    answer.erase("id");
    return answer;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---- the file format ----------------------------------------------------------------------

TEST(StoreFormat, AWrittenCopyVerifiesAndEveryChangedMissingOrExtraByteFails) {
    const std::string text = "{\"q\":[\"写报告\"]}\n";
    // The header is computed from the generation and the text, and the text follows it unchanged.
    const std::string file = store::copy_header(42, text) + text;
    const auto layout = store::verify_copy(file);
    ASSERT_TRUE(layout.has_value()) << layout.error();
    EXPECT_EQ(layout->generation, 42u);
    EXPECT_EQ(file.substr(layout->text_offset), text);

    for (std::size_t i = 0; i < file.size(); ++i) {
        // XOR with a nonzero mask always changes the byte, once in its lowest and once in its
        // highest bit, so no round tests an undamaged file.
        for (const char flip : {'\x01', '\x80'}) {
            std::string damaged = file;
            damaged[i] = static_cast<char>(damaged[i] ^ flip);
            EXPECT_FALSE(store::verify_copy(damaged).has_value()) << "byte " << i;
        }
        // The cuts run from the empty file at 0 to the file without its last byte.
        EXPECT_FALSE(store::verify_copy(file.substr(0, i)).has_value()) << "cut at " << i;
    }
    EXPECT_FALSE(store::verify_copy(file + " ").has_value());
}

// ---- the queue ------------------------------------------------------------------------------

// Waits until `count` answers have been recorded.
class Recorder {
  public:
    void add(std::string entry) {
        const std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }
    // On a timeout this gives the entries that did come, so callers must check the size or
    // content. The result is a copy made under the lock, because other threads may still add
    // entries.
    std::vector<std::string> wait(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kWait, [&] { return entries_.size() >= count; });
        return entries_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

std::string describe(const store::WriteQueue::Outcome& outcome) {
    return outcome ? "ok" : outcome.error();
}

// While generation 0 is held, generations 1 to 10 of `a` shrink to one waiting write, and so do
// the three of `full`. Generation 11 then takes the place of that waiting write of `a`, ahead of
// the read. Sixteen requests, counting the read, thus lead to four steps.
TEST(StoreQueue, AWaitingWriteGivesWayToTheLatestOfItsKeyAndItsCallersShareTheOutcome) {
    // Both recorders are declared outside the block of the queue, so they outlive the callbacks
    // that refer to them.
    Recorder carried_out;
    Recorder answers;
    std::promise<void> started;
    std::promise<void> release;
    {
        // A shared future keeps the callable copyable, which a plain future as a capture would
        // not.
        store::WriteQueue queue([&, released = release.get_future().share()](
                                    const std::string& key, std::uint64_t generation,
                                    const std::string& text) -> store::WriteQueue::Outcome {
            carried_out.add(fmt::format("{} {} {}", key, generation, text));
            if (generation == 0) {
                // Generation 0 is written once, so the promise is set once; setting it again would
                // throw. The wait then holds the queue until the test has lined up the rest.
                started.set_value();
                released.wait();
            }
            // The error of the one write carried out for this key must reach all three of its
            // callers.
            if (key == "full") return std::unexpected("No space left on device");
            return {};
        });
        const auto write = [&](std::string key, std::uint64_t generation) {
            const auto name = fmt::format("{} {}", key, generation);
            queue.write(
                key, generation, "t" + std::to_string(generation),
                [&answers, name](const auto& o) { answers.add(name + ": " + describe(o)); });
        };
        write("a", 0);
        started.get_future().wait();  // the first write runs; the rest wait behind it
        for (int g = 1; g <= 10; ++g) write("a", g);
        queue.run([&] { carried_out.add("read"); });
        for (int g = 1; g <= 3; ++g) write("full", g);
        write("a", 11);
        release.set_value();
        // Twelve writes of `a`, 0 to 11, and three of `full` make 15 answers, replaced writes
        // included. Waiting inside the block shows that they come without the queue being
        // destroyed.
        ASSERT_EQ(answers.wait(15).size(), 15u);
    }
    // The read queued after a's writes sees a's latest, which took the waiting write's place.
    EXPECT_EQ(carried_out.wait(4),
              (std::vector<std::string>{"a 0 t0", "a 11 t11", "read", "full 3 t3"}));
    // Only the set of answers matters here. Both lists are sorted as text, so "a 10" coming before
    // "a 2" does no harm.
    auto all = answers.wait(15);
    std::ranges::sort(all);
    std::vector<std::string> expected;
    for (int g = 0; g <= 11; ++g) expected.push_back(fmt::format("a {}: ok", g));
    for (int g = 1; g <= 3; ++g)
        expected.push_back(fmt::format("full {}: No space left on device", g));
    std::ranges::sort(expected);
    EXPECT_EQ(all, expected);
}

// The answer that held the last reference to the application ends the plug-in, and so the queue,
// on the queue's own thread: it must neither join itself nor drop what is still queued.
TEST(StoreQueue, GoingAwayFromWithinItsOwnAnswerFinishesTheRest) {
    Recorder carried_out;
    Recorder answers;
    std::promise<void> release;
    // Held by pointer so that the answer to the first write can destroy the queue.
    auto queue = std::make_unique<store::WriteQueue>(
        [&, released = release.get_future().share()](const std::string& key, std::uint64_t,
                                                     const std::string&) {
            // Holds the first write until the second is queued. Once the promise is set, later
            // waits return at once.
            released.wait();
            carried_out.add(key);
            return store::WriteQueue::Outcome{};
        });
    queue->write("a", 1, "", [&](const auto&) {
        queue.reset();
        answers.add("a");
    });
    // This must be queued before the release: afterwards the answer to `a` may empty the pointer
    // at any moment, and this line still goes through it.
    queue->write("b", 1, "", [&](const auto&) { answers.add("b"); });
    release.set_value();
    // `b` comes first because reset() returns only after the remaining write has been carried out
    // and answered, and `a` is recorded after reset().
    EXPECT_EQ(answers.wait(2), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(carried_out.wait(2), (std::vector<std::string>{"a", "b"}));
}

// ---- the plug-in, called directly -------------------------------------------------------------

class StorePlugin : public testing::Test {
  protected:
    // The parent folder is fresh but folder_ itself does not exist yet, so a test can tell from
    // its absence that nothing was written.
    void SetUp() override {
        folder_ = unique_test_dir("store") / "data";  // made by the first write
        plugin_ = vexil::plugins::store(folder_);
        ASSERT_TRUE(plugin_->initialize({}).has_value());
    }

    // Calls `cmd` and gives the future answer, shaped as ok() or refused().
    std::future<Json> post(const std::string& cmd, Json args) {
        // The answer may come from another thread after post() has returned, so the responder
        // shares ownership of the promise.
        auto answered = std::make_shared<std::promise<Json>>();
        auto future = answered->get_future();
        vexil::Invoke call{cmd,
                           std::move(args),
                           "main",
                           "",
                           {},
                           vexil::Responder([answered](bool okay, Json value) {
                               // A refusal must carry a string; get() throws on any other JSON
                               // type.
                               answered->set_value(okay ? ok(std::move(value))
                                                        : refused(value.get<std::string>()));
                           })};
        EXPECT_TRUE(plugin_->handle(call));
        return future;
    }

    // The timeout value has neither the shape of ok() nor that of refused(), so a missing answer
    // fails the comparison in the calling test.
    Json call(const std::string& cmd, Json args) {
        auto answer = post(cmd, std::move(args));
        if (answer.wait_for(kWait) != std::future_status::ready) return {{"timeout", true}};
        return answer.get();
    }

    Json write(const std::string& key, std::uint64_t generation, const std::string& text) {
        return call("write", {{"key", key}, {"generation", generation}, {"text", text}});
    }
    // With the default null the page claims to hold nothing, and the text is sent whatever its
    // generation.
    Json read(const std::string& key, Json newer_than = nullptr) {
        return call("read", {{"key", key}, {"newerThan", std::move(newer_than)}});
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    fs::path folder_;
    std::unique_ptr<vexil::Plugin> plugin_;
};

TEST_F(StorePlugin, KeepsTheCurrentAndThePreviousGenerationInPrivateFiles) {
    // A key that was never written is no error: the answer is null, even while the folder is still
    // missing.
    EXPECT_EQ(read("tasks"), ok(nullptr));
    ASSERT_EQ(write("tasks", 1, "一"), ok(nullptr));
    ASSERT_EQ(write("tasks", 2, "二"), ok(nullptr));

    EXPECT_EQ(read("tasks"), ok({{"generation", 2}, {"source", "current"}, {"text", "二"}}));
    // The text travels only when it is newer than what the page holds.
    EXPECT_EQ(read("tasks", 2), ok({{"generation", 2}, {"source", "current"}}));
    EXPECT_EQ(read("tasks", 1), ok({{"generation", 2}, {"source", "current"}, {"text", "二"}}));

    // The plug-in answers with the current copy, so the previous one is checked in its file.
    const auto previous = store::verify_copy(read_file(path("tasks.copy.previous")));
    ASSERT_TRUE(previous.has_value()) << previous.error();
    EXPECT_EQ(previous->generation, 1u);
    // Masking with perms::all leaves the nine access bits: 0700 for the folder and 0600 for the
    // file.
    EXPECT_EQ((fs::status(folder_).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ((fs::status(path("tasks.copy")).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    // Comparing the whole listing also shows that no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"tasks.copy", "tasks.copy.previous"}));
}

// One way to spoil the current copy. The reason serves twice: as the text expected in the reported
// problem, and to decide whether a damaged file must have been put aside.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
    std::string reason;  // empty: the file is gone, which is no problem
};

// `from_end` counts from 1, the last byte, and must not exceed the file's size.
void flip_byte(const fs::path& file, std::size_t from_end) {
    auto bytes = read_file(file);
    bytes[bytes.size() - from_end] ^= 0x01;
    write_bytes(file, bytes);
}

// StorePlugin is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would add a second Test base.
class StoreDamage : public StorePlugin, public testing::WithParamInterface<Damage> {};

TEST_P(StoreDamage, ADamagedCurrentCopyGivesWayToThePreviousOne) {
    // Writing generation 8 moves 7 to the previous copy, which gives the read below something to
    // fall back on.
    ASSERT_EQ(write("tasks", 7, "older"), ok(nullptr));
    ASSERT_EQ(write("tasks", 8, "newer"), ok(nullptr));
    const auto current = path("tasks.copy");
    GetParam().apply(current);

    Json expected = {{"generation", 7}, {"source", "previous"}, {"text", "older"}};
    if (!GetParam().reason.empty()) {
        expected["problems"] = {
            fmt::format("cannot read the copy {}: {}", current.string(), GetParam().reason)};
    }
    EXPECT_EQ(read("tasks"), ok(expected));

    // The next start's first write keeps the sound previous copy, and the damaged one aside.
    plugin_ = vexil::plugins::store(folder_);
    ASSERT_TRUE(plugin_->initialize({}).has_value());
    ASSERT_EQ(write("tasks", 9, "newest"), ok(nullptr));
    const auto previous = store::verify_copy(read_file(path("tasks.copy.previous")));
    ASSERT_TRUE(previous.has_value()) << previous.error();
    // Still 7: had the damaged generation 8 been moved here as usual, the last sound copy would
    // have been lost.
    EXPECT_EQ(previous->generation, 7u);
    EXPECT_EQ(fs::exists(path("tasks.copy.damaged")), !GetParam().reason.empty());
    EXPECT_EQ(read("tasks"), ok({{"generation", 9}, {"source", "current"}, {"text", "newest"}}));
}

// The text on disk is "newer", 5 bytes long, so cutting 3 bytes off the end leaves the "2 of 5" in
// the first reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreDamage,
    testing::Values(Damage{"truncated",
                           [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); },
                           "truncated: 2 of 5 bytes of text"},
                    Damage{"text_byte_flipped", [](const fs::path& p) { flip_byte(p, 1); },
                           "checksum mismatch"},
                    // "generation 8" read as 9 still parses: only the checksum can tell.
                    Damage{"generation_digit_flipped",
                           [](const fs::path& p) {
                               auto bytes = read_file(p);
                               // "generation " is 11 characters long, so this offset lands on the
                               // digit.
                               bytes[bytes.find("generation 8") + 11] = '9';
                               write_bytes(p, bytes);
                           },
                           "checksum mismatch"},
                    Damage{"not_a_copy", [](const fs::path& p) { write_bytes(p, "[]"); },
                           "bad header: not a copy file"},
                    Damage{"a_folder",
                           [](const fs::path& p) {
                               // The file has to go first, because a folder cannot be created
                               // under a name in use.
                               fs::remove(p);
                               fs::create_directory(p);
                           },
                           "not a regular file"},
                    Damage{"deleted", [](const fs::path& p) { fs::remove(p); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorePlugin, WhenNoCopyIsReadableOnlyTheProblemsAreAnswered) {
    ASSERT_EQ(write("tasks", 1, "one"), ok(nullptr));
    ASSERT_EQ(write("tasks", 2, "two"), ok(nullptr));
    // The second byte from the end is the "w" of "two", so the header stays intact and the
    // checksum alone gives the damage away.
    flip_byte(path("tasks.copy"), 2);
    fs::resize_file(path("tasks.copy.previous"), 20);  // the header cut short
    // Without a readable copy the answer is still a success, but it has no generation, source or
    // text. The problems are listed in the order current, then previous.
    EXPECT_EQ(read("tasks", 1),
              ok({{"problems",
                   {fmt::format("cannot read the copy {}: checksum mismatch",
                                path("tasks.copy").string()),
                    fmt::format("cannot read the copy {}: bad header: no generation line",
                                path("tasks.copy.previous").string())}}}));
}

// The process may write no more than `bytes` into any file while it lives; a write beyond fails
// with EFBIG instead of killing the process.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit drops, since its default action would end the process
    // at the first write that goes too far.
    explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit changes. The hard one stays as it was, so the destructor may raise
        // the soft limit again without privileges.
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Undone in reverse order: the limit is lifted while the signal is still ignored.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    void (*old_handler_)(int);
};

TEST_F(StorePlugin, AFailedWriteAnswersTheSystemsReasonAndChangesNoCopy) {
    ASSERT_EQ(write("tasks", 1, "one"), ok(nullptr));
    ASSERT_EQ(write("tasks", 2, "two"), ok(nullptr));
    // The raw bytes are kept, so the comparison at the end would notice any change to either file,
    // not just a different generation.
    const auto current = read_file(path("tasks.copy"));
    const auto previous = read_file(path("tasks.copy.previous"));
    const auto failure = [&](const std::string& reason) {
        return refused(
            fmt::format("cannot write the copy {}: {}", path("tasks.copy").string(), reason));
    };
    {
        // The 100000 bytes of text exceed the 4096 allowed. The block ends the limit before the
        // next steps write again.
        const FileSizeLimit limit(4096);  // the disk fills up in the middle of the text
        EXPECT_EQ(write("tasks", 3, std::string(100000, 'x')), failure("File too large"));
    }
    EXPECT_FALSE(fs::exists(path("tasks.copy.tmp")));

    // A folder with something in it now has the temporary file's name, so the next write fails
    // before it can begin a new one.
    fs::create_directories(path("tasks.copy.tmp") / "inside");
    EXPECT_EQ(write("tasks", 4, "four"),
              failure(fmt::format("cannot remove the stale temporary file {}: Is a directory",
                                  path("tasks.copy.tmp").string())));

    EXPECT_EQ(read_file(path("tasks.copy")), current);
    EXPECT_EQ(read_file(path("tasks.copy.previous")), previous);
    EXPECT_EQ(read("tasks"), ok({{"generation", 2}, {"source", "current"}, {"text", "two"}}));
}

// Sixty large writes are posted without waiting, so the plug-in is destroyed while work is likely
// still queued. Writes replaced by a later generation of their key must be answered as well.
TEST_F(StorePlugin, WritesStillQueuedWhenThePluginGoesAreFinishedAndAnswered) {
    std::vector<std::future<Json>> answers;
    const std::string bulk(200000, 'x');
    for (int g = 1; g <= 20; ++g) {
        for (const char* key : {"a", "b", "c"}) {
            answers.push_back(post(
                "write",
                {{"key", key}, {"generation", g}, {"text", fmt::format("{}{}{}", key, g, bulk)}}));
        }
    }
    plugin_.reset();
    for (auto& answer : answers) {
        // A wait of zero seconds only asks whether the answer is there: reset() must not return
        // before the whole queue has been answered.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(answer.get(), ok(nullptr));
    }
    for (const char* key : {"a", "b", "c"}) {
        // The plug-in is gone by now, so the copies are read straight from the folder.
        const auto reading = store::read_copy(folder_, key);
        ASSERT_TRUE(reading.found.has_value()) << key;
        EXPECT_EQ(reading.found->generation, 20u);
        EXPECT_EQ(reading.found->text, fmt::format("{}20{}", key, bulk));
    }
}

struct BadArgs {
    std::string cmd;
    Json args;
    std::string error;
};

class StoreArgs : public StorePlugin, public testing::WithParamInterface<BadArgs> {};

// Refusal must come before any work on disk: the fixture leaves the folder uncreated, and it must
// still be missing afterwards.
TEST_P(StoreArgs, AreRefusedWithoutTouchingAnyFile) {
    EXPECT_EQ(call(GetParam().cmd, GetParam().args), refused(GetParam().error));
    EXPECT_FALSE(fs::exists(folder_));
}

const std::string kBadKey =
    "a key is an ASCII letter followed by at most 63 ASCII letters, digits, `_` or `-`";

// Generation and text are valid, so the key is the one argument at fault. The message is formatted
// before `cmd` is moved into the result.
BadArgs bad_key(std::string cmd, const std::string& key) {
    Json args = {{"key", key}, {"generation", 1}, {"text", "t"}};
    auto error = fmt::format("invalid args `key` for command `plugin:store|{}`: {}", cmd, kBadKey);
    return {std::move(cmd), std::move(args), std::move(error)};
}

// The 65 letters are one more than the 1 + 63 a key may have; the other bad keys are empty, start
// with something other than a letter or contain a character outside the permitted set.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoreArgs,
    testing::Values(
        bad_key("write", "../x"), bad_key("write", "a/b"), bad_key("write", ""),
        bad_key("write", std::string(65, 'k')), bad_key("write", "1st"),
        bad_key("write", "tasks.copy"), bad_key("read", "../x"), bad_key("read", ".hidden"),
        BadArgs{"write",
                {{"key", "tasks"}, {"text", "t"}},
                "invalid args `generation` for command `plugin:store|write`: command "
                "plugin:store|write missing required key generation"},
        BadArgs{"write",
                {{"key", "tasks"}, {"generation", -1}, {"text", "t"}},
                "invalid args `generation` for command `plugin:store|write`: invalid value: "
                "integer `-1`, expected u64"},
        BadArgs{"write",
                {{"key", "tasks"}, {"generation", 1}, {"text", 5}},
                "invalid args `text` for command `plugin:store|write`: invalid type: integer "
                "`5`, expected a string"},
        BadArgs{"read",
                {{"key", "tasks"}, {"newerThan", "3"}},
                "invalid args `newerThan` for command `plugin:store|read`: invalid type: string "
                "\"3\", expected u64"}));

TEST_F(StorePlugin, TheLongestKeyAndTheLargestTextAreTakenAndNothingLonger) {
    // One letter and 63 dashes make 64 characters, the most the key rule admits.
    const std::string key = "K" + std::string(63, '-');
    // 64 << 20 is 67108864, exactly the limit named in the refusal below.
    std::string text(64 << 20, 'x');
    ASSERT_EQ(write(key, 1, text), ok(nullptr));
    // Comparing sizes keeps a failure from printing 64 MiB of text. The reference points into a
    // temporary answer that lives until the end of this statement.
    EXPECT_EQ(read(key, 0)["value"]["text"].get_ref<const std::string&>().size(), text.size());

    text.push_back('x');
    EXPECT_EQ(write(key, 2, text),
              refused("invalid args `text` for command `plugin:store|write`: 67108865 bytes, "
                      "more than the 67108864 a copy holds"));
}

// ---- the plug-in in the program ---------------------------------------------------------------

TEST(StoreInTheProgram, TheMainPageKeepsItsCopyInTheDataFolderAndTheFloatingClockMayNot) {
    const auto data = unique_test_dir("store-program");
    // Set before the plug-in and the application are made, so that their data folder lies in this
    // test's own directory. The 1 replaces a value already set.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::vector<std::unique_ptr<vexil::Plugin>> plugins;
    plugins.push_back(vexil::plugins::store());
    kestrel::testing::PluginApp app(std::move(plugins));

    // A burst, as a page saving at every keystroke: all answered, the last one kept.
    std::vector<std::int64_t> ids;
    // All fifty are posted before the first answer is awaited, so writes can pile up in the queue.
    for (int g = 1; g <= 50; ++g) {
        ids.push_back(app.post(
            "main", "plugin:store|write",
            {{"key", "quadrantTasks"}, {"generation", g}, {"text", "v" + std::to_string(g)}}));
    }
    for (const auto id : ids) {
        const auto answer = app.page("main").answer(id, kWait);
        ASSERT_TRUE(answer.has_value()) << id;
        EXPECT_EQ(outcome(*answer), ok(nullptr));
    }
    // `newerThan` is left out altogether here, which works like null: the text is sent.
    EXPECT_EQ(outcome(app.invoke("main", "plugin:store|read", {{"key", "quadrantTasks"}})),
              ok({{"generation", 50}, {"source", "current"}, {"text", "v50"}}));
    EXPECT_TRUE(fs::exists(data / "com.kestrel-pad.app" / "quadrantTasks.copy"));

    // The other page is refused both commands by name, whatever their arguments.
    for (const std::string cmd : {"plugin:store|write", "plugin:store|read"}) {
        EXPECT_EQ(
            outcome(app.invoke("可拖动番茄钟", cmd,
                               {{"key", "quadrantTasks"}, {"generation", 99}, {"text", "x"}})),
            refused(fmt::format("Command {} not allowed by ACL", cmd)));
    }
    // Generation 50 is still the current one, so the refused write of 99 left no trace, and a page
    // that already holds 50 gets no text.
    EXPECT_EQ(outcome(app.invoke("main", "plugin:store|read",
                                 {{"key", "quadrantTasks"}, {"newerThan", 50}})),
              ok({{"generation", 50}, {"source", "current"}}));
}

}  // namespace
