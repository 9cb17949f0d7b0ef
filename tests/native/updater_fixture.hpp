#pragma once
// What the updater's tests share: a test certificate authority and server certificate made
// with openssl, minisign keys and signatures made with the minisign tool, the local HTTPS
// server (updater_server.py), small Debian packages and zip archives, and an installer
// launcher that records instead of starting anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/updater/package_identity.hpp"
#include "plugins/updater/updater_config.hpp"
#include "temp_dir.hpp"
#include "vexil/json.hpp"
#include "vexil/updater.hpp"

namespace kestrel::testing::updater {

namespace fs = std::filesystem;

// Runs a shell command; fails the test when it does not exit 0.
inline void sh(const std::string& command) {
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// A certificate authority and a certificate for 127.0.0.1 signed by it.
struct TestCa {
    fs::path ca, cert, key;

    static TestCa make(const fs::path& dir) {
        TestCa t{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
        const auto d = dir.string();
        sh("cd " + d +
           " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
           " -keyout ca.key -out ca.pem -days 2 -subj /CN=updater-test-ca 2>/dev/null"
           " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
           " -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null"
           " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
           " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
           " -out server.pem -days 2 -extfile san.ext 2>/dev/null");
        return t;
    }
};

// A minisign key pair without a password.
struct MinisignKey {
    fs::path pub, sec;

    static MinisignKey make(const fs::path& dir, const std::string& name) {
        MinisignKey k{dir / (name + ".pub"), dir / (name + ".key")};
        sh("minisign -G -W -p " + k.pub.string() + " -s " + k.sec.string() + " >/dev/null");
        return k;
    }

    // The key setting: Base64 of the public-key file.
    std::string setting() const { return base64(read_file(pub)); }

    // A manifest's "signature" for `file`: Base64 of the signature file.
    std::string sign(const fs::path& file, bool legacy = false) const {
        const auto sig = file.string() + ".minisig";
        fs::remove(sig);
        sh("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + sec.string() + " -m " +
           file.string() + " -t 'test release' >/dev/null");
        return base64(read_file(sig));
    }
};

// The bytes of a Debian package's archive header followed by filler up to `size` bytes: enough
// for the format check, but with no control data.
inline std::string debian_package(std::size_t size) {
    std::string bytes = "!<arch>\n";
    bytes += "debian-binary   1700000000  0     0     100644  4         `\n";
    bytes += "2.0\n";
    bytes.resize(std::max(size, bytes.size()), 'x');
    return bytes;
}

// What a test package says it is, and how it is built.
struct TestPackage {
    std::string name = "kestrelpad";
    std::string version = "1.2.0";
    std::string arch = std::string(vexil::updater::kDebianArch);
    std::size_t payload = 1000;        // bytes of random data in the package
    std::string compression = "gzip";  // of its members: none, gzip, xz or zstd
};

// An architecture that is not this machine's.
inline std::string foreign_arch() {
    return vexil::updater::kDebianArch == "amd64" ? "arm64" : "amd64";
}

// A real Debian package built by dpkg-deb: control data as `package` says and a data file of
// random bytes, so that its size stays near `payload` whatever the compression. Built in `dir`.
inline std::string build_debian_package(const fs::path& dir, const TestPackage& package) {
    const auto name =
        package.name + "_" + package.version + "_" + package.arch + "." + package.compression;
    const auto root = dir / ("deb-root-" + name);
    fs::remove_all(root);
    fs::create_directories(root / "DEBIAN");
    fs::create_directories(root / "usr/share" / package.name);
    for (const auto& d : {root, root / "DEBIAN", root / "usr", root / "usr/share",
                          root / "usr/share" / package.name}) {
        fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    write_file(root / "DEBIAN/control", "Package: " + package.name + "\nVersion: " +
                                            package.version + "\nArchitecture: " + package.arch +
                                            "\nMaintainer: Tests <tests@example.invalid>\n"
                                            "Description: a package for the updater's tests\n");
    std::string payload(package.payload, '\0');
    if (sodium_init() < 0) ADD_FAILURE() << "libsodium could not be set up";
    randombytes_buf(payload.data(), payload.size());
    write_file(root / "usr/share" / package.name / "payload", payload);
    const auto out = dir / (name + ".deb");
    sh("dpkg-deb --root-owner-group -Z" + package.compression + " --build " + root.string() + " " +
       out.string() + " >/dev/null");
    return read_file(out);
}

// A zip archive built entry by entry; `unix_mode` gives the entry a Unix file type and mode.
class ZipBuilder {
  public:
    ZipBuilder& add(const std::string& name, std::string bytes, std::uint32_t unix_mode = 0) {
        entries_.push_back({name, std::move(bytes), unix_mode});
        return *this;
    }

    std::string build() const {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_source_keep(out);
        zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
        for (const auto& e : entries_) {
            zip_source_t* data = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
            const auto index = e.name.ends_with('/') ? zip_dir_add(zip, e.name.c_str(), 0)
                                                     : zip_file_add(zip, e.name.c_str(), data, 0);
            if (e.name.ends_with('/')) zip_source_free(data);
            if (e.unix_mode) {
                zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                 e.unix_mode << 16);
            }
        }
        zip_close(zip);
        std::string bytes;
        zip_stat_t st;
        zip_source_stat(out, &st);
        bytes.resize(st.size);
        zip_source_open(out);
        zip_source_read(out, bytes.data(), st.size);
        zip_source_close(out);
        zip_source_free(out);
        zip_error_fini(&error);
        return bytes;
    }

  private:
    struct Entry {
        std::string name;
        std::string bytes;
        std::uint32_t unix_mode;
    };
    std::vector<Entry> entries_;
};

// Records what it was asked to start, with the installer's bytes at that moment.
class RecordingLauncher final : public vexil::InstallerLauncher {
  public:
    explicit RecordingLauncher(std::string refusal = {}) : refusal_(std::move(refusal)) {}

    std::expected<void, std::string> launch(const fs::path& installer) override {
        const std::lock_guard lock(mutex_);
        launched_.push_back({installer, read_file(installer)});
        if (!refusal_.empty()) return std::unexpected(refusal_);
        return {};
    }

    struct Launch {
        fs::path path;
        std::string bytes;
    };
    std::vector<Launch> launched() const {
        const std::lock_guard lock(mutex_);
        return launched_;
    }

  private:
    std::string refusal_;
    mutable std::mutex mutex_;
    std::vector<Launch> launched_;
};

// The test server on 127.0.0.1, stopped by its process id.
class UpdateServer {
  public:
    UpdateServer(const TestCa& ca, fs::path routes) : routes_(std::move(routes)) {
        // A proxy set for the developer's machine must not see the requests to this server.
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        write_routes(vexil::Json::object());
        const auto port_file = routes_.string() + ".port";
        fs::remove(port_file);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!std::freopen(port_file.c_str(), "w", stdout) ||
                !std::freopen((routes_.string() + ".log").c_str(), "w", stderr)) {
                std::_Exit(126);
            }
            ::execlp("python3", "python3", KESTREL_SOURCE_DIR "/tests/native/updater_server.py",
                     "--cert", ca.cert.c_str(), "--key", ca.key.c_str(), "--routes",
                     routes_.c_str(), "--lifetime", "60", nullptr);
            std::_Exit(127);
        }
        // The server writes its port once it listens.
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const auto text = read_file(port_file);
            if (text.starts_with("port ") && text.ends_with('\n'))
                port_ = std::stoi(text.substr(5));
        }
    }

    ~UpdateServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    int port() const { return port_; }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    void write_routes(const vexil::Json& routes) const { write_file(routes_, routes.dump()); }
    // What the server logged: the Accept header and the request line of each request.
    std::string log() const { return read_file(routes_.string() + ".log"); }

  private:
    fs::path routes_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Limits small enough to test: packages up to 2 MiB, requests that give up within seconds.
inline vexil::updater::Limits test_limits() {
    using namespace std::chrono_literals;
    vexil::updater::Limits l;
    l.package_bytes = 2 * vexil::updater::kMiB;
    l.unpacked_bytes = 2 * vexil::updater::kMiB;
    l.connect_timeout = 2s;
    l.manifest_timeout = 2s;
    l.download_timeout = 10s;
    l.low_speed_window = 2s;
    return l;
}

// Names a parameterised case after its row's `what`.
struct RowName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    }
};

// The names of everything below `dir`, relative to it.
inline std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        names.push_back(fs::relative(e.path(), dir).string());
    }
    std::ranges::sort(names);
    return names;
}

}  // namespace kestrel::testing::updater
