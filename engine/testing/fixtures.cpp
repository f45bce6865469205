#include "engine/testing/fixtures.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kr::testing {

namespace {

std::mutex g_mutex;
std::string g_temp_root;
std::map<std::string, std::string> g_unpacked;

void remove_tree(const std::string& path) {
  std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

std::string temp_root_locked() {
  if (g_temp_root.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vq-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
      return {};
    g_temp_root = buf.data();
    std::atexit([] { remove_tree(g_temp_root); });
  }
  return g_temp_root;
}

}  // namespace

std::string source_dir() {
  // The build's own source tree stands in when the runner does not say, so
  // a test binary finds its fixtures from any working folder.
  const char* dir = std::getenv("VQ_SOURCE_DIR");
  return dir && *dir ? dir : VQ_SOURCE_TREE;
}

std::string temp_dir() {
  std::lock_guard lock(g_mutex);
  static int counter = 0;
  std::string root = temp_root_locked();
  std::string dir = root + "/t" + std::to_string(counter++);
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::string fixture_image(const std::string& name) {
  std::lock_guard lock(g_mutex);
  auto it = g_unpacked.find(name);
  if (it != g_unpacked.end())
    return it->second;
  std::string packed = source_dir() + "/tools/fixtures/" + name + ".img.xz";
  // Thrown, not returned: no caller can go on with an image that is not
  // there, and the test framework reports the exception as the test's failure.
  if (access(packed.c_str(), R_OK) != 0)
    throw missing_fixture("missing fixture " + packed);
  std::string root = temp_root_locked();
  std::string flat = name;
  for (char& c : flat)
    if (c == '/')
      c = '_';
  std::string out = root + "/" + flat + ".img";
  std::string command = "xz -dc '" + packed + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0)
    throw missing_fixture("could not unpack " + packed);
  g_unpacked[name] = out;
  return out;
}

std::vector<ManifestEntry> fixture_manifest(const std::string& name) {
  std::vector<ManifestEntry> entries;
  const std::string path = source_dir() + "/tools/fixtures/" + name + ".manifest.json";
  std::ifstream in(path);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  if (!in)
    throw missing_fixture("missing manifest " + path);
  if (!Json::parseFromStream(builder, in, &root, &errors))
    throw missing_fixture("bad manifest " + path + ": " + errors);
  for (const Json::Value& f : root["files"]) {
    ManifestEntry e;
    e.path = f["path"].asString();
    e.size = f["size"].asUInt64();
    e.sha256 = f["sha256"].asString();
    e.deleted = f["deleted"].asBool();
    e.folder = f["folder"].asBool();
    if (f.isMember("listed_as"))
      e.listed_as = f["listed_as"].asString();
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string file_sha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    EVP_DigestUpdate(ctx, buf, static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace kr::testing
