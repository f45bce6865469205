// Walks up chains of parent links.
//
// Parent links come from a damaged medium: a chain may come back on itself or
// run deeper than any real folder tree. Every walk up a chain of parents in
// the engine goes through walk_up, which ends at the top, at a node met
// before in the same walk, or once a depth limit is reached, and says which
// of these ended it. A cut walk keeps what it visited: a path ends with the
// folders met so far, and the caller logs one line (log_cut_walk).
//
// links_closing_cycles decides, for a whole set of nodes at once, which
// links to leave out so that no folder becomes its own ancestor; it walks
// each node once, so linking stays linear at any depth.
//
// Plain functions and templates; no state of their own, any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kr {

enum class walk_end {
  top,       // the chain ended: parent_of gave nothing
  stopped,   // the visitor asked to stop
  cycle,     // a node came again
  too_deep,  // the limit was reached with the chain going on
};

// The deepest folder chain a path is built from: a deeper one could not be
// written in the 32767 units of the longest path the host accepts (a name
// and a separator per level).
inline constexpr size_t kMaxFolderDepth = 16384;

// The nodes met in one walk: the first few in place (most chains are
// short), the rest in a hash set.
class walk_visits {
 public:
  // False when `key` was met before.
  bool insert(uintptr_t key) {
    if (std::find(inline_.begin(), inline_.begin() + count_, key) != inline_.begin() + count_ || more_.count(key))
      return false;
    if (count_ < inline_.size())
      inline_[count_++] = key;
    else
      more_.insert(key);
    return true;
  }

 private:
  std::array<uintptr_t, 32> inline_{};
  size_t count_ = 0;
  std::unordered_set<uintptr_t> more_;
};

inline uintptr_t walk_key(const void* node) { return reinterpret_cast<uintptr_t>(node); }
template <typename T>
requires std::is_integral_v<T> uintptr_t walk_key(T node) { return static_cast<uintptr_t>(node); }
template <typename T>
uintptr_t walk_key(const std::shared_ptr<T>& node) {
  return walk_key(node.get());
}

template <typename Node>
struct walk_result {
  walk_end end;
  Node last;  // the node met again (cycle) or the first one past the limit; empty otherwise
};

// Visits `first` and then each node parent_of gives, until parent_of gives
// an empty node, `visit` answers false, a node comes again, or `limit`
// nodes were visited. A node that comes again or lies past the limit is not
// visited.
template <typename Node, typename ParentOf, typename Visit>
walk_result<Node> walk_up(Node first, ParentOf&& parent_of, Visit&& visit, size_t limit = kMaxFolderDepth) {
  walk_visits seen;
  size_t depth = 0;
  for (Node node = std::move(first); node; node = parent_of(node)) {
    if (!seen.insert(walk_key(node)))
      return {walk_end::cycle, std::move(node)};
    if (depth++ == limit)
      return {walk_end::too_deep, std::move(node)};
    if (!visit(node))
      return {walk_end::stopped, Node{}};
  }
  return {walk_end::top, Node{}};
}

// One log line for a walk that a cycle or the depth limit cut: `where` names
// the walk, `name` the node it started from.
void log_cut_walk(std::u16string_view where, walk_end end, std::u16string_view name);

// Of the nodes in `order`, each linked to parent_of(node), those whose link
// would close a cycle when the links are made in that order: of every cycle,
// its last member in `order`. Nodes parent_of gives that are not in `order`
// have no parent of their own.
template <typename Node, typename ParentOf>
std::unordered_set<Node> links_closing_cycles(const std::vector<Node>& order, ParentOf&& parent_of) {
  std::unordered_map<Node, size_t> rank;
  for (size_t i = 0; i < order.size(); ++i)
    rank.emplace(order[i], i);
  auto parent_in_order = [&](const Node& node) { return rank.count(node) ? parent_of(node) : Node{}; };
  std::unordered_set<Node> done, cuts;
  std::vector<Node> path;
  for (const Node& node : order) {
    path.clear();
    // Each walk stops where an earlier one went: every node is walked once.
    auto visit = [&](const Node& n) {
      if (done.count(n))
        return false;
      path.push_back(n);
      return true;
    };
    walk_result<Node> walk = walk_up(node, parent_in_order, visit, order.size());
    if (walk.end == walk_end::cycle) {
      auto first = std::find(path.begin(), path.end(), walk.last);
      cuts.insert(
          *std::max_element(first, path.end(), [&](const Node& a, const Node& b) { return rank[a] < rank[b]; }));
    }
    done.insert(path.begin(), path.end());
  }
  return cuts;
}

}  // namespace kr
