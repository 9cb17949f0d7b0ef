#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>
#include <vexil/log.hpp>
#include <vexil/plugins.hpp>

#include "plugins/log_file.hpp"
#include "temp_dir.hpp"
#include "test_app.hpp"

namespace fs = std::filesystem;

namespace {

using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;

void fill(const fs::path& p, std::size_t bytes) {
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

struct LimitCase {
    std::size_t existing;
    std::size_t record;
    std::size_t expected_size;  // after opening and writing the record
};

class LogFileLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(LogFileLimit, KeepsOneFileUnderTheLimit) {
    const auto [existing, record, expected] = GetParam();
    const auto path = unique_test_dir("log-limit") / "logs" / "青隼台.log";
    fs::create_directories(path.parent_path());
    if (existing > 0) fill(path, existing);
    auto file = vexil::SizeLimitedFile::open(path, 40000);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->write(std::string(record, 'r')).has_value());
    EXPECT_EQ(fs::file_size(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LogFileLimit,
    testing::Values(LimitCase{39990, 20, 20},     // would pass the limit: begun afresh
                    LimitCase{39980, 20, 40000},  // reaches it exactly: appended
                    LimitCase{0, 10000, 10000},   // a quarter of the limit: whole
                    LimitCase{0, 40001, 10000},   // longer: cut to a quarter
                    LimitCase{40000, 10, 10},     // at the limit when opened: begun afresh
                    LimitCase{39999, 1, 40000},   // just under it when opened: appended
                    LimitCase{50000, 5, 5}));

// One huge record (the update check's, with long release notes) used to start the file afresh
// and fill it alone, so the history was lost.
TEST(LogFile, ARecordOverTheLimitIsCutWithAMarkerAndTheEarlierRecordsStay) {
    const auto path = unique_test_dir("log-cut") / "a.log";
    auto file = vexil::SizeLimitedFile::open(path, 40000);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->write("first\n").has_value());
    std::string huge = "[INFO] notes ";
    for (int i = 0; i < 600000; ++i) huge += "青";  // three bytes each
    ASSERT_TRUE(file->write(huge + "\n").has_value());
    ASSERT_TRUE(file->write("after\n").has_value());

    const auto text = read_file(path);
    ASSERT_TRUE(text.starts_with("first\n[INFO] notes 青")) << text.substr(0, 100);
    EXPECT_TRUE(text.ends_with(" bytes]\nafter\n"));
    const auto marker = text.rfind("… [cut ");
    ASSERT_NE(marker, std::string::npos);
    const auto kept = text.substr(6, marker - 6);
    const auto cut = std::stoul(text.substr(marker + std::string("… [cut ").size()));
    EXPECT_EQ(kept.size() + cut, huge.size());
    EXPECT_EQ((kept.size() - std::string("[INFO] notes ").size()) % 3, 0u) << "a character split";
    EXPECT_LE(text.size() - 6 - 6, 10000u);
}

TEST(LogFile, FolderThatCannotBeMadeFails) {
    const auto dir = unique_test_dir("log-blocked");
    fill(dir / "logs", 3);  // a file where the folder should be
    auto file = vexil::SizeLimitedFile::open(dir / "logs" / "a.log", 40000);
    ASSERT_FALSE(file.has_value());
    EXPECT_NE(file.error().find("cannot create log folder"), std::string::npos) << file.error();
}

// Something other than a regular file at the log's path is refused at once: a FIFO without a
// reader used to block the open, and with it the whole start-up, for ever.
TEST(LogFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const auto dir = unique_test_dir("log-special");
    const auto fifo = dir / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir / "folder.log";
    fs::create_directories(folder);

    for (const auto& path : {fifo, folder}) {
        auto opening = std::async(std::launch::async,
                                  [&] { return vexil::SizeLimitedFile::open(path, 40000); });
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked open go, so the failure is reported rather than the run hanging.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            opening.wait();
            ::close(reader);
            FAIL() << "opening " << path << " blocked";
        }
        const auto file = opening.get();
        ASSERT_FALSE(file.has_value()) << path;
        EXPECT_EQ(file.error(), "cannot open log file " + path.string() + ": not a regular file");
    }

    // A FIFO that has a reader would take the records away from the file: refused as well.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto file = vexil::SizeLimitedFile::open(fifo, 40000);
    ::close(reader);
    ASSERT_FALSE(file.has_value());
    EXPECT_NE(file.error().find("not a regular file"), std::string::npos) << file.error();
}

// Records written after the log's file or its whole folder was deleted land in a new file at the
// same place, not in the deleted one and not nowhere.
TEST(LogFile, MakesTheFileAndFolderAgainAfterTheyWereDeleted) {
    const auto dir = unique_test_dir("log-deleted");
    const auto path = dir / "logs" / "a.log";
    auto file = vexil::SizeLimitedFile::open(path, 40000);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->write("first\n").has_value());

    fs::remove(path);
    ASSERT_TRUE(file->write("second\n").has_value());
    EXPECT_EQ(read_file(path), "second\n");

    fs::remove_all(dir / "logs");
    ASSERT_TRUE(file->write("third\n").has_value());
    ASSERT_TRUE(file->write("fourth\n").has_value());
    EXPECT_EQ(read_file(path), "third\nfourth\n");
}

class LogPluginTest : public testing::Test {
  protected:
    void SetUp() override {
        data_ = unique_test_dir("log-plugin");
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
    }
    void TearDown() override { vexil::set_log_sink({}); }
    fs::path log_path() const { return data_ / "com.kestrel-pad.app" / "logs" / "青隼台.log"; }
    fs::path data_;
};

TEST_F(LogPluginTest, PageRecordsGoToTheFileInTheLineFormat) {
    auto plugin = vexil::plugins::log();
    kestrel::testing::TestApp app;
    ASSERT_TRUE(plugin->initialize(app.handle()).has_value());

    const auto call = [&](vexil::Json args) {
        vexil::Invoke invoke{"log", std::move(args), "main", "", app.handle(), {}};
        std::optional<vexil::Json> answer;
        invoke.responder = vexil::Responder([&](bool ok, vexil::Json v) {
            answer = vexil::Json{{"ok", ok}, {"v", v}};
        });
        EXPECT_TRUE(plugin->handle(invoke));
        return *answer;
    };
    EXPECT_EQ(call({{"level", 3}, {"message", "应用启动"}, {"location", "http://x/main.js:1:2"}}),
              (vexil::Json{{"ok", true}, {"v", nullptr}}));
    EXPECT_EQ(call({{"level", 5}, {"message", "bad"}})["ok"], true);
    EXPECT_EQ(call({{"level", 1}, {"message", "fine"}})["ok"], true);
    EXPECT_EQ(call({{"level", 9}, {"message", "x"}})["ok"], false);
    EXPECT_EQ(call({{"message", "x"}})["v"],
              "invalid args `level` for command `plugin:log|log`: command plugin:log|log missing "
              "required key level");

    const std::string text = read_file(log_path());
    const std::regex line(
        R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[([^\]]*)\]\[([A-Z]+)\] (.*))");
    std::vector<std::string> seen;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        seen.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"webview:http://x/main.js:1:2|INFO|应用启动",
                                              "webview|ERROR|bad", "webview|TRACE|fine"}));
}

TEST_F(LogPluginTest, RecordsFromManyThreadsAreWrittenWhole) {
    auto plugin = vexil::plugins::log();
    kestrel::testing::TestApp app;
    ASSERT_TRUE(plugin->initialize(app.handle()).has_value());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                vexil::log(vexil::Level::Debug, "vexil::test",
                           fmt::format("thread {} record {} {}", t, i, std::string(40, 'z')));
            }
        });
    }
    for (auto& th : threads) th.join();
    std::istringstream lines(read_file(log_path()));
    int count = 0;
    for (std::string l; std::getline(lines, l); ++count) {
        EXPECT_TRUE(std::regex_match(
            l, std::regex(
                   R"(\[[-0-9]+\]\[[:0-9]+\]\[vexil::test\]\[DEBUG\] thread \d record \d+ z{40})")))
            << l;
    }
    EXPECT_GT(count, 0);
    EXPECT_LE(fs::file_size(log_path()), 40000u);
}

}  // namespace
