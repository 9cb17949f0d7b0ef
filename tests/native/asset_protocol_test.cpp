// The embedded front end and how a request to the shell's scheme is answered.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/assets.hpp"

namespace {

using vexil::AssetEntry;
using vexil::AssetResponse;
using vexil::AssetTable;
using vexil::Level;
using vexil::LogRecord;
using vexil::serve_asset;

// The origin plays two parts in these tests: url() puts it in front of each path, and serve_asset
// gets it as the origin that expect_ok wants back in Access-Control-Allow-Origin.
constexpr std::string_view kOrigin = "vexil://localhost";
// U+FFFD in UTF-8. It takes three bytes, which matters where a test cuts a message by byte length.
constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string url(std::string_view path) { return std::string(kOrigin) + std::string(path); }

LogRecord debug(std::string text) { return {Level::Debug, "vexil::manager", std::move(text)}; }

// Compresses in one call. `size` goes in as the capacity of `out` and comes back as the number of
// bytes written, so the buffer has to be cut to it: bytes left behind the stream would make it one
// of the overlong streams that the table refuses.
std::vector<std::uint8_t> brotli(std::string_view bytes) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
    std::size_t size = out.size();
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data()));
    out.resize(size);
    return out;
}

using Files = std::map<std::string, std::string>;

// A table of our own: file contents (compressed here) or raw stream bytes, by key.
class OwnTable {
  public:
    explicit OwnTable(const Files& files,
                      const std::map<std::string, std::vector<std::uint8_t>>& raw = {}) {
        // The raw streams go in first, so a key given in both arguments ends up with the
        // compressed file. The map also sorts by key, which gives the entries the same ascending
        // order that the embedded table is tested for.
        std::map<std::string, std::vector<std::uint8_t>> streams = raw;
        for (const auto& [key, bytes] : files) streams[key] = brotli(bytes);
        for (auto& [key, stream] : streams) {
            // Each key lives in a heap string of its own, so its characters keep their address
            // while keys_ grows. A short string stored directly in the vector would move with it.
            keys_.push_back(std::make_unique<std::string>(key));
            streams_.push_back(std::move(stream));
        }
        // Entries are made in a second pass, when keys_ and streams_ no longer change, so nothing
        // an entry refers to can move. Both vectors were filled in the same loop, so index i pairs
        // a key with its own stream.
        for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({*keys_[i], streams_[i]});
    }
    // Keep the OwnTable in a named local for as long as the table is in use, as the tests here do,
    // because the keys and streams belong to this object.
    AssetTable table() const { return AssetTable(entries_); }

  private:
    std::vector<std::unique_ptr<std::string>> keys_;
    std::vector<std::vector<std::uint8_t>> streams_;
    std::vector<AssetEntry> entries_;
};

const AssetTable& real() { return kestrel::config::asset_table(); }

// Finds a file whose name has a varying middle part, such as "/assets/main-*.js", and returns the
// first match in table order. Without a match it records a failure that doesn't stop the test and
// returns an empty key.
std::string real_key(std::string_view prefix, std::string_view suffix) {
    for (const AssetEntry& e : real().entries()) {
        if (e.key.starts_with(prefix) && e.key.ends_with(suffix)) return std::string(e.key);
    }
    ADD_FAILURE() << "no asset " << prefix << "*" << suffix;
    return {};
}

// A missing key becomes the text "<missing>", so a comparison with a served body fails with
// readable output and no empty optional is dereferenced.
std::string bytes_of(std::string_view key) { return real().get(key).value_or("<missing>"); }

void expect_ok(const AssetResponse& r, std::string_view type, const std::string& body) {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), type);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
    // Together with the two checks above, the count of two rules out any further header, including
    // the policy header named below.
    EXPECT_EQ(r.headers.size(), 2u);
    EXPECT_FALSE(r.header("Content-Security-Policy"));
    EXPECT_EQ(r.body, body);
}

// --- the embedded table ------------------------------------------------------------------

TEST(AssetTable, HoldsTheBuiltFrontEndExactlyAndInKeyOrder) {
    const auto entries = real().entries();
    std::map<std::string, int> kinds;
    for (const AssetEntry& e : entries) {
        const std::string key(e.key);
        // "/assets/" fills positions 0 to 7, so a search from 8 finds a slash only if the file
        // lies in a deeper folder. Such a file is counted under no kind.
        const bool in_assets = key.starts_with("/assets/") && key.find('/', 8) == std::string::npos;
        // The search starts at 1 to step over the leading slash that every key needs; any other
        // slash means a folder.
        const bool at_root = key.find('/', 1) == std::string::npos;
        if (key.ends_with(".html") && at_root) ++kinds["html"];
        if (key.ends_with(".js") && in_assets) ++kinds["js"];
        if (key.ends_with(".css") && in_assets) ++kinds["css"];
        if (key.ends_with(".png") && at_root) ++kinds["png"];
        if (key.ends_with(".svg") && at_root) ++kinds["svg"];

        // Every stream decompresses to the file that Vite wrote.
        const std::filesystem::path file = std::filesystem::path(KESTREL_SOURCE_DIR "/dist") /
                                           std::filesystem::path(key.substr(1));
        // Needs the built front end in dist under the source directory. A table embedded from an
        // older build than the one on disk fails the comparison below.
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string on_disk{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(real().get(key), on_disk) << key;
        EXPECT_TRUE(real().contains(key));
    }
    // The suffixes exclude each other, so an entry counts for one kind at most. As 6 + 6 + 8 + 3 +
    // 2 = 25, the two checks together prove that no entry lies outside these kinds and places.
    // Adding a file to the front end means changing both.
    EXPECT_EQ(entries.size(), 25u);
    EXPECT_EQ(kinds, (std::map<std::string, int>{
                         {"css", 6}, {"html", 6}, {"js", 8}, {"png", 3}, {"svg", 2}}));
    EXPECT_TRUE(std::ranges::is_sorted(entries, std::ranges::less{}, &AssetEntry::key));
    // In a sorted range equal keys are neighbours, so finding no equal pair means that no key
    // occurs twice.
    EXPECT_TRUE(std::ranges::adjacent_find(entries, {}, &AssetEntry::key) == entries.end());
    for (const char* page : {"/index.html", "/pomodoro.html", "/pure-countdown.html",
                             "/simple-timer.html", "/auto-timer.html", "/draggable-pomodoro.html",
                             "/qywx.png", "/vite.svg", "/c1.png", "/e1.png", "/vexil.svg"}) {
        EXPECT_TRUE(real().contains(page)) << page;
    }
    EXPECT_FALSE(real().get("/missing.png"));
    // Keys carry their leading slash, and the lookup doesn't add one.
    EXPECT_FALSE(real().contains("index.html"));
}

TEST(AssetTable, ImagesHaveTheirSizes) {
    // Width and height sit big-endian at bytes 16..23 of a PNG (its IHDR chunk).
    const auto size_of = [](std::string_view key) {
        const std::string png = bytes_of(key);
        // Builds the number from the highest byte down: 00 00 03 22 gives 3 * 256 + 34 = 802. The
        // cast to an unsigned byte is needed because a plain char above 0x7F may be negative, and
        // its sign bits would overwrite the bytes already shifted in.
        const auto be32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(png[at + i]);
            return v;
        };
        // The last byte read is number 23, so the length check keeps both reads in range. For a
        // missing image, bytes_of gives nine characters and the result is 0 by 0, which fails the
        // comparison.
        return png.size() > 24 ? std::pair{be32(16), be32(20)} : std::pair{0u, 0u};
    };
    EXPECT_EQ(size_of("/qywx.png"), std::pair(235u, 231u));
    EXPECT_EQ(size_of("/c1.png"), std::pair(802u, 632u));
    EXPECT_EQ(size_of("/e1.png"), std::pair(802u, 632u));
}

TEST(AssetTable, BrokenTruncatedOrOverlongStreamsGiveNothing) {
    const std::vector<std::uint8_t> good = brotli("hello, world");
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> overlong = good;
    // One byte after a complete stream is enough to have the whole entry refused, even though the
    // text before it could be decoded.
    overlong.push_back(0);
    const OwnTable own({{"/ok.txt", "hello, world"}, {"/big.txt", std::string(1 << 20, 'a')}},
                       {{"/garbage", {0xff, 0xff, 0xff, 0xff}},
                        {"/truncated", truncated},
                        {"/overlong", overlong}});
    const AssetTable t = own.table();
    EXPECT_EQ(t.get("/ok.txt"), "hello, world");
    // Output far larger than the stream: the buffer has to grow many times.
    EXPECT_EQ(t.get("/big.txt"), std::string(1 << 20, 'a'));
    EXPECT_FALSE(t.get("/garbage"));
    EXPECT_FALSE(t.get("/truncated"));
    EXPECT_FALSE(t.get("/overlong"));
    // contains() looks at the key alone, so it can be true where get() gives nothing. Callers
    // can't take it as a promise of content.
    EXPECT_TRUE(t.contains("/garbage"));
    EXPECT_FALSE(t.get("/ok.tx"));
    // The explicit length of 8 keeps the NUL after the seven characters of the name. It must count
    // as part of the key and not end it.
    EXPECT_FALSE(t.get(std::string_view("/ok.txt\0", 8)));
}

// --- serving the real front end ------------------------------------------------------------

TEST(AssetProtocol, RootAndOriginAloneGiveTheMainPage) {
    // Query and fragment are cut off before the path is looked at, so all four addresses leave an
    // empty path. That becomes index.html before the lookup, which is why no fallback is recorded.
    for (const std::string& address : {url("/"), url(""), url("?a=1"), url("/#top")}) {
        SCOPED_TRACE(address);
        const AssetResponse r = serve_asset(real(), address, kOrigin);
        expect_ok(r, "text/html", bytes_of("/index.html"));
        EXPECT_TRUE(r.records.empty());
    }
}

TEST(AssetProtocol, ScriptsStylesAndImagesByPathWithQueryFragmentEscapesAndSeparators) {
    const std::string js = real_key("/assets/main-", ".js");
    const std::string css = real_key("/assets/main-", ".css");
    // Drops the eight characters of "/assets/", so that the rows below can spell the folder and
    // its separator in other ways.
    const std::string js_name = js.substr(8);
    const std::string css_name = css.substr(8);
    // Escapes are decoded before the path is split, so %2F and %5C separate like the characters
    // they stand for, and %61 is a plain "a". Backslashes count as slashes, runs of separators
    // shrink to one and a trailing one is dropped. In "#x?v=1" the fragment begins first, so the
    // question mark belongs to it.
    const struct {
        std::string address;
        std::string key;
        std::string_view type;
    } cases[] = {
        {url(js + "?v=1#x"), js, "text/javascript"},
        {url(js + "#x?v=1"), js, "text/javascript"},
        {url("/assets%2F" + css_name), css, "text/css"},
        {url("/assets%2f" + css_name + "/"), css, "text/css"},
        {url("/assets\\" + js_name), js, "text/javascript"},
        {url("/assets%5C" + js_name), js, "text/javascript"},
        {url("//assets//\\" + js_name), js, "text/javascript"},
        {url("/%61ssets/" + js_name), js, "text/javascript"},
        {url("/vexil.svg"), "/vexil.svg", "image/svg+xml"},
        {url("/vite.svg"), "/vite.svg", "image/svg+xml"},
        {url("/qywx.png"), "/qywx.png", "image/png"},
        {url("/c1.png"), "/c1.png", "image/png"},
        {url("/pure-countdown.html"), "/pure-countdown.html", "text/html"},
        {url("/index.html/"), "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const AssetResponse r = serve_asset(real(), c.address, kOrigin);
        expect_ok(r, c.type, bytes_of(c.key));
        // No record means that the first lookup hit; a page reached through a fallback would leave
        // one.
        EXPECT_TRUE(r.records.empty());
    }
}

TEST(AssetProtocol, PageWithoutExtensionFallsBackToHtmlAfterOneRecord) {
    for (const std::string& address : {url("/pomodoro"), url("/pomodoro?x"), url("/pomodoro/")}) {
        SCOPED_TRACE(address);
        const AssetResponse r = serve_asset(real(), address, kOrigin);
        expect_ok(r, "text/html", bytes_of("/pomodoro.html"));
        // The record names the cleaned path, without leading or trailing slash and without the
        // query, so all three addresses give the same text.
        EXPECT_EQ(r.records,
                  std::vector{debug("Asset `pomodoro` not found; fallback to pomodoro.html")});
    }
}

TEST(AssetProtocol, UnknownPathGetsTheMainPageAfterThreeRecords) {
    const AssetResponse r = serve_asset(real(), url("/missing.png"), kOrigin);
    // The extension says nothing known; the bytes' HTML signature decides.
    expect_ok(r, "text/html", bytes_of("/index.html"));
    // The order of the attempts is the path itself, path.html, path/index.html and index.html,
    // with one record for each step onwards. The answer is still 200, so a page can't tell a
    // missing image by its status.
    EXPECT_EQ(r.records,
              (std::vector{debug("Asset `missing.png` not found; fallback to missing.png.html"),
                           debug("Asset `missing.png` not found; fallback to "
                                 "missing.png/index.html"),
                           debug("Asset `missing.png` not found; fallback to index.html")}));
}

TEST(AssetProtocol, AddressOutsideTheOriginServesTheMainPage) {
    // The table does hold /qywx.png, but the path of a foreign address is not used: the main page
    // comes back, and without a fallback record.
    const AssetResponse r = serve_asset(real(), "https://example.org/qywx.png", kOrigin);
    expect_ok(r, "text/html", bytes_of("/index.html"));
    EXPECT_TRUE(r.records.empty());
}

// --- serving tables of our own ---------------------------------------------------------------

TEST(AssetProtocol, NothingToServeAnswers500WithTheRecords) {
    // One table has the main page with a stream that doesn't decompress, the other has no entry at
    // all. Both must give the same answer.
    const OwnTable broken({}, {{"/index.html", {0x12, 0x34, 0x56}}});
    const OwnTable empty({});
    for (const AssetTable& t : {broken.table(), empty.table()}) {
        const AssetResponse r = serve_asset(t, url("/a/b?q"), kOrigin);
        EXPECT_EQ(r.status, 500);
        // Written in lower case here and as "Content-Type" in expect_ok: header names are found
        // regardless of case.
        EXPECT_EQ(r.header("content-type"), "text/plain");
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
        EXPECT_EQ(r.body, "asset not found: a/b");
        // Three fallback records and the final error make four. The assertion is fatal because the
        // next lines index into the vector.
        ASSERT_EQ(r.records.size(), 4u);
        EXPECT_EQ(r.records[2], debug("Asset `a/b` not found; fallback to index.html"));
        EXPECT_EQ(r.records[3],
                  (LogRecord{Level::Error, "vexil::manager", "asset not found: a/b"}));
    }
    EXPECT_EQ(serve_asset(empty.table(), url("/"), kOrigin).body, "asset not found: index.html");
}

TEST(AssetProtocol, BrokenEntryIsSkippedLikeAMissingOne) {
    const OwnTable own(
        {{"/index.html", "<!doctype html><p>main</p>"}, {"/docs/index.html", "<html><p>docs</p>"}},
        {{"/pomodoro.html", {0xde, 0xad}}, {"/docs", {0xbe, 0xef}}});
    // The broken page is passed over, then pomodoro.html.html and pomodoro.html/index.html are
    // missing, and index.html answers: three records.
    const AssetResponse page = serve_asset(own.table(), url("/pomodoro.html"), kOrigin);
    expect_ok(page, "text/html", "<!doctype html><p>main</p>");
    EXPECT_EQ(page.records.size(), 3u);

    // Here the search ends one step earlier, at docs/index.html, so there are two records and the
    // main page is not touched.
    const AssetResponse folder = serve_asset(own.table(), url("/docs"), kOrigin);
    expect_ok(folder, "text/html", "<html><p>docs</p>");
    EXPECT_EQ(folder.records,
              (std::vector{debug("Asset `docs` not found; fallback to docs.html"),
                           debug("Asset `docs` not found; fallback to docs/index.html")}));
}

TEST(AssetProtocol, PercentDecodingRepairsInvalidUtf8) {
    const OwnTable own({{"/index.html", "<html>"},
                        {"/caf\xC3\xA9.txt", "latte"},
                        {"/\xEF\xBF\xBD(.txt", "repaired"}});
    const AssetTable t = own.table();
    expect_ok(serve_asset(t, url("/caf%C3%A9.txt"), kOrigin), "text/plain", "latte");
    // A lone continuation byte and a lead byte cut short each become one U+FFFD.
    expect_ok(serve_asset(t, url("/%C3(.txt"), kOrigin), "text/plain", "repaired");
    expect_ok(serve_asset(t, url("/%A9(.txt"), kOrigin), "text/plain", "repaired");

    // E9 lacks its continuation bytes, E2 82 is cut short by FF, and FF is never valid, so these
    // four bytes give three replacement characters. %41 becomes "A", while %zz and %4 are not
    // complete escapes and stay as written.
    const AssetResponse r = serve_asset(t, url("/%E9%E2%82%FF%41%zz%4"), kOrigin);
    const std::string path =
        std::string(kFffd) + std::string(kFffd) + std::string(kFffd) + "A%zz%4";
    EXPECT_EQ(r.records.front(),
              debug("Asset `" + path + "` not found; fallback to " + path + ".html"));
    // Overlong forms and surrogates are not UTF-8 either.
    const AssetResponse s = serve_asset(t, url("/%C0%AF%ED%A0%80"), kOrigin);
    // "Asset `" has 7 characters and each replacement 3 bytes, so the first 22 bytes are compared.
    // Each of the five decoded bytes is replaced separately.
    EXPECT_EQ(s.records.front().message.substr(0, 7 + 5 * kFffd.size()),
              "Asset `" + std::string(kFffd) + std::string(kFffd) + std::string(kFffd) +
                  std::string(kFffd) + std::string(kFffd));
}

TEST(AssetProtocol, PagesAreRepairedToUtf8OtherAssetsGoOutAsStored) {
    const std::string raw = "<!DOCTYPE html>\xff\xfe\xC3\xA9";
    // The same bytes under two names. Both are answered as text/html because of their signature,
    // so it isn't the content type that decides about the repair: only the page has FF and FE
    // replaced, and its valid C3 A9 stays.
    const OwnTable own({{"/index.html", raw}, {"/data.bin", raw}});
    expect_ok(serve_asset(own.table(), url("/"), kOrigin), "text/html",
              "<!DOCTYPE html>" + std::string(kFffd) + std::string(kFffd) + "\xC3\xA9");
    expect_ok(serve_asset(own.table(), url("/data.bin"), kOrigin), "text/html", raw);
}

TEST(AssetProtocol, ContentTypeBySignatureThenExtension) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
    // An extension that isn't known, is in upper case or is absent gives text/html, and a dot in a
    // folder name is no extension. The HTML signature may follow blanks and ignores case, but the
    // tag name has to end where it should: "<htmlish>" is left to the extension.
    const struct {
        std::string key;
        std::string bytes;
        std::string_view type;
    } cases[] = {
        {"/a.css", "body{}", "text/css"},
        {"/a.less", "a{}", "text/css"},
        {"/a.csv", "a,b", "text/csv"},
        {"/a.ico", std::string("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
        {"/a.mjs", "export{}", "text/javascript"},
        {"/a.json", "{}", "application/json"},
        {"/a.jsonld", "{}", "application/ld+json"},
        {"/a.mp4", "....ftyp", "video/mp4"},
        {"/a.bin", "\x01\x02", "application/octet-stream"},
        {"/a.rtf", "{\\rtf1}", "application/rtf"},
        {"/a.txt", "words", "text/plain"},
        {"/a.woff2", "wOF2", "text/html"},
        {"/noext", "words", "text/html"},
        {"/dir.d/file", "words", "text/html"},
        {"/a.CSS", "a{}", "text/html"},
        // The signature comes first, whatever the extension says ...
        {"/a.txt", " \t\r\n<!DocType HTML><p>", "text/html"},
        {"/a.js", "<SCRIPT>x</SCRIPT>", "text/html"},
        {"/a.json", "<!-- x -->", "text/html"},
        {"/a.css", png, "image/png"},
        {"/a.txt", "GIF89a...", "image/gif"},
        // ... except a near miss, a plain-text signature and SVG.
        {"/a.css", "<htmlish>", "text/css"},
        {"/a.csv", "\xEF\xBB\xBFx,y", "text/csv"},
        {"/a.svg", "<html><p>", "image/svg+xml"},
        {"/a.svg", png, "image/svg+xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " holding " + c.bytes);
        // The main page is there to show a failed lookup: the fallback would answer with "<html>",
        // which differs from the bytes of every row, so the body check would catch it.
        const OwnTable own(Files{{c.key, c.bytes}, {"/index.html", "<html>"}});
        expect_ok(serve_asset(own.table(), url(c.key), kOrigin), c.type, c.bytes);
    }
}

}  // namespace
