// krtool: runs the recovery engine on an image or device from the command
// line and prints what it reports, one JSON object per line.
//
//   krtool detect IMAGE [--offset BYTES]
//   krtool scan IMAGE [--offset BYTES] [--disk | --raw] [--path P] [--deep] [--summary]
//   krtool recover IMAGE --out DIR [open options] [--deep] [--deleted-only]
//
// --summary leaves out scan's line per record and keeps its totals (what a
// benchmark of the scan itself times, apart from printing every path).
//
// Files carved by the deep scan (--raw, or --deep on a volume) are named by
// their offset and kind ("7e00.jpg") and recovered into DIR/carved. With
// --deep, an image without a file system at --offset is searched whole by
// content, as --raw does (said on stderr).
//
// recover writes every file inside DIR and nowhere else: an item at its path
// below DIR (the volume left out), an item whose folder is lost under
// "DIR/Lost files", keeping the lost folder's name (recover_paths.h). It
// never fills DIR's disk: once a write would leave less free than the
// larger of 1% of it and 256 MiB, that item and every one after it fail
// with "the destination is full". A failed item never keeps its name: what
// was written of it is NAME.partial.
//
// Common options: --lib PATH (default: libKr.so beside krtool), --sector-size
// 4096 (the image reports 4096-byte sectors), --log (engine log lines too).
// --disk takes IMAGE as a whole disk: each partition of its table and each
// stretch between partitions is searched for volumes (disk_walk.h), each
// announced by a line {"volume", "fs_kind", "start", "partition"}.
//
// Exit status: 0 on success, 1 when nothing could be opened or an item could
// not be recovered (also said on stderr), 2 for a usage error.

#include <fcntl.h>
#include <getopt.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/folders/beneath.h"
#include "platform/folders/folders.h"
#include "platform/text/utf.h"
#include "tools/krtool/disk_walk.h"
#include "tools/krtool/engine_host.h"
#include "tools/krtool/json_out.h"
#include "tools/krtool/recover_paths.h"

namespace krtool {
namespace {

struct Options {
  std::string command, image, out, library, path;
  uint64_t offset = 0;
  bool disk = false, raw = false, deep = false, deleted_only = false, log = false, summary = false;
  unsigned sector_size = 0;
};

int usage() {
  std::fprintf(stderr,
               "usage: krtool detect IMAGE [--offset BYTES]\n"
               "       krtool scan IMAGE [--offset BYTES] [--disk | --raw] [--path P] [--deep] [--summary]\n"
               "       krtool recover IMAGE --out DIR [--offset BYTES] [--disk | --raw] [--path P] [--deep]"
               " [--deleted-only]\n"
               "options: --lib PATH  --sector-size 512|4096  --log\n");
  return 2;
}

bool parse_number(const char* text, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (errno || !end || *end || text[0] == '-')
    return false;
  *out = v;
  return true;
}

bool parse_options(int argc, char** argv, Options* o) {
  enum { kOffset = 256, kDisk, kRaw, kPath, kDeep, kOut, kDeletedOnly, kLib, kSector, kLog, kSummary };
  static const option longs[] = {{"offset", required_argument, nullptr, kOffset},
                                 {"disk", no_argument, nullptr, kDisk},
                                 {"raw", no_argument, nullptr, kRaw},
                                 {"path", required_argument, nullptr, kPath},
                                 {"deep", no_argument, nullptr, kDeep},
                                 {"out", required_argument, nullptr, kOut},
                                 {"deleted-only", no_argument, nullptr, kDeletedOnly},
                                 {"lib", required_argument, nullptr, kLib},
                                 {"sector-size", required_argument, nullptr, kSector},
                                 {"log", no_argument, nullptr, kLog},
                                 {"summary", no_argument, nullptr, kSummary},
                                 {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "", longs, nullptr)) != -1) {
    uint64_t n = 0;
    switch (c) {
      case kOffset:
        if (!parse_number(optarg, &o->offset))
          return false;
        break;
      case kDisk: o->disk = true; break;
      case kRaw: o->raw = true; break;
      case kPath: o->path = optarg; break;
      case kDeep: o->deep = true; break;
      case kOut: o->out = optarg; break;
      case kDeletedOnly: o->deleted_only = true; break;
      case kLib: o->library = optarg; break;
      case kSector:
        if (!parse_number(optarg, &n) || (n != 512 && n != 4096))
          return false;
        o->sector_size = static_cast<unsigned>(n);
        break;
      case kLog: o->log = true; break;
      case kSummary: o->summary = true; break;
      default: return false;
    }
  }
  if (argc - optind != 2 || (o->disk && o->raw))
    return false;
  o->command = argv[optind];
  o->image = argv[optind + 1];
  if ((o->command == "recover" && o->out.empty()) || (o->summary && o->command != "scan"))
    return false;
  return o->command == "detect" || o->command == "scan" || o->command == "recover";
}

std::string default_library() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return "libKr.so";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1) + "libKr.so";
}

// Points the engine's device names at the image.
void map_device(const Options& o, const std::string& key) {
  std::string value = key + "=" + o.image;
  if (o.sector_size)
    value += ",sector=" + std::to_string(o.sector_size);
  setenv("VQ_DEVICE_MAP", value.c_str(), 1);
}

uint64_t image_bytes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return 0;
  if (S_ISBLK(st.st_mode)) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return 0;
    off_t end = lseek(fd, 0, SEEK_END);
    close(fd);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  return static_cast<uint64_t>(st.st_size);
}

// The image from --offset on as a raw region; null when it cannot be read.
volume_handle* open_whole_medium(EngineApi& api, const Options& o) {
  int fd = open(o.image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd <= 0)
    return nullptr;
  const uint64_t size = image_bytes(o.image);
  volume_handle* h = api.open_raw(fd, o.offset, size > o.offset ? size - o.offset : 0);
  close(fd);
  return h;
}

// One volume at --offset (the image's start by default); a medium without a
// file system there is searched whole by content with --deep, as the main
// program's scan does.
volume_handle* open_one_volume(EngineApi& api, const Options& o) {
  volume_handle* h = nullptr;
  if (o.offset == 0) {
    h = api.open_volume(u'C', &process_controller());
  } else if (int fd = open(o.image.c_str(), O_RDONLY | O_CLOEXEC); fd > 0) {
    uint64_t start = o.offset;
    h = api.open_descriptor(fd, fd, fd, &start, 0, &process_controller());
    close(fd);
  }
  if (h || o.command == "detect" || access(o.image.c_str(), R_OK) != 0)
    return h;
  if (!o.deep) {
    std::fprintf(stderr, "krtool: no file system found (--deep searches the medium by content)\n");
    return nullptr;
  }
  std::fprintf(stderr, "krtool: no file system found: searching the whole medium by content\n");
  return open_whole_medium(api, o);
}

// The volumes to work on: one for a volume or raw open, every one of the
// disk for --disk.
std::vector<DiskVolume> open_volumes(EngineHost& host, const Options& o) {
  EngineApi& api = host.api();
  std::vector<DiskVolume> volumes;
  if (o.disk) {
    map_device(o, "PhysicalDrive0");
    return open_disk_volumes(api, &process_controller(), o.offset);
  }
  map_device(o, "C");
  if (volume_handle* h = o.raw ? open_whole_medium(api, o) : open_one_volume(api, o))
    volumes.push_back({h});
  return volumes;
}

void close_volumes(EngineHost& host, const std::vector<DiskVolume>& volumes) {
  for (const DiskVolume& v : volumes)
    host.api().close_volume(v.handle);
}

void print(const JsonLine& line) { std::printf("%s\n", line.text().c_str()); }

int detect(EngineHost& host, const Options& o) {
  static const char* names[] = {"none", "none", "FAT16", "FAT32", "NTFS", "exFAT", "none"};
  std::vector<DiskVolume> volumes = open_volumes(host, o);
  int kind = volumes.empty() ? 6 : host.api().fs_kind(volumes[0].handle);
  if (kind < 2 || kind > 6)
    kind = 6;
  std::printf("%d %s\n", kind, names[kind]);
  close_volumes(host, volumes);
  return 0;
}

std::u16string scan_path(const Options& o) {
  return o.path.empty() ? std::u16string(u"C:\\") : vq::text::from_utf8(o.path);
}

// Heap bytes in use (large blocks are mapped on their own); the difference
// over a scan is what its records keep.
uint64_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

int scan(EngineHost& host, const Options& o) {
  host.print_records = !o.summary;
  auto started = std::chrono::steady_clock::now();
  const uint64_t heap_before = heap_in_use();
  std::vector<DiskVolume> volumes = open_volumes(host, o);
  int index = 0;
  for (const DiskVolume& v : volumes) {
    if (o.disk)
      print(JsonLine()
                .num("volume", index++)
                .num("fs_kind", host.api().fs_kind(v.handle))
                .unum("start", host.api().volume_start(v.handle))
                .num("partition", v.partition));
    host.scan(v.handle, scan_path(o), o.deep);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const uint64_t heap_after = heap_in_use();
  print(JsonLine()
            .unum("files", host.file_count)
            .unum("folders", host.folder_count)
            .unum("deleted", host.deleted_count)
            .real("seconds", seconds)
            .unum("kept_bytes", heap_after > heap_before ? heap_after - heap_before : 0));
  close_volumes(host, volumes);
  return volumes.empty() ? 1 : 0;
}

std::u16string path_of(EngineApi& api, volume_handle* h, void* context) {
  int need = api.item_path(h, context, nullptr, 0);
  std::u16string buf(1024, u'\0');
  need = api.item_path(h, context, buf.data(), static_cast<int>(buf.size()));
  if (need > static_cast<int>(buf.size())) {
    buf.assign(need, u'\0');
    need = api.item_path(h, context, buf.data(), need);
  }
  return need > 0 ? std::u16string(buf.c_str()) : std::u16string();
}

// Why every item from the first that met the destination's reserve on
// failed: recovery stops writing rather than fill the user's disk.
constexpr char kDestinationFull[] = "the destination is full";

// Where one item goes below the output folder, unique within this run: two
// items of one run with the same path (a deleted and a live "a.txt") both
// come back; an existing file from before is never touched.
std::string place_of(const ReportedFile& f, const std::u16string& path, const std::string& prefix,
                     const std::set<std::string>& made) {
  // Carved files have a name of their own and no volume in their path; an
  // item without a path has lost its place as much as one whose folder is
  // gone.
  const bool lost = path.empty() || f.status == directory_status_path_lost;
  std::string dest = prefix + (f.carved ? "carved/" + safe_component(path)
                                        : relative_destination(path.empty() ? u"unnamed" : path, lost));
  std::string unique = dest;
  for (int n = 2; made.count(unique); ++n)
    unique = dest + "~" + std::to_string(n);
  return unique;
}

// Recovers one item to `relative` below the output folder: its folders made
// beneath the output folder without following links, the file named through
// the descriptor of its folder.
bool recover_below(EngineApi& api, volume_handle* h, void* context, int out_fd, const std::string& relative) {
  const size_t slash = relative.rfind('/');
  const std::string folder_path = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  // A file always has a name of its own below the output folder: never the
  // output folder itself, never anything beside it.
  if (name.empty())
    return false;
  vq::platform::UniqueFd folder = vq::platform::make_folders_beneath(out_fd, folder_path, 0755, nullptr);
  return folder.valid() &&
         api.recover_item(h, context,
                          vq::text::from_utf8(vq::platform::path_through_descriptor(folder.get(), name)).c_str());
}

// The output folder is the user's choice and is made as named. Everything
// below it is made without following links, and the engine gets each file's
// path through the descriptor of its folder, so neither a link standing in
// the output folder nor one swapped in meanwhile can take a file elsewhere.
int recover(EngineHost& host, const Options& o) {
  host.print_records = false;
  host.keep_files = true;
  vq::platform::UniqueFd out_fd;
  if (vq::platform::create_folders(o.out))
    out_fd = vq::platform::UniqueFd(::open(o.out.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!out_fd.valid()) {
    std::fprintf(stderr, "krtool: cannot use the output folder %s\n", o.out.c_str());
    return 1;
  }
  std::vector<DiskVolume> volumes = open_volumes(host, o);
  uint64_t recovered = 0, failed = 0;
  bool full = false;           // the destination reached its reserve: nothing more is written
  std::set<std::string> made;  // destinations created by this run
  int index = 0;
  for (const DiskVolume& v : volumes) {
    volume_handle* h = v.handle;
    host.files.clear();
    host.scan(h, scan_path(o), o.deep);
    const std::string prefix = o.disk ? "volume" + std::to_string(index++) + "/" : "";
    std::set<void*> done;
    for (const ReportedFile& f : host.files) {
      if ((o.deleted_only && !f.deleted) || !done.insert(f.context).second)
        continue;
      std::u16string path = path_of(host.api(), h, f.context);
      std::string unique = place_of(f, path, prefix, made);
      host.last_recovery_error = 0;
      bool ok = !full && recover_below(host.api(), h, f.context, out_fd.get(), unique);
      full = full || host.last_recovery_error == ENOSPC;
      made.insert(unique);
      if (ok) {
        ++recovered;
        continue;
      }
      ++failed;
      JsonLine line;
      line.str("failed_item", path).str("destination", o.out + "/" + unique);
      if (full)
        line.str("error", kDestinationFull);
      print(line);
    }
  }
  JsonLine summary;
  summary.unum("recovered", recovered).unum("failed", failed);
  if (full)
    summary.str("error", kDestinationFull);
  print(summary);
  close_volumes(host, volumes);
  if (failed) {
    std::fflush(stdout);
    std::fprintf(stderr, "krtool: %s%llu of %llu items could not be recovered\n",
                 full ? "the destination is full; " : "", static_cast<unsigned long long>(failed),
                 static_cast<unsigned long long>(failed) + recovered);
    return 1;
  }
  return volumes.empty() ? 1 : 0;
}

}  // namespace
}  // namespace krtool

int main(int argc, char** argv) {
  krtool::Options o;
  if (!krtool::parse_options(argc, argv, &o))
    return krtool::usage();
  krtool::install_interrupt_handler();
  // A scan prints a line per item: write them in large pieces (stderr stays
  // unbuffered, and recover flushes before it speaks there).
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
  krtool::EngineHost host;
  host.print_logs = o.log;
  std::string error;
  if (!host.load(o.library.empty() ? krtool::default_library() : o.library, &error)) {
    std::fprintf(stderr, "krtool: cannot load the engine: %s\n", error.c_str());
    return 1;
  }
  if (o.command == "detect")
    return krtool::detect(host, o);
  if (o.command == "scan")
    return krtool::scan(host, o);
  return krtool::recover(host, o);
}
