#include "updateagent/testing/cab_fixtures.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/net/testing/test_certificate.h"

extern char** environ;

namespace update_testing {

namespace {

struct CertificateSpec {
  const char* common_name;
  long serial;
  long valid_from;  // seconds from now
  long valid_to;
  const char* extended_key_usage;  // null: a certificate authority
};

// Issued by `issuer` with `issuer_key`; self-signed when `issuer` is null.
X509* Certify(EVP_PKEY* key, const CertificateSpec& spec, X509* issuer, EVP_PKEY* issuer_key) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), spec.serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), spec.valid_from);
  X509_gmtime_adj(X509_getm_notAfter(cert), spec.valid_to);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(spec.common_name), -1,
                             -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  bool ok = vq::net::testing::add_certificate_extension(cert, signer, NID_subject_key_identifier, "hash");
  if (spec.extended_key_usage) {
    ok = ok && vq::net::testing::add_certificate_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
         vq::net::testing::add_certificate_extension(cert, signer, NID_key_usage, "critical,digitalSignature") &&
         vq::net::testing::add_certificate_extension(cert, signer, NID_ext_key_usage, spec.extended_key_usage);
  } else {
    ok = ok && vq::net::testing::add_certificate_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
         vq::net::testing::add_certificate_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  if (!ok || X509_sign(cert, issuer_key, EVP_sha256()) <= 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out)
    return false;
  bool ok = cert || key;
  if (cert)
    ok = ok && PEM_write_X509(out, cert) == 1;
  if (key)
    ok = ok && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(out);
  return ok;
}

constexpr long kDay = 24 * 3600;

const char* SignerFile(Signer signer) {
  switch (signer) {
    case Signer::kPublisher: return "publisher.pem";
    case Signer::kExpired: return "expired.pem";
    case Signer::kOtherName: return "other.pem";
    case Signer::kServerOnly: return "server.pem";
    case Signer::kSelfSigned: return "self.pem";
  }
  return "";
}

struct Store {
  TestSigners signers;
  Store() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vq-test-signers-XXXXXX";
    if (!mkdtemp(pattern.data()))
      return;
    signers.folder = pattern;
    EVP_PKEY* ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* other_ca_key = EVP_EC_gen("P-256");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* ca = Certify(ca_key, {"Vaultiq Test Signing CA", 1, -kDay, 3650 * kDay, nullptr}, nullptr, ca_key);
    X509* other_ca = Certify(other_ca_key, {"Other Test CA", 2, -kDay, 3650 * kDay, nullptr}, nullptr, other_ca_key);
    const struct {
      Signer signer;
      CertificateSpec spec;
      bool self_signed;
    } leaves[] = {
        {Signer::kPublisher, {kTestPublisher, 10, -kDay, 365 * kDay, "codeSigning"}, false},
        {Signer::kExpired, {kTestPublisher, 11, -730 * kDay, -365 * kDay, "codeSigning"}, false},
        {Signer::kOtherName, {"Someone Else", 12, -kDay, 365 * kDay, "codeSigning"}, false},
        {Signer::kServerOnly, {kTestPublisher, 13, -kDay, 365 * kDay, "serverAuth"}, false},
        {Signer::kSelfSigned, {kTestPublisher, 14, -kDay, 365 * kDay, "codeSigning"}, true},
    };
    bool ok = WritePem(signers.folder + "/ca.pem", ca, nullptr) &&
              WritePem(signers.folder + "/other-ca.pem", other_ca, nullptr);
    for (const auto& leaf : leaves) {
      X509* cert = leaf.self_signed ? Certify(key, leaf.spec, nullptr, key) : Certify(key, leaf.spec, ca, ca_key);
      ok = ok && WritePem(signers.folder + "/" + SignerFile(leaf.signer), cert, nullptr);
      X509_free(cert);
    }
    ok = ok && WritePem(signers.folder + "/key.pem", nullptr, key);
    X509_free(ca);
    X509_free(other_ca);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(other_ca_key);
    EVP_PKEY_free(key);
    if (ok) {
      signers.authority = signers.folder + "/ca.pem";
      signers.other_authority = signers.folder + "/other-ca.pem";
    }
  }
  ~Store() {
    std::error_code ignored;
    if (!signers.folder.empty())
      std::filesystem::remove_all(signers.folder, ignored);
  }
};

}  // namespace

bool RunQuietly(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const TestSigners& Signers() {
  static Store store;
  return store.signers;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string MakeCabinet(const std::string& path, const std::vector<CabMember>& members) {
  const std::string source = path + ".src";
  std::error_code ignored;
  std::filesystem::remove_all(source, ignored);
  std::vector<std::string> arguments = {"gcab", "-c", "-z", path};
  for (const CabMember& member : members) {
    std::string name = member.name;
    for (char& c : name) {
      if (c == '\\')
        c = '/';
    }
    const std::filesystem::path file = std::filesystem::path(source) / name;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (!WriteFileText(file.string(), member.content))
      return {};
    arguments.push_back(name);
  }
  const bool made = RunQuietly(source, arguments);
  std::filesystem::remove_all(source, ignored);
  return made ? path : std::string();
}

bool SignCabinet(const std::string& input, const std::string& output, Signer signer, const std::string& digest) {
  const TestSigners& signers = Signers();
  if (signers.authority.empty())
    return false;
  ::unlink(output.c_str());
  return RunQuietly({}, {"osslsigncode", "sign", "-certs", signers.folder + "/" + SignerFile(signer), "-key",
                         signers.folder + "/key.pem", "-h", digest, "-in", input, "-out", output});
}

bool SignDetached(const std::string& input, const std::string& output, Signer signer, const std::string& digest) {
  const TestSigners& signers = Signers();
  return RunQuietly(
      "", {"openssl", "cms", "-sign", "-binary", "-in", input, "-signer", signers.folder + "/" + SignerFile(signer),
           "-inkey", signers.folder + "/key.pem", "-md", digest, "-outform", "DER", "-out", output});
}

std::string MakeSignedCabinet(const std::string& folder, const std::string& name, const std::vector<CabMember>& members,
                              Signer signer) {
  const std::string plain = folder + "/" + name + ".plain";
  const std::string signed_path = folder + "/" + name;
  if (MakeCabinet(plain, members).empty() || !SignCabinet(plain, signed_path, signer))
    return {};
  ::unlink(plain.c_str());
  return signed_path;
}

namespace {

// Where the stored name begins in the file entries; npos unless found once.
size_t FindStoredName(const std::string& bytes, const std::string& name) {
  const std::string stored = name + '\0';
  const size_t at = bytes.find(stored);
  if (at == std::string::npos || bytes.find(stored, at + 1) != std::string::npos)
    return std::string::npos;
  return at;
}

}  // namespace

bool PatchCabinetName(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = vq::platform::read_whole_file(path);
  const size_t at = FindStoredName(bytes, from);
  if (at == std::string::npos || from.size() != to.size())
    return false;
  bytes.replace(at, to.size(), to);
  return WriteFileText(path, bytes);
}

namespace {

// Overwrites the little-endian 16-bit field `back` bytes before the stored
// name of a member (its file entry ends with date, time, attributes, name).
bool PatchEntryField(const std::string& path, const std::string& name, size_t back, uint16_t value) {
  std::string bytes = vq::platform::read_whole_file(path);
  const size_t at = FindStoredName(bytes, name);
  if (at == std::string::npos || at < back)
    return false;
  bytes[at - back] = static_cast<char>(value & 0xFF);
  bytes[at - back + 1] = static_cast<char>(value >> 8);
  return WriteFileText(path, bytes);
}

}  // namespace

bool SetCabinetAttributes(const std::string& path, const std::string& name, uint16_t attributes) {
  return PatchEntryField(path, name, 2, attributes);
}

bool SetCabinetTime(const std::string& path, const std::string& name, uint16_t dos_date, uint16_t dos_time) {
  return PatchEntryField(path, name, 6, dos_date) && PatchEntryField(path, name, 4, dos_time);
}

bool FlipByteFromEnd(const std::string& path, size_t offset) {
  std::string bytes = vq::platform::read_whole_file(path);
  if (offset == 0 || offset > bytes.size())
    return false;
  bytes[bytes.size() - offset] = static_cast<char>(bytes[bytes.size() - offset] ^ 0x55);
  return WriteFileText(path, bytes);
}

}  // namespace update_testing
