#include "engine/tables/reach.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_pair.h"
#include "engine/tables/reach_pass.h"
#include "engine/tables/table_shape.h"
#include "engine/tables/viability.h"

namespace growth {
namespace {}  // namespace

// Each stat's answer is bounded first by passes that leave out the other
// targets, or all but one: their cells are few, and the highest value each
// finds bounds the real one from above, since the other targets can only
// take points away. The passes with every other target then need the
// stat's axis only up to that bound.
namespace {

// The passes drop the states no plan through which meets the targets when
// a plan that meets them keeps at most this share of the points granted.
constexpr int64_t kSpareShare = 8;

// `most_kept` is the most points a plan that meets every target keeps on the
// cap, -1 when not known, or kKeptUnasked to have it worked out if needed.
constexpr int32_t kKeptUnasked = -2;
// The narrowest axis a stat's passes over every target are tried with, past
// its target or start.
constexpr int32_t kFirstWidth = 4;
// The passes that leave out one target each are taken for a bound only
// while together they cost at most this share of one over every target.
constexpr size_t kLeftOutShare = 2;

// The ends of the passes over every target for stat `k`, its own at `end`.
// With `left_out` (-1 for none), that stat's target is left out.
StatArray EveryTargetWith(const PlanSettings& settings, int k, int32_t end, int left_out = -1) {
  StatArray ends = TypeRecordOf(settings.type).start_values;
  for (int j = 0; j < kStatCount; ++j) {
    if (j != left_out) ends[j] = std::max(settings.targets[j], ends[j]);
  }
  ends[k] = end;
  return ends;
}

// An upper bound on stat `k`'s answer, into `bound`; tightened by the
// passes that leave out one target at a time where they are cheap beside
// the passes over every target and those fit `every_room` (0 for never).
ReachResult::Outcome BoundOfStat(const PlanSettings& settings, const LevelSchedule& schedule, int k,
                                 MemoryBudget& budget, int32_t* bound, size_t every_room,
                                 const PassOptions& cores) {
  const PassOptions options{.both_cores = cores.both_cores, .core_freed = cores.core_freed};
  const TypeRecord& type = TypeRecordOf(settings.type);
  for (int j = 0; j < kStatCount; ++j) {
    // Out of every plan's reach; ruling it out first also keeps the axes
    // below short enough to count their cells.
    if (settings.targets[j] > ValueCeiling(settings, schedule, j)) {
      return ReachResult::Outcome::kNoPlan;
    }
  }
  StatArray ends = type.start_values;
  ends[k] = ValueCeiling(settings, schedule, k);
  int32_t alone = -1;
  if (!HighestOnTheCap(settings, schedule, ends, k, budget, alone, options)) {
    return ReachResult::Outcome::kDidNotFit;
  }
  std::array<int, kStatCount> others{};  // the other targeted stats
  int other_count = 0;
  for (int other = 0; other < kStatCount; ++other) {
    if (other != k && Targeted(type.start_values[other], settings.targets[other])) {
      others[other_count++] = other;
    }
  }
  // With one other target at a time the tables stay small, and each bounds
  // the answer from above again, often well below the stat alone: the
  // table with every target is then as narrow as it can be.
  for (int i = 0; i < other_count; ++i) {
    const int other = others[i];
    StatArray pair = type.start_values;
    pair[other] = settings.targets[other];
    pair[k] = alone;
    int32_t paired = alone;
    if (!HighestOnTheCap(settings, schedule, pair, k, budget, paired, options)) {
      return ReachResult::Outcome::kDidNotFit;
    }
    alone = std::min(alone, paired);
  }
  // With three other targets or more, leaving out one at a time bounds it
  // tighter still, often near the answer, for a share of what the passes
  // over every target cost, which then need their axis only that far. Where
  // those passes could not fit anyway, nothing is gained; nor where the
  // states no plan through which meets the targets are dropped from them,
  // which leaves them cheaper than these.
  if (every_room > 0 && other_count >= 3) {
    const size_t every = PassBytes(settings, EveryTargetWith(settings, k, alone));
    size_t left_out_bytes = 0;
    for (int i = 0; i < other_count; ++i) {
      const size_t bytes = PassBytes(settings, EveryTargetWith(settings, k, alone, others[i]));
      left_out_bytes = bytes > SIZE_MAX - left_out_bytes ? SIZE_MAX : left_out_bytes + bytes;
    }
    if (every <= every_room && left_out_bytes <= every / kLeftOutShare) {
      for (int i = 0; i < other_count; ++i) {
        int32_t found = alone;
        if (!HighestOnTheCap(settings, schedule, EveryTargetWith(settings, k, alone, others[i]), k,
                             budget, found, options)) {
          break;  // a bound already holds; the passes over every target say the rest
        }
        if (found < 0) return ReachResult::Outcome::kNoPlan;  // nor then with every target
        alone = std::min(alone, found);
      }
    }
  }
  *bound = alone;
  return ReachResult::Outcome::kFound;
}

// A pass costs in proportion to the stat's axis, and where the other
// targets take most of the points the answer lies far below the bounds, a
// few values past the stat's target or start. So narrower axes are tried
// first, each four times wider than the last, while one stays within a
// quarter of the bound's: a value found below a narrow axis's end is the
// answer (no plan reaches the end, and every value below it is exact), and
// one found at the end only says the answer lies there or higher. That
// costs at most a third more than the bound's axis alone, and often many
// times less; and no axis is tried whose end some plan is known to reach:
// one that meets every target keeping the most points, then spends them on
// the stat on the cap (from a value above the target that costs no more
// than the values between did).
class Passes {
 public:
  Passes(const PlanSettings& settings, int k, int32_t bound)
      : start_(TypeRecordOf(settings.type).start_values[k]),
        least_(std::max(settings.targets[k], start_)),
        bound_(bound),
        reached_(least_) {}

  // The least value of a plan that meets every target.
  int32_t least() const { return least_; }
  // Whether a narrow pass would be tried at all, and so is the most points
  // kept worth knowing.
  bool Narrow() const { return Tried(kFirstWidth); }
  void KnowMostKept(const PlanSettings& settings, int k, int32_t most_kept) {
    const int32_t top = std::max(settings.level_cap, 1);
    const int32_t base_cost = TypeRecordOf(settings.type).base_costs[k];
    for (int32_t left = most_kept; reached_ < bound_; ++reached_) {
      left -= PointPrice(reached_, top, base_cost);
      if (left < 0) break;
    }
  }
  // The end of the pass after one ending at `after` (0 for the first) that
  // found the answer there or higher.
  int32_t NextEnd(int32_t after) const {
    for (int32_t width = kFirstWidth; Tried(width); width *= 4) {
      if (least_ + width > std::max(after, reached_)) return least_ + width;
    }
    return bound_;
  }

 private:
  bool Tried(int32_t width) const { return CellsTo(least_ + width) * 4 <= CellsTo(bound_); }
  int64_t CellsTo(int32_t end) const { return int64_t{end} - start_ + 1; }

  const int32_t start_;
  const int32_t least_;
  const int32_t bound_;
  int32_t reached_;
};

// `bound` is an upper bound on the answer, or -1 to have it worked out.
// Its passes over every target take `common` (a viability filter, the
// cores they may take).
ReachResult::Outcome ReachOfStat(const PlanSettings& settings, const LevelSchedule& schedule, int k,
                                 MemoryBudget& budget, int32_t* highest, int32_t most_kept,
                                 int32_t bound, const PassOptions& common) {
  if (bound < 0) {
    const ReachResult::Outcome outcome =
        BoundOfStat(settings, schedule, k, budget, &bound, 0, common);
    if (outcome != ReachResult::Outcome::kFound) return outcome;
  }
  Passes passes(settings, k, bound);
  if (passes.Narrow()) {
    // One pass over the targets alone; it also tells at once when no plan
    // meets them.
    if (most_kept == kKeptUnasked) {
      if (!MostPointsKept(settings, schedule, budget, &most_kept)) {
        most_kept = -1;  // not known
      } else if (most_kept < 0) {
        return ReachResult::Outcome::kNoPlan;
      }
    }
    passes.KnowMostKept(settings, k, most_kept);
  }
  for (int32_t end = passes.NextEnd(0);; end = passes.NextEnd(end)) {
    if (!HighestOnTheCap(settings, schedule, EveryTargetWith(settings, k, end), k, budget, *highest,
                         common)) {
      return ReachResult::Outcome::kDidNotFit;
    }
    if (*highest < end || end == bound) break;
  }
  if (*highest < passes.least()) return ReachResult::Outcome::kNoPlan;
  return ReachResult::Outcome::kFound;
}

// Whether the first pass over every target for stat `k` would not fit what
// is left of the budget: the passes after it are no narrower.
bool FirstPassCannotFit(const PlanSettings& settings, int k, int32_t bound, int32_t most_kept,
                        const MemoryBudget& budget) {
  Passes passes(settings, k, bound);
  passes.KnowMostKept(settings, k, most_kept);
  return PassBytes(settings, EveryTargetWith(settings, k, passes.NextEnd(0))) >
         budget.limit() - budget.used();
}

}  // namespace

ReachResult::Outcome FindReachOf(const PlanSettings& settings, const LevelSchedule& schedule,
                                 int stat, MemoryBudget& budget, int32_t* highest) {
  return ReachOfStat(settings, schedule, stat, budget, highest, kKeptUnasked, -1,
                     {.both_cores = true});
}

bool MostPointsKept(const PlanSettings& settings, const LevelSchedule& schedule,
                    MemoryBudget& budget, int32_t* most) {
  StatArray ends{};
  if (!TargetEnds(settings, schedule, &ends)) {
    *most = -1;  // some target lies past every plan's reach
    return true;
  }
  return HighestOnTheCap(settings, schedule, ends, -1, budget, *most, {.both_cores = true});
}

bool HighestUnbought(const PlanSettings& settings, const LevelSchedule& schedule, int stat,
                     MemoryBudget& budget, int32_t* highest) {
  StatArray ends{};
  if (!TargetEnds(settings, schedule, &ends)) {
    *highest = -1;  // some target lies past every plan's reach
    return true;
  }
  // Never bought: only level-ups along lines that raise it do, by one at
  // most each. A pass from below (narrow axes, as for the reach: no points
  // are spent on the stat, so none show an end reached for sure) settles an
  // answer below its end; one from above, over the whole axis but following
  // only the states that level-ups can still bring to a floor, settles an
  // answer at or above it, and costs in proportion to the values from the
  // floor up. After the narrowest pass from below, the cheaper of the next
  // two goes first, the floor falling by twice as many values each time;
  // passes from above stop once their table does not fit.
  const int32_t start = TypeRecordOf(settings.type).start_values[stat];
  const int32_t bound = start + schedule.RisesAfter(settings.type, stat, 1);
  const Passes passes(settings, stat, bound);
  StatArray whole = ends;
  whole[stat] = bound;
  bool from_above = PassBytes(settings, whole, stat) <= budget.limit() - budget.used();
  int32_t end = passes.NextEnd(0);
  int32_t above = 1;  // values from the next floor to the bound
  for (bool first = true;; first = false) {
    const int32_t floor = std::max(start, bound - above + 1);
    if (first || !from_above || end - start <= bound - floor) {
      ends[stat] = end;
      if (!HighestOnTheCap(settings, schedule, ends, stat, budget, *highest,
                           {.unbought = true, .both_cores = true}))
        return false;
      if (*highest < end || end == bound) return true;
      end = passes.NextEnd(end);
    } else {
      if (!HighestOnTheCap(settings, schedule, whole, stat, budget, *highest,
                           {.unbought = true, .at_least = floor, .both_cores = true})) {
        return false;
      }
      if (*highest >= floor || floor == start) return true;
      above *= 2;
    }
  }
}

// The stat's axis is exact below its end, and values past the end count as
// it, so a least value found below the end is the answer; one found at the
// end only says the answer is there or higher, and the axis is widened.
// Least values mostly lie at the target or the start (the lines that do
// not raise the stat keep it there), so the axis starts one value past it,
// which keeps the first pass as small as the table the answer then needs,
// and doubles.
bool LeastEndValue(const PlanSettings& settings, const LevelSchedule& schedule, int stat,
                   MemoryBudget& budget, int32_t* least) {
  const TypeRecord& type = TypeRecordOf(settings.type);
  StatArray ends{};
  if (!TargetEnds(settings, schedule, &ends)) {
    *least = -1;  // some target lies past every plan's reach
    return true;
  }
  const bool unbought = !Targeted(type.start_values[stat], settings.targets[stat]);
  const int32_t ceiling = RunValueCeiling(settings, schedule, stat);
  const int32_t from = ends[stat];
  for (int32_t width = 1;; width *= 2) {
    ends[stat] = std::min(ceiling, from + width);
    if (!HighestOnTheCap(settings, schedule, ends, stat, budget, *least,
                         {.unbought = unbought, .least = true, .both_cores = true})) {
      return false;
    }
    if (*least < ends[stat] || ends[stat] == ceiling) return true;
  }
}

// The stats are shared out between two threads, each with half of what is
// left of the budget, then any stat that did not fit its half is done again
// alone with all of it: a stat's passes free their tables before it ends,
// so whether they fit depends on the room, not on which thread ran them,
// and the answer is that of one thread taking the stats in turn. When one
// stat finds no plan, none of them can find one (a plan meeting every
// target would be found for each), so the answer is that of the first
// stat, and no further stat is started.
ReachResult FindReach(const PlanSettings& settings, const LevelSchedule& schedule,
                      MemoryBudget& budget, AnswerProgress* progress) {
  ReachResult reach;
  NoteCounting(progress, "stats done", kStatCount);
  std::array<ReachResult::Outcome, kStatCount> outcomes{};
  outcomes.fill(ReachResult::Outcome::kDidNotFit);
  std::array<bool, kStatCount> done{};
  std::atomic<int> next{0};
  std::atomic<bool> no_plan{false};
  // The tables over the targets that fit a quarter of the room (the exact
  // one where it fits), built once. One of them rejecting the start, or a
  // short search under them ending without a record, shows that no plan
  // meets the targets, often in a moment where the pass below would take
  // seconds; and where the targets take nearly all the points, the passes
  // drop every state they reject.
  MemoryBudget filter_room(std::min(budget.limit() - budget.used(), budget.limit() / 4));
  std::optional<Viability> filter(std::in_place, settings, schedule, filter_room);
  // Its room is held against the budget while it lives.
  std::optional<HeldRoom> held(std::in_place, budget, filter_room.used());
  if (!filter->Viable(StartingState(TypeRecordOf(settings.type))) ||
      (!filter->exact() &&
       FindAnyRecordUnder(settings, *filter, kQuickRecordPasses) == AnyRecord::kNone)) {
    reach.outcome = ReachResult::Outcome::kNoPlan;
    return reach;
  }
  // Worked out once for every stat; a cheap pass, over the targets alone.
  int32_t most_kept = -1;
  const bool kept_known = MostPointsKept(settings, schedule, budget, &most_kept);
  if (!kept_known) most_kept = -1;
  if (kept_known && most_kept < 0) {
    reach.outcome = ReachResult::Outcome::kNoPlan;
    return reach;
  }
  // With points to spare few states are dropped, and asking costs more than
  // it saves; the room goes back to the passes.
  const Viability* viable = &*filter;
  if (most_kept < 0 ||
      int64_t{most_kept} * kSpareShare > PointsGrantedUpTo(std::max(settings.level_cap, 1))) {
    filter.reset();
    held.reset();
    viable = nullptr;
  }
  // A stat's tables that do not fit leave the answer untold, unless no plan
  // meets the targets at all: then that is the answer, whatever the stats.
  // Without the pass above to say so, the run's own search under what
  // tables fit often can, in a second or so.
  auto untold = [&] {
    const bool no_plan_at_all =
        kept_known ? most_kept < 0 : FindAnyRecord(settings, schedule, budget) == AnyRecord::kNone;
    reach.outcome =
        no_plan_at_all ? ReachResult::Outcome::kNoPlan : ReachResult::Outcome::kDidNotFit;
    return reach;
  };
  // With a plan that meets every target no stat can find none, so a stat
  // whose passes cannot fit even the whole budget settles the answer before
  // the others' passes run: it is what taking them all would come to. The
  // bounds are cheap beside the passes, shared out between two threads
  // with half the room each, and each stat's passes then start from its
  // own; a bound that does not fit is left to the stat's own turn. The
  // first stat whose passes cannot fit stops both threads.
  std::array<int32_t, kStatCount> bounds{};
  bounds.fill(-1);
  if (most_kept >= 0) {
    const size_t room = budget.limit() - budget.used();
    const size_t bound_share = room / 2;
    std::atomic<int> next_bound{0};
    std::atomic<bool> cannot_fit{false};
    std::atomic<bool> bound_core_freed{false};  // as for the stats' passes below
    ThreadPair pair;
    pair.Run([&](int) {
      MemoryBudget mine(bound_share);
      for (int k = next_bound++; k < kStatCount && !cannot_fit; k = next_bound++) {
        if (BoundOfStat(settings, schedule, k, mine, &bounds[k], viable == nullptr ? room : 0,
                        {.core_freed = &bound_core_freed}) != ReachResult::Outcome::kFound) {
          bounds[k] = -1;
        } else if (FirstPassCannotFit(settings, k, bounds[k], most_kept, budget)) {
          cannot_fit = true;
        }
      }
      bound_core_freed = true;
    });
    if (cannot_fit) return untold();
  }
  // The stats whose passes over every target look the largest go first, so
  // that neither thread is left with a long one at the end.
  std::array<size_t, kStatCount> size{};
  std::array<int, kStatCount> order{};
  for (int k = 0; k < kStatCount; ++k) {
    order[k] = k;
    size[k] =
        bounds[k] < 0 ? SIZE_MAX : PassBytes(settings, EveryTargetWith(settings, k, bounds[k]));
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size[a] > size[b]; });
  const size_t share = (budget.limit() - budget.used()) / 2;
  // A thread left without a stat frees its core for the other's pass.
  std::atomic<bool> core_freed{false};
  auto work = [&] {
    MemoryBudget mine(share);
    for (int i = next++; i < kStatCount && (i == 0 || !no_plan); i = next++) {
      const int k = order[i];
      outcomes[k] = ReachOfStat(settings, schedule, k, mine, &reach.highest[k], most_kept,
                                bounds[k], {.viable = viable, .core_freed = &core_freed});
      done[k] = true;
      if (outcomes[k] != ReachResult::Outcome::kDidNotFit) NoteStep(progress);
      if (outcomes[k] == ReachResult::Outcome::kNoPlan) no_plan = true;
    }
    core_freed = true;
  };
  std::optional<std::thread> other;
  try {
    other.emplace(work);
  } catch (const std::system_error&) {
    // No second thread to be had: this one takes every stat.
  }
  work();
  if (other.has_value()) other->join();
  for (int k = 0; k < kStatCount; ++k) {
    // Left undone only after a stat found no plan, when the first stat
    // has settled the answer; taken here all the same, as one thread would.
    if (!done[k] || outcomes[k] == ReachResult::Outcome::kDidNotFit) {
      outcomes[k] = ReachOfStat(settings, schedule, k, budget, &reach.highest[k], most_kept,
                                bounds[k], {.viable = viable, .both_cores = true});
      if (outcomes[k] != ReachResult::Outcome::kDidNotFit) NoteStep(progress);
    }
    if (outcomes[k] == ReachResult::Outcome::kDidNotFit) return untold();
    if (outcomes[k] != ReachResult::Outcome::kFound) {
      reach.outcome = outcomes[k];
      return reach;
    }
  }
  reach.outcome = ReachResult::Outcome::kFound;
  return reach;
}

}  // namespace growth
