#include "engine/best/floor_graph.h"

#include <algorithm>
#include <array>
#include <optional>
#include <queue>
#include <span>
#include <utility>

#include "engine/best/best_plans.h"
#include "engine/states/state_graph.h"
#include "engine/states/state_index.h"
#include "engine/states/state_rules.h"

namespace growth {
namespace {

// The best values paths bring to a state, best first, each with how many
// paths bring it (as many as K at most): distinct plans so far, all worth
// that value. Values past the first K paths cannot be among the K best
// through the state, and are dropped; so are those past the first few,
// which only lowers the floor they give.
struct Reached {
  int64_t value;
  int64_t paths;
};
constexpr int kMostReached = 8;

// Takes `by` into the `size` values of `best` (room for best.size()).
void Reach(std::span<Reached> best, uint8_t& size, Reached by, int64_t count) {
  const int room = static_cast<int>(best.size());
  int held = size;
  int at = 0;
  while (at < held && best[at].value > by.value) ++at;
  if (at < held && best[at].value == by.value) {
    best[at].paths = std::min(best[at].paths + by.paths, count);
  } else if (at < room) {
    held = std::min(held + 1, room);
    for (int i = held - 1; i > at; --i) best[i] = best[i - 1];
    best[at] = by;
  }
  int64_t paths = 0;
  for (int i = 0; i < held; ++i) {
    paths += best[i].paths;
    if (paths >= count) held = i + 1;
  }
  size = static_cast<uint8_t>(held);
}

// The states of one level of the beam, each once, with the values paths
// bring to it (one per plan wanted, kMostReached at most: each value
// stands for one path or more), and lists by points for taking them in
// falling points. All of it is charged to the budget; a level that does
// not fit stops the beam.
class BeamLevel {
 public:
  static constexpr uint32_t kNoRoom = UINT32_MAX;

  BeamLevel(int32_t max_points, int64_t count, MemoryBudget& budget)
      : room_(static_cast<size_t>(std::clamp<int64_t>(count, 1, kMostReached))),
        lists_(static_cast<size_t>(max_points) + 1),
        keys_(budget),
        values_(budget),
        sizes_(budget),
        next_(budget),
        index_(std::in_place, budget),
        first_(budget),
        last_(budget) {}

  // The state of `key`, added if new; kNoRoom when it does not fit.
  uint32_t Find(const StateKey& key) {
    bool added = false;
    const int64_t found = index_->Find(key, keys_, &added);
    if (found == StateIndex::kNoRoom) return kNoRoom;
    const auto state = static_cast<uint32_t>(found);
    if (!added) return state;
    if ((first_.empty() && (!first_.Resize(lists_) || !last_.Resize(lists_))) ||
        !values_.Resize(values_.size() + room_) || !sizes_.PushBack(0) || !next_.PushBack(0)) {
      return kNoRoom;
    }
    // Appended to its points' list, so each list keeps the order states
    // came in.
    const auto points = static_cast<size_t>(key[0]);
    if (last_[points] == 0) {
      first_[points] = state + 1;
    } else {
      next_[last_[points] - 1] = state + 1;
    }
    last_[points] = state + 1;
    return state;
  }
  void Reach(uint32_t state, Reached by, int64_t count) {
    growth::Reach(Values(state), sizes_[state], by, count);
  }

  size_t size() const { return keys_.size(); }
  const StateKey& key(size_t state) const { return keys_[state]; }
  int reached_count(size_t state) const { return sizes_[state]; }
  Reached reached(size_t state, int i) const {
    return values_[state * room_ + static_cast<size_t>(i)];
  }
  // Calls visit(state) for each state, those with more points first,
  // states added on the way included when they have fewer points.
  template <typename Visit>
  void FallingPoints(Visit&& visit) {
    if (first_.empty()) return;
    for (size_t points = lists_; points-- > 0;) {
      for (uint32_t at = first_[points]; at != 0; at = next_[at - 1]) visit(at - 1);
    }
  }
  // Empty again, keeping its arrays' room; the index starts afresh.
  void Clear() {
    keys_.Clear();
    values_.Clear();
    sizes_.Clear();
    next_.Clear();
    index_.emplace(*keys_.budget());
    std::fill(first_.begin(), first_.end(), 0u);
    std::fill(last_.begin(), last_.end(), 0u);
  }

 private:
  std::span<Reached> Values(uint32_t state) {
    return {values_.data() + static_cast<size_t>(state) * room_, room_};
  }

  size_t room_;   // values kept per state
  size_t lists_;  // one per number of points
  BudgetedArray<StateKey> keys_;
  BudgetedArray<Reached> values_;    // room_ per state
  BudgetedArray<uint8_t> sizes_;     // values held per state
  BudgetedArray<uint32_t> next_;     // the next state (+1) of its points' list, 0 at the end
  std::optional<StateIndex> index_;  // of keys_, made anew when emptied
  BudgetedArray<uint32_t> first_;    // by points, the first state (+1) of the list
  BudgetedArray<uint32_t> last_;     // and the last
};

// Keeps, for every state the walk has reached, the most any path of steps
// to it has added to the value, and admits a step only when that, the
// step's gain and the bound beyond it reach the floor. Every step of a plan
// worth the floor is admitted: each one before it was, so what paths bring
// to the state it leaves is at least the plan's value so far.
class FloorPruner final : public StatePruner {
 public:
  // `step_limit` (0 for none) is the most steps the walk may ask about.
  FloorPruner(const StateGraph& graph, const GainBound& bound, const PlanState& start,
              int64_t floor, uint64_t step_limit, MemoryBudget& budget)
      : graph_(graph),
        bound_(bound),
        floor_(floor),
        start_(bound.Signed(start)),
        steps_left_(step_limit == 0 ? UINT64_MAX : step_limit) {
    for (int32_t level = 0; level <= graph.top_level(); ++level) so_far_.emplace_back(budget);
  }

  bool Admits(int32_t level, uint32_t node, int move, int32_t child_level,
              const StateKey& child) override {
    if (level != level_) EnterLevel(level);
    // Past the limit, nothing more is let in, and the next step ends the
    // walk as out of room.
    if (steps_left_ == 0) return true;
    --steps_left_;
    const int64_t value = Reached(level, node) + Gain(level, node, move);
    const int64_t rest =
        bound_.Bound(graph_.rules().StateOf(child, child_level), floor_ - value - 1);
    return rest != GainBound::kNone && value + rest >= floor_;
  }

  bool OnStep(int32_t level, uint32_t node, int move, int32_t child_level,
              uint32_t child) override {
    if (steps_left_ == 0) return false;
    if (level != level_) EnterLevel(level);
    return Raise(child_level, child, Reached(level, node) + Gain(level, node, move));
  }

 private:
  static constexpr int64_t kUnreached = INT64_MIN;

  void EnterLevel(int32_t level) {
    level_ = level;
    // What paths brought to the levels below is no longer asked.
    for (int32_t below = 1; below < level; ++below) so_far_[static_cast<size_t>(below)].Free();
    if (level == graph_.top_level()) return;
    // Lines that change the key alike share the walk's move; it brings the
    // most any of them adds.
    const LevelUps& ups = graph_.LevelUpsFrom(level);
    up_gains_.fill(INT64_MIN);
    const std::span<const StepCode> lines = graph_.lines();
    for (size_t l = 0; l < lines.size(); ++l) {
      int64_t& gain = up_gains_[ups.effect_of_line[l]];
      gain = std::max(gain, bound_.LevelUpGain(lines[l], level + 1));
    }
  }

  int64_t Gain(int32_t level, uint32_t node, int move) const {
    const int purchases = graph_.rules().targeted().count;
    if (move >= purchases) return up_gains_[static_cast<size_t>(move - purchases)];
    const StateKey& key = graph_.Key(level, node);
    return bound_.PurchaseGain(graph_.rules().targeted().index[move], key[move + 1], level);
  }

  // What paths of steps bring to the node; the start brings its own value.
  int64_t Reached(int32_t level, uint32_t node) const {
    if (level == 1 && node == StateGraph::kRoot) return start_;
    const BudgetedArray<int64_t>& values = so_far_[static_cast<size_t>(level)];
    return node < values.size() ? values[node] : kUnreached;
  }

  bool Raise(int32_t level, uint32_t node, int64_t value) {
    BudgetedArray<int64_t>& values = so_far_[static_cast<size_t>(level)];
    while (values.size() <= node) {
      if (!values.PushBack(kUnreached)) return false;
    }
    values[node] = std::max(values[node], value);
    return true;
  }

  const StateGraph& graph_;
  const GainBound& bound_;
  const int64_t floor_;
  const int64_t start_;
  uint64_t steps_left_;
  int32_t level_ = 0;
  std::array<int64_t, kLineCount> up_gains_{};  // by level-up effect
  std::vector<BudgetedArray<int64_t>> so_far_;  // by level, by node
};

}  // namespace

std::optional<int64_t> SampleFloor(const PlanSettings& settings, const LevelSchedule& schedule,
                                   const StateFilter* exact, const GainBound& bound, size_t width,
                                   int64_t count, MemoryBudget& budget, uint64_t step_limit,
                                   bool* flat) {
  if (flat != nullptr) *flat = false;
  if (count <= 0) return std::nullopt;
  uint64_t steps_left = step_limit == 0 ? UINT64_MAX : step_limit;
  const StateRules rules(settings, schedule);
  const TargetedStats& targeted = rules.targeted();
  const OpenLines open = OpenLinesOf(settings.type);
  const int32_t top = std::max(settings.level_cap, 1);
  const PlanState start = StartingState(TypeRecordOf(settings.type));

  BeamLevel level_a(PointsGrantedUpTo(top), count, budget);
  BeamLevel level_b(PointsGrantedUpTo(top), count, budget);
  BeamLevel* here = &level_a;
  BeamLevel* next = &level_b;
  const uint32_t first = here->Find(rules.KeyOf(start));
  if (first == BeamLevel::kNoRoom) return std::nullopt;
  here->Reach(first, {bound.Signed(start), 1}, count);
  struct Kept {
    int64_t worth;  // the best value plus the bound
    uint32_t state;
  };
  BudgetedArray<Kept> kept(budget);
  bool out_of_room = false;
  // Each value paths bring to `from` (in `from_level`), plus `gain`, into
  // `child` (in `to`).
  auto pass_on = [&](const BeamLevel& from_level, uint32_t from, int64_t gain, BeamLevel& to,
                     uint32_t child) {
    for (int i = 0; i < from_level.reached_count(from); ++i) {
      const Reached reached = from_level.reached(from, i);
      to.Reach(child, {reached.value + gain, reached.paths}, count);
    }
  };
  for (int32_t level = 1;; ++level) {
    // Every purchase the level's states can make, each state's taken once
    // all the paths to it are in. A state no qualifying plan goes on from
    // goes no further.
    kept.Clear();
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> widest;
    bool too_flat = false;
    here->FallingPoints([&](uint32_t state) {
      if (steps_left == 0 || out_of_room || too_flat) return;
      --steps_left;
      const StateKey key = here->key(state);
      const PlanState probe = rules.StateOf(key, level);
      if (exact != nullptr && !exact->Viable(probe)) return;
      const int64_t rest = bound.Bound(probe);
      if (rest == GainBound::kNone) return;
      // A purchase seldom raises the value by more than the bound falls:
      // a state already out of the widest `width` is not followed.
      const int64_t worth = here->reached(state, 0).value + rest;
      if (widest.size() == width && worth < widest.top()) return;
      widest.push(worth);
      if (widest.size() > width) widest.pop();
      if (kept.size() == kFlatBeamShare * width) {
        too_flat = true;
        return;
      }
      if (!kept.PushBack({worth, state})) {
        out_of_room = true;
        return;
      }
      for (int slot = 0; slot < targeted.count; ++slot) {
        if (rules.Price(key, slot, level) > key[0]) continue;
        const int64_t gain = bound.PurchaseGain(targeted.index[slot], key[slot + 1], level);
        const uint32_t child = here->Find(rules.AfterPurchase(key, slot, level));
        if (child == BeamLevel::kNoRoom) {
          out_of_room = true;
          return;
        }
        pass_on(*here, state, gain, *here, child);
      }
    });
    if (too_flat && flat != nullptr) *flat = true;
    if (steps_left == 0 || out_of_room || too_flat) return std::nullopt;
    if (level == top) break;
    if (kept.size() > width) {
      std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(width), kept.end(),
                       [](const Kept& a, const Kept& b) {
                         return a.worth != b.worth ? a.worth > b.worth : a.state < b.state;
                       });
      kept.Resize(width);
    }
    next->Clear();
    const bool rollover = schedule.Reaching(level + 1).secondary != 0;
    for (const Kept& kept_state : kept) {
      for (int l = 0; l < open.count; ++l) {
        const StepCode line = open.codes[l];
        const int64_t gain = bound.LevelUpGain(line, level + 1);
        const uint32_t child = next->Find(rules.AfterLevelUp(
            here->key(kept_state.state), rules.EffectOf(line, rollover), level + 1));
        if (child == BeamLevel::kNoRoom) return std::nullopt;
        pass_on(*here, kept_state.state, gain, *next, child);
      }
    }
    std::swap(here, next);
  }
  std::array<Reached, kMostReached> ends{};
  uint8_t ends_held = 0;
  for (const Kept& end : kept) {
    if (!rules.MeetsTargets(here->key(end.state))) continue;
    for (int i = 0; i < here->reached_count(end.state); ++i) {
      Reach(ends, ends_held, here->reached(end.state, i), count);
    }
  }
  int64_t plans = 0;
  for (int i = 0; i < ends_held; ++i) {
    plans += ends[i].paths;
    if (plans >= count) return ends[i].value;
  }
  return std::nullopt;
}

FloorGraphOutcome RankOverFloorGraph(const PlanSettings& settings, const LevelSchedule& schedule,
                                     const StateFilter* exact, const GainBound& bound, int value,
                                     bool maximize, int64_t count, MemoryBudget& budget,
                                     std::vector<std::vector<int32_t>>* plans,
                                     uint64_t step_limit) {
  plans->clear();
  // Wide enough that the floor is the K-th best value or close to it in
  // most runs: a floor a little lower can cost the graph many times its size.
  constexpr size_t kBeamWidth = 4096;
  bool flat = false;
  std::optional<int64_t> floor =
      SampleFloor(settings, schedule, exact, bound, kBeamWidth, count, budget, step_limit, &flat);
  // Where the bound favours states that buy too little, a narrow beam can
  // lose every plan on the way; a wider one keeps enough of the others,
  // within a few seconds' states. Where the bound is too flat to pick by,
  // a wider beam is no sharper.
  constexpr size_t kWideBeamWidth = kBeamWidth * 16;
  constexpr uint64_t kWideBeamSteps = uint64_t{1} << 24;
  if (!floor.has_value() && !flat) {
    floor = SampleFloor(settings, schedule, exact, bound, kWideBeamWidth, count, budget,
                        step_limit == 0 ? kWideBeamSteps : std::min(step_limit, kWideBeamSteps));
  }
  if (!floor.has_value()) return FloorGraphOutcome::kNoFloor;
  StateGraph graph(settings, budget);
  {
    FloorPruner pruner(graph, bound, StartingState(TypeRecordOf(settings.type)), *floor, step_limit,
                       budget);
    if (graph.Build(exact, {}, &pruner) != StateWalk::Outcome::kWalked) {
      return FloorGraphOutcome::kTooManyStates;
    }
  }
  BestPlans best(settings, graph, value, maximize);
  if (!best.Fold()) return FloorGraphOutcome::kTooManyStates;
  if (best.Enumerate(count, [&](std::span<const int32_t> steps) {
        plans->emplace_back(steps.begin(), steps.end());
        return true;
      }) == BestPlans::Outcome::kOverMemory) {
    plans->clear();
    return FloorGraphOutcome::kTooManyPlans;
  }
  return FloorGraphOutcome::kFound;
}

}  // namespace growth
