#include "engine/best/goal_plans.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "data/tables.h"
#include "engine/search/plan_state.h"
#include "engine/search/search.h"
#include "engine/tables/reach.h"
#include "engine/tables/reached_viability.h"
#include "engine/tables/table_shape.h"
#include "engine/tables/viability.h"

namespace growth {
namespace {

// Past this many rounds the lowering gives way to ranking the run: each
// round builds a table, and a value few plans end on can leave long runs
// of rounds that find nothing.
constexpr int kMostRounds = 64;

// The passes the rounds under tables over some of the targets may take
// together before the exact filter over the cells plans reach takes over:
// a fraction of a second.
constexpr uint64_t kBeforeReachedPasses = uint64_t{1} << 22;
// For the points kept, whose tables take the whole room, before that filter
// takes over: a few tenths of a second, in which those tables mostly find
// the plans.
constexpr uint64_t kBeforeReachedPointsPasses = uint64_t{1} << 24;
// The room the tables of such rounds take at most.
constexpr size_t kRoundTablesRoom = size_t{128} << 20;

// The value the goal ranks by: a stat's, or the unspent points.
int32_t GoalValueOf(const PlanState& state, int value) {
  return value < kValueCount ? state.values[value] : state.points;
}

// Keeps, in run order, the plans whose goal value is exactly `exact`, until
// `wanted` in all; the others of the round's run (better values) were kept
// in earlier rounds.
class ExactValuePlans final : public EndStateSink {
 public:
  ExactValuePlans(const PlanSettings& raised, int value, int32_t exact, size_t wanted,
                  MemoryBudget& budget, std::vector<std::vector<int32_t>>* plans)
      : targets_(raised.targets),
        value_(value),
        exact_(exact),
        wanted_(wanted),
        budget_(budget),
        plans_(plans) {}
  ExactValuePlans(const ExactValuePlans&) = delete;
  ExactValuePlans& operator=(const ExactValuePlans&) = delete;

  // The plans kept are charged to the budget: true when one did not fit.
  bool over_budget() const { return over_budget_; }
  // True when the search ran past `most_passes` (see Limit) and was ended.
  bool gave_up() const { return gave_up_; }
  void Limit(uint64_t most_passes) { most_passes_ = most_passes; }

  bool OnTick(const PlanSearch& search) {
    gave_up_ = search.passes() >= most_passes_;
    return !gave_up_;
  }

  bool OnEndState(const PlanState& state, const PlanView& plan) override {
    // Under the exact filter every end state meets the targets; under
    // tables over only some of them the check keeps out those that do not.
    if (!MeetsTargets(state.values, targets_) || GoalValueOf(state, value_) != exact_) return true;
    if (!budget_.Charge(sizeof(std::vector<int32_t>) +
                        static_cast<size_t>(plan.steps()) * sizeof(int32_t))) {
      over_budget_ = true;
      return false;
    }
    std::vector<int32_t>& steps = plans_->emplace_back();
    steps.reserve(static_cast<size_t>(plan.steps()));
    for (int32_t d = 0; d < plan.steps(); ++d) steps.push_back(plan.CursorAt(d));
    return plans_->size() < wanted_;
  }

 private:
  const ValueVector targets_;
  const int value_;
  const int32_t exact_;
  const size_t wanted_;
  MemoryBudget& budget_;
  std::vector<std::vector<int32_t>>* const plans_;
  bool over_budget_ = false;
  uint64_t most_passes_ = UINT64_MAX;
  bool gave_up_ = false;
};

// One round: the records of the run `run` under `viability`, in run order,
// into `sink`. Under the exact table the search enters no state without a
// record below and is let run to its end; under tables over only some of
// the targets it can spend long in states without one, so it may take only
// what is left of `passes_left`, shared by the rounds. False when the round
// cannot be told: its plans did not fit, or its passes ran out.
bool RunRound(const PlanSettings& run, const StateFilter& filter, bool exact, ExactValuePlans& sink,
              uint64_t* passes_left) {
  if (!exact) sink.Limit(*passes_left);
  const auto search = std::make_unique<PlanSearch>(run, SearchOptions{.filter = &filter});
  search->Run(sink);
  if (!exact) *passes_left -= std::min(*passes_left, search->passes());
  return !sink.over_budget() && !sink.gave_up();
}
bool RunRound(const PlanSettings& run, const Viability& viability, ExactValuePlans& sink,
              uint64_t* passes_left) {
  return RunRound(run, viability, viability.exact(), sink, passes_left);
}

// Where the pass for the best or least value does not fit: no plans at all
// when the run's own search, under what tables fit, shows no plan meets the
// targets, and the answer untold otherwise.
GoalPlansOutcome Untold(const PlanSettings& settings, const LevelSchedule& schedule,
                        MemoryBudget& budget) {
  return FindAnyRecord(settings, schedule, budget) == AnyRecord::kNone
             ? GoalPlansOutcome::kFound
             : GoalPlansOutcome::kDidNotFit;
}

// What the kept plans were charged.
size_t ChargeOf(std::span<const std::vector<int32_t>> plans) {
  size_t bytes = 0;
  for (const std::vector<int32_t>& steps : plans) {
    bytes += sizeof(std::vector<int32_t>) + steps.size() * sizeof(int32_t);
  }
  return bytes;
}

// The least values of `stat`, from its least upward: the plans ending with
// at most v of it are the run's records under a table that holds it at most
// at v, in run order, and those below v were kept in earlier rounds.
GoalPlansOutcome FindLeastPlans(const PlanSettings& settings, const LevelSchedule& schedule,
                                int stat, int64_t count, MemoryBudget& budget,
                                std::vector<std::vector<int32_t>>* plans,
                                AnswerProgress* progress) {
  NoteBegin(progress, "finding the least value reached");
  int32_t least = 0;
  if (!LeastEndValue(settings, schedule, stat, budget, &least))
    return Untold(settings, schedule, budget);
  if (least < 0) return GoalPlansOutcome::kFound;
  const int32_t ceiling = RunValueCeiling(settings, schedule, stat);
  const auto wanted = static_cast<size_t>(count);
  NoteCounting(progress, "rounds of held-down values done", 0);
  uint64_t passes_left = kPartlyFilteredPasses;  // for all the rounds together
  for (int32_t v = least; v <= ceiling && plans->size() < wanted; ++v) {
    if (v - least == kMostRounds) return GoalPlansOutcome::kDidNotFit;
    Viability viability(settings, schedule, budget, 0, 0, AtMost{stat, v});
    ExactValuePlans sink(settings, stat, v, wanted, budget, plans);
    if (!RunRound(settings, viability, sink, &passes_left)) return GoalPlansOutcome::kDidNotFit;
    NoteStep(progress);
  }
  return GoalPlansOutcome::kFound;
}

GoalPlansOutcome FindPlans(const PlanSettings& settings, const LevelSchedule& schedule, int value,
                           bool maximize, int64_t count, MemoryBudget& budget,
                           std::vector<std::vector<int32_t>>* plans, AnswerProgress* progress) {
  if (!HandlesGoal(settings, value, maximize)) return GoalPlansOutcome::kNotHandled;
  // Where the exact viability table does not fit the room at all (four or
  // five wide targets), the passes below can take seconds to find that no
  // plan meets the targets at all; the tables that fit and a short search
  // under them often tell at once.
  const bool exact_fits =
      ViabilityTable(settings, schedule, ViabilityTable::kEveryStat, budget).BytesNeeded() <=
      budget.limit() - budget.used();
  if (!exact_fits &&
      FindAnyRecord(settings, schedule, budget, kQuickRecordPasses) == AnyRecord::kNone) {
    return GoalPlansOutcome::kFound;
  }
  if (!maximize) return FindLeastPlans(settings, schedule, value, count, budget, plans, progress);
  const bool points = value == kValueCount;
  const bool unbought = !points && !Targeted(TypeRecordOf(settings.type).start_values[value],
                                             settings.targets[value]);
  int32_t top = 0;
  int32_t bottom = 0;
  NoteBegin(progress, "finding the highest value reached");
  if (points) {
    if (!MostPointsKept(settings, schedule, budget, &top))
      return Untold(settings, schedule, budget);
    if (top < 0) return GoalPlansOutcome::kFound;
  } else if (unbought) {
    if (!HighestUnbought(settings, schedule, value, budget, &top)) {
      return Untold(settings, schedule, budget);
    }
    if (top < 0) return GoalPlansOutcome::kFound;
    bottom = TypeRecordOf(settings.type).start_values[value];
  } else {
    switch (FindReachOf(settings, schedule, value, budget, &top)) {
      case ReachResult::Outcome::kNoPlan:
        return GoalPlansOutcome::kFound;
      case ReachResult::Outcome::kDidNotFit:
        return Untold(settings, schedule, budget);
      case ReachResult::Outcome::kFound:
        break;
    }
    bottom = settings.targets[value];
  }
  const auto wanted = static_cast<size_t>(count);
  // How many rounds the plans wanted take is not known before they are found.
  NoteCounting(progress, "rounds of raised targets done", 0);
  // Where the exact table does not fit, the tables over some of the
  // targets mostly let the search through the rounds at once; where they
  // do not, a raised target of a stat points are bought for mostly leaves
  // few cells that plans reach with a chance of meeting it, and their needs
  // alone make an exact filter (ReachedViability), which then takes that
  // round again and every round after it. The points kept on the cap go
  // the same way where the exact table does not fit: the most a plan keeps
  // leaves few cells with a chance of keeping it. But that filter is slower
  // to build than tables over some of the targets that take the whole
  // room, which mostly find these plans, so for the points those are given
  // more passes first.
  const bool reachable = !points && !unbought;
  bool hands_over = reachable || (points && !exact_fits);
  bool by_reached = false;
  uint64_t passes_left = reachable    ? kBeforeReachedPasses
                         : hands_over ? kBeforeReachedPointsPasses
                                      : kPartlyFilteredPasses;
  for (int32_t v = top; v >= bottom && plans->size() < wanted; --v) {
    if (top - v == kMostRounds) return GoalPlansOutcome::kDidNotFit;
    // The points kept are no target, so the table asks for them instead. A
    // stat no point is bought for gets a target for the table alone: the
    // run keeps its own candidates, which never buy it.
    PlanSettings raised = settings;
    if (!points) raised.targets[value] = v;
    const size_t kept_before = plans->size();
    if (!by_reached) {
      // Where the exact filter over the reached cells can take over, the
      // tables are held to a room they fill at once.
      const size_t left = budget.limit() - budget.used();
      MemoryBudget room(reachable ? std::min(left, kRoundTablesRoom) : left);
      const Viability viability(raised, schedule, room, points ? v : 0, unbought ? 1u << value : 0);
      const HeldRoom held(budget, room.used());
      ExactValuePlans sink(raised, value, v, wanted, budget, plans);
      if (RunRound(unbought ? settings : raised, viability, sink, &passes_left)) {
        NoteStep(progress);
        continue;
      }
      if (!hands_over || sink.over_budget()) return GoalPlansOutcome::kDidNotFit;
      // The round is taken again from its start under the exact filter.
      by_reached = true;
      budget.Refund(ChargeOf(std::span(*plans).subspan(kept_before)));
      plans->resize(kept_before);
    }
    ReachedViability reached(raised, schedule, budget, points ? v : 0);
    // For the points, the cells kept mostly take a few times the pass's
    // table: where that alone takes half the room, they will not fit, and
    // building them would only find so after seconds.
    const bool may_fit =
        !points || reached.PassTableBytes() <= (budget.limit() - budget.used()) / 2;
    if (!may_fit || !reached.Build()) {
      if (!points) return GoalPlansOutcome::kDidNotFit;
      // The tables over some of the targets take the round again, with the
      // rest of the passes they have where nothing takes over.
      hands_over = false;
      by_reached = false;
      passes_left += kPartlyFilteredPasses - kBeforeReachedPointsPasses;
      ++v;  // the same value again
      continue;
    }
    ExactValuePlans sink(raised, value, v, wanted, budget, plans);
    if (!RunRound(raised, reached, true, sink, &passes_left)) return GoalPlansOutcome::kDidNotFit;
    NoteStep(progress);
  }
  return GoalPlansOutcome::kFound;
}

}  // namespace

bool HandlesGoal(const PlanSettings& /*settings*/, int value, bool maximize) {
  return value >= 0 && (value < kStatCount || (maximize && value == kValueCount));
}

GoalPlansOutcome FindGoalPlans(const PlanSettings& settings, const LevelSchedule& schedule,
                               int value, bool maximize, int64_t count, MemoryBudget& budget,
                               std::vector<std::vector<int32_t>>* plans, AnswerProgress* progress) {
  plans->clear();
  const GoalPlansOutcome outcome =
      FindPlans(settings, schedule, value, maximize, count, budget, plans, progress);
  budget.Refund(ChargeOf(*plans));
  if (outcome != GoalPlansOutcome::kFound) plans->clear();
  return outcome;
}

}  // namespace growth
