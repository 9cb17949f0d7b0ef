/*
 * Checks signature verification against keys and signatures made by the real minisign tool. The
 * fixture creates two key pairs and a package file; the tests sign that file, alter the data, the
 * key or the signature text, and pass the result through the same three steps: read the key, read
 * the signature, verify. The expected errors separate a signature that does not match from text
 * that cannot be decoded.
 */
#include <gtest/gtest.h>

#include "plugins/updater/minisign.hpp"
#include "updater_fixture.hpp"

namespace {

using namespace kestrel::testing::updater;
using kestrel::testing::read_file;
using kestrel::testing::unique_test_dir;
using vexil::updater::kInvalidEncoding;
using vexil::updater::kSignatureFailed;
using vexil::updater::kSignatureNotBase64;

// The span does not own the bytes, so the string must outlive its use.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The verifier as the installation uses it: key setting, signature text, data.
std::expected<void, std::string> check(const std::string& key_setting, const std::string& signature,
                                       const std::string& data) {
    // The key is read first, so if both inputs are broken the key's error is the one returned.
    const auto key = vexil::updater::read_public_key(key_setting);
    if (!key) return std::unexpected(key.error());
    const auto sig = vexil::updater::read_signature(signature);
    if (!sig) return std::unexpected(sig.error());
    return vexil::updater::verify(bytes_of(data), *sig, *key);
}

// Undoes the outer Base64 to get the lines of the signature file, which tests edit and encode
// again with base64(). The buffer is as long as the input, which is enough because decoded data is
// shorter; it is then cut to the decoded length.
std::string signature_text(const std::string& setting) {
    std::string raw(setting.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), setting.data(),
                      setting.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    raw.resize(length);
    return raw;
}

// Gives each test fresh keys in a directory of its own. The package exists twice: as a file,
// because the tool signs files, and as data_, which is handed to the verifier. The two must stay
// identical for a good signature to pass.
class Minisign : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = unique_test_dir("minisign");
        key_ = MinisignKey::make(dir_, "release");
        other_ = MinisignKey::make(dir_, "other");
        data_ = debian_package(70000);
        write_file(dir_ / "package.deb", data_);
    }

    fs::path dir_;
    MinisignKey key_, other_;
    std::string data_;
};

TEST_F(Minisign, AcceptsTheToolsPrehashedAndLegacySignatures) {
    for (const bool legacy : {false, true}) {
        const auto sig = key_.sign(dir_ / "package.deb", legacy);
        // The two forms differ in their algorithm bytes, "ED" and "Ed".
        EXPECT_EQ(vexil::updater::read_signature(sig)->prehashed, !legacy);
        EXPECT_EQ(check(key_.setting(), sig, data_), (std::expected<void, std::string>{}))
            << (legacy ? "legacy" : "prehashed");
    }
}

TEST_F(Minisign, RefusesChangedDataAnotherKeyAndAChangedTrustedComment) {
    for (const bool legacy : {false, true}) {
        const auto sig = key_.sign(dir_ / "package.deb", legacy);
        const auto failed = std::unexpected(std::string(kSignatureFailed));
        auto tampered = data_;
        // Flips a single bit in the middle of the package and keeps its length; the next check
        // drops the last byte instead.
        tampered[tampered.size() / 2] ^= 1;
        EXPECT_EQ(check(key_.setting(), sig, tampered), failed);
        EXPECT_EQ(check(key_.setting(), sig, data_.substr(0, data_.size() - 1)), failed);
        // Another key has another key id.
        EXPECT_EQ(check(other_.setting(), sig, data_), failed);
        // The trusted comment is covered by the global signature.
        auto text = signature_text(sig);
        const auto at = text.find("test release");
        ASSERT_NE(at, std::string::npos);
        // The replacement has the same length, so the file keeps its layout and only the comment's
        // content differs.
        text.replace(at, 4, "best");
        EXPECT_EQ(check(key_.setting(), base64(text), data_), failed);
    }
}

TEST_F(Minisign, RefusesAnotherKeysSignatureWithTheSameKeyId) {
    // The other key's signature, relabelled with this key's id: only the signature itself is
    // left to refuse it.
    const auto sig = other_.sign(dir_ / "package.deb");
    // The parsed signature is changed directly, so verify is called without the check helper.
    auto parsed = vexil::updater::read_signature(sig).value();
    parsed.key_id = vexil::updater::read_public_key(key_.setting())->key_id;
    EXPECT_EQ(vexil::updater::verify(bytes_of(data_), parsed,
                                     *vexil::updater::read_public_key(key_.setting())),
              std::unexpected(std::string(kSignatureFailed)));
}

TEST_F(Minisign, TellsBrokenBase64FromBrokenMinisignData) {
    const auto sig = key_.sign(dir_ / "package.deb");
    // The signature file has four lines: a comment, the signature, the trusted comment and the
    // global signature. The two newline positions therefore enclose the signature line.
    const auto lines = signature_text(sig);
    const auto first_nl = lines.find('\n');
    const auto second_nl = lines.find('\n', first_nl + 1);
    const auto not_base64 = std::unexpected(std::string(kSignatureNotBase64));
    const auto bad_encoding = std::unexpected(std::string(kInvalidEncoding));

    // One character fewer leaves a length that is not a multiple of four, which padded Base64 does
    // not allow.
    EXPECT_EQ(check(key_.setting(), sig.substr(0, sig.size() - 1), data_), not_base64);
    EXPECT_EQ(check(key_.setting(), "not*base64!", data_), not_base64);
    // Valid Base64 outside, broken inside: the signature line cut short or made non-Base64,
    // lines missing, a key that is not a key.
    auto cut = lines;
    // Removes one whole group of four characters, so the line is still valid Base64 but decodes to
    // too few bytes.
    cut.erase(second_nl - 4, 4);
    EXPECT_EQ(check(key_.setting(), base64(cut), data_), bad_encoding);
    auto junk = lines;
    junk[first_nl + 5] = '*';
    EXPECT_EQ(check(key_.setting(), base64(junk), data_), bad_encoding);
    // Keeps the first two lines, so the trusted comment and the global signature are missing.
    EXPECT_EQ(check(key_.setting(), base64(lines.substr(0, second_nl + 1)), data_), bad_encoding);
    // RWQ= decodes to the two bytes "Ed", the algorithm mark alone, with no key id or key after
    // it.
    EXPECT_EQ(check(base64("untrusted comment: x\nRWQ=\n"), sig, data_), bad_encoding);
    // Broken outer Base64 in the key setting gives the encoding error, whereas in a signature it
    // gives the not-Base64 error checked above.
    EXPECT_EQ(check("%%%", sig, data_), bad_encoding);
}

TEST(MinisignKeySetting, TheProductKeyReads) {
    // The setting is the Base64 of the whole public-key file, built here the same way as
    // MinisignKey::setting() does.
    const auto key = vexil::updater::read_public_key(
        base64(read_file(fs::path(KESTREL_SOURCE_DIR) / "keys" / "updater.pub")));
    ASSERT_TRUE(key) << key.error();
    // "C2476F9872E1CB45" is written high byte first; the key id is stored low byte first.
    EXPECT_EQ(key->key_id[0], 0x45);
    EXPECT_EQ(key->key_id[7], 0xC2);
}

}  // namespace
