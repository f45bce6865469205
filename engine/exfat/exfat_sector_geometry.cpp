// Where the clusters of exFAT sectors found by the deep scan lie: sectors per
// cluster and the sector of cluster 2, estimated from what the scan found.
// Every search is bounded (kPlacementChecks, kMembersPerKind) and polls the
// scan's stop, so a medium full of directory sectors cannot hold the end of a
// scan for long.

#include <bit>
#include <set>
#include <utility>

#include "engine/core/recover_impl.h"
#include "engine/core/sector_bitmap.h"
#include "engine/exfat/exfat_sector_records.h"

namespace kr {

namespace {

// Clusters of at most 32 MiB.
constexpr uint64_t kLargestClusterBytes = 0x2000000;

// The extension of a name: the text after its first "."; empty without one.
name_ptr extension_of(const name_ptr& name) {
  if (!name)
    return nullptr;
  const size_t dot = name->find(u'.');
  return dot == std::u16string::npos ? nullptr : std::make_shared<std::u16string>(name->substr(dot + 1));
}

void add_member(std::map<name_ptr, std::set<uint64_t>, logical_name_less>* by_kind, const name_ptr& name,
                uint64_t value) {
  if (name_ptr kind = extension_of(name))
    (*by_kind)[kind].insert(value);
}

std::vector<uint64_t> first_members(const std::set<uint64_t>& values, size_t limit) {
  std::vector<uint64_t> out;
  for (auto it = values.begin(); it != values.end() && out.size() < limit; ++it)
    out.push_back(*it);
  return out;
}

}  // namespace

bool exfat_sector_records::set_geometry(uint64_t spc, int64_t heap) {
  if (spc == 0 || heap <= 0) {
    sectors_per_cluster_ = heap_offset_ = 0;
    return false;
  }
  sectors_per_cluster_ = spc;
  heap_offset_ = static_cast<uint64_t>(heap);
  return true;
}

bool exfat_sector_records::estimate_geometry() {
  sectors_per_cluster_ = heap_offset_ = 0;
  if (estimate_from_entries() || estimate_from_carved())
    return true;
  const uint64_t ss = volume_.sector_bytes();
  if (volume_.fs_type() == fs_kind_exfat && volume_.boot() && ss) {
    const uint64_t cluster2 = volume_.cluster_offset(2);
    if (cluster2 > volume_.start())
      return set_geometry(volume_.cluster_bytes() / ss, static_cast<int64_t>((cluster2 - volume_.start()) / ss));
  }
  return false;
}

// Every other directory entry lands on a lost folder or on a sector the quick
// scan accounted for.
bool exfat_sector_records::geometry_fits(uint64_t skip_cluster, int64_t heap, uint64_t spc, uint64_t* checks) const {
  const uint64_t ss = volume_.sector_bytes();
  const uint64_t total = volume_.total_sectors();
  const sector_bitmap* marks = volume_.bitmap().get();
  for (const auto& [k, entry] : folder_entries_) {
    if (k == skip_cluster || k < 2)
      continue;
    ++*checks;
    const uint64_t sector = static_cast<uint64_t>(heap) + spc * (k - 2);
    if (sector >= total)
      return false;
    if (!lost_folders_.count(sector * ss + volume_.start()) && !(marks && marks->test(sector)))
      return false;
  }
  return true;
}

// Each directory entry paired with each lost folder proposes one placement per
// cluster size; the last proposal that fits every other entry stands.
bool exfat_sector_records::estimate_from_entries() {
  const uint64_t ss = volume_.sector_bytes();
  if (folder_entries_.empty() || lost_folders_.empty() || ss == 0)
    return false;
  const uint64_t largest_spc = kLargestClusterBytes / ss;
  std::map<std::pair<uint64_t, int64_t>, bool> tried;  // what each proposal gave
  uint64_t checks = 0;
  uint64_t found_spc = 0;
  int64_t found_heap = 0;
  for (const auto& [k, entry] : folder_entries_) {
    if (k < 2)
      continue;
    for (const auto& [offset, folder] : lost_folders_) {
      if (stopped() || checks > kPlacementChecks)
        return set_geometry(found_spc, found_heap);
      if (offset < volume_.start())
        continue;
      const uint64_t rel = (offset - volume_.start()) / ss;
      for (uint64_t spc = 1; spc <= largest_spc; spc <<= 1) {
        if ((k - 2) >= rel / spc + 1)
          break;  // cluster 2 would lie at or before the volume's first sector
        const int64_t heap = static_cast<int64_t>(rel - spc * (k - 2));
        if (heap <= 0)
          break;
        auto [it, fresh] = tried.emplace(std::make_pair(spc, heap), false);
        if (fresh)
          it->second = geometry_fits(k, heap, spc, &checks);
        if (it->second) {
          found_spc = spc;
          found_heap = heap;
          break;
        }
      }
    }
  }
  return set_geometry(found_spc, found_heap);
}

// Two files of one kind carved `bytes_apart` apart, found by entries
// `clusters_apart` clusters apart: a cluster of bytes_apart / clusters_apart
// bytes, when that is a power-of-two number of sectors.
bool exfat_sector_records::propose(uint64_t bytes_apart, uint64_t clusters_apart, uint64_t offset, uint64_t cluster) {
  const uint64_t ss = volume_.sector_bytes();
  if (clusters_apart == 0 || bytes_apart % clusters_apart || ss == 0 || offset < volume_.start())
    return false;
  const uint64_t q = bytes_apart / clusters_apart;
  if (q == 0 || q % ss || !std::has_single_bit(q / ss))
    return false;
  const int64_t heap = (static_cast<int64_t>((offset - volume_.start()) / q) - static_cast<int64_t>(cluster) + 2) *
                       static_cast<int64_t>(q / ss);
  return set_geometry(q / ss, heap);
}

bool exfat_sector_records::one_kind_estimate(const std::vector<uint64_t>& carved,
                                             const std::vector<uint64_t>& clusters) {
  if (carved.size() < 2 || clusters.size() < 2)
    return false;
  for (size_t c = 0; c + 1 < carved.size(); ++c) {
    if (stopped())
      return false;
    for (size_t e = 1; e < clusters.size(); ++e) {
      if (propose(carved[c + 1] - carved[c], clusters[e] - clusters[0], carved[c], clusters[0]))
        return true;
    }
  }
  return false;
}

bool exfat_sector_records::two_kinds_estimate(const std::vector<uint64_t>& c1, const std::vector<uint64_t>& e1,
                                              const std::vector<uint64_t>& c2, const std::vector<uint64_t>& e2,
                                              uint64_t* budget) {
  for (uint64_t k1 : e1) {
    for (uint64_t x1 : c1) {
      if (stopped() || *budget > kPlacementChecks)
        return false;
      for (uint64_t k2 : e2) {
        *budget += c2.size();
        for (uint64_t x2 : c2) {
          const uint64_t dk = k2 > k1 ? k2 - k1 : k1 - k2;
          const uint64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
          if (propose(dx, dk, x1, k1))
            return true;
        }
      }
    }
  }
  return false;
}

// Files carved by content and files of the same kind found in lost folders:
// the distances between two of each give the cluster size.
bool exfat_sector_records::estimate_from_carved() {
  if (!carved_ || carved_->empty() || lost_folders_.empty())
    return false;
  std::map<name_ptr, std::set<uint64_t>, logical_name_less> carved_by_kind, clusters_by_kind;
  const uint64_t first_folder = lost_folders_.begin()->first;
  for (const auto& [name, file] : *carved_) {
    if (file && !file->runs.empty() && file->runs[0].start >= first_folder)
      add_member(&carved_by_kind, name, file->runs[0].start);
  }
  for (const auto& [offset, folder] : lost_folders_) {
    for (const auto& [name, file] : folder->files) {
      if (file && !file->runs.empty())
        add_member(&clusters_by_kind, name, file->runs[0].start);
    }
  }
  std::vector<std::pair<std::vector<uint64_t>, std::vector<uint64_t>>> kinds;  // in both maps
  for (const auto& [kind, offsets] : carved_by_kind) {
    auto clusters = clusters_by_kind.find(kind);
    if (clusters != clusters_by_kind.end())
      kinds.emplace_back(first_members(offsets, kMembersPerKind), first_members(clusters->second, kMembersPerKind));
  }
  for (const auto& [carved, clusters] : kinds) {
    if (one_kind_estimate(carved, clusters))
      return true;
  }
  uint64_t budget = 0;
  for (size_t x = 0; x < kinds.size(); ++x) {
    for (size_t y = x + 1; y < kinds.size(); ++y) {
      if (two_kinds_estimate(kinds[x].first, kinds[x].second, kinds[y].first, kinds[y].second, &budget))
        return true;
    }
  }
  return false;
}

}  // namespace kr
