/* Trapeze fuzzy core: many input vectors of one controller at once. The rows are cut into
 * blocks that the threads of a pool take in turn; each thread evaluates its blocks with the
 * vector evaluation of the widest instruction set allowed (BatchLanes.h), or one row at a
 * time with EvaluateController on its own copy of the controller's buffers. */
#include "Batch.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "Allocation.h"
#include "BatchPlan.h"

namespace {
constexpr int MaxBatchThreads = 256;
constexpr size_t MaxRoomValues = size_t(1) << 21; /* a thread's vector room at most; larger controllers go row by row */
constexpr size_t FewestBlockRows = 256, MostBlockRows = 8192;

/* What one thread evaluates with. */
struct BatchWorker {
  Controller* controller; /* the caller's controller, or `copy` */
  Controller copy;        /* the controller with buffers of this thread's own; unused by the caller's thread */
  BatchRoom room;
  BatchOutcome outcome;   /* of this thread's blocks in the current batch */
};

const struct {
  BatchInstructions instructions;
  const char* name;
  LaneEvaluation lanes;
} TabBatchInstructions[] = {
    {ScalarInstructions, "scalar", nullptr},
#if TRAPEZE_X86_LANES
    {Sse2Instructions, "sse2", EvaluateLanesSse2},
    {Avx2Instructions, "avx2", EvaluateLanesAvx2},
    {Avx512Instructions, "avx512", EvaluateLanesAvx512},
#endif
};
}  // namespace

struct BatchEvaluator {
  Controller* controller;
  BatchPlan plan;
  BatchInstructions instructions;
  LaneEvaluation lanes; /* none: row by row */
  int threadCount;      /* the caller's and the pool's */
  BatchWorker* workers; /* threadCount, the caller's first */
  pthread_t threads[MaxBatchThreads]; /* the pool's, from 1 */
  pthread_mutex_t lock;
  pthread_cond_t wake, finished;
  long generation;      /* batches handed to the pool so far */
  int running;          /* pool threads still at the current batch */
  bool stopping;
  pid_t owner;          /* the process the pool's threads run in: a forked child has none of them */
  /* the current batch */
  const double* inputs;
  double* outputs;
  BatchNoOutput noOutput;
  size_t rowCount, blockRows;
  std::atomic<size_t> nextBlock;
};

BatchInstructions DetectBatchInstructions() {
#if TRAPEZE_X86_LANES
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return Avx512Instructions;
  if (__builtin_cpu_supports("avx2")) return Avx2Instructions;
  if (__builtin_cpu_supports("sse2")) return Sse2Instructions;
#endif
  return ScalarInstructions;
}

const char* NameBatchInstructions(BatchInstructions instructions) {
  for (const auto& entry : TabBatchInstructions)
    if (entry.instructions == instructions) return entry.name;
  return "scalar";
}

/* The lanes' form of a norm or conorm of the table; false for another. */
static bool planOperator(FuzzyOperator op, BatchOperator* planned) {
  const struct {
    FuzzyOperator op;
    BatchOperator planned;
  } known[] = {{NormMin, BatchMin},         {NormProduct, BatchProduct},           {NormBoundedDifference, BatchBoundedDifference},
               {ConormMax, BatchMax},       {ConormAlgebraicSum, BatchAlgebraicSum}, {ConormBoundedSum, BatchBoundedSum}};
  for (const auto& entry : known)
    if (entry.op == op) return *planned = entry.planned, true;
  return false;
}

/* The Mamdani part of the plan; false for what the lanes do not cover. */
static bool planMamdani(const Controller& controller, BatchPlan& plan) {
  const MamdaniRuleBase& rules = controller.mamdani;
  const Defuzzifier& defuzzifier = controller.defuzzifier;
  plan.mamdaniIndices = rules.rules.indices;
  plan.weights = rules.rules.weights;
  plan.symbolCount = rules.symbolCount;
  plan.method = defuzzifier.method;
  plan.attributes = defuzzifier.attributes;
  plan.cutTerms = defuzzifier.terms;
  plan.samples = &defuzzifier.samples;
  bool sampled = plan.method == CentreOfGravity && defuzzifier.samples.abscissae != nullptr;
  return planOperator(rules.conjunction, &plan.conjunction) && planOperator(rules.weighting, &plan.weighting) &&
         planOperator(rules.aggregation, &plan.aggregation) &&
         (sampled || (plan.method >= KernelCentres && plan.method < CentreOfGravity)) &&
         defuzzifier.termCount == rules.symbolCount;
}

/* The plan of a started controller; false when the lanes do not cover it. */
static bool planController(const Controller& controller, BatchPlan& plan) {
  plan = BatchPlan{};
  if (!controller.ready || controller.inputCount < 1) return false;
  plan.mamdani = controller.kind == MamdaniController;
  plan.inputCount = plan.premiseCount = controller.inputCount;
  for (int j = 0; j < controller.inputCount; ++j) {
    plan.termCounts[j] = controller.partitions[j].termCount;
    plan.gradeOffsets[j] = plan.gradeCount;
    plan.gradeCount += plan.termCounts[j];
    plan.terms[j] = controller.partitions[j].terms;
  }
  plan.ruleCount = CountControllerRules(controller);
  plan.ruleIndex = controller.ruleIndex.ruleCount > 0 ? &controller.ruleIndex : nullptr;
  if (!plan.mamdani) {
    plan.sugenoRows = controller.sugeno.rules.rows;
    return true;
  }
  return planMamdani(controller, plan);
}

/* Doubles of one thread's room: the grades and aggregates of every lane. */
static size_t roomValues(const BatchPlan& plan) {
  return (size_t(plan.gradeCount) + size_t(plan.symbolCount)) * MaxBatchLanes;
}

/* ---- the threads' copies of the controller ---- */

/* Releases what a copy holds of its own. */
static void releaseCopy(Controller& copy) {
  if (copy.partitions != nullptr)
    for (int j = 0; j < copy.inputCount; ++j) ReleaseMemory(copy.partitions[j].grades);
  ReleaseMemory(copy.partitions);
  ReleaseMemory(copy.mamdani.aggregateValues);
  ReleaseMemory(copy.mamdani.aggregateCells);
  ReleaseMemory(copy.defuzzifier.samples.clipped);
  ReleaseMemory(copy.ruleChoice);
  copy = ClosedController(copy.kind);
}

/* `copy` shares the controller's data and has buffers of its own for all that an evaluation
 * writes: the grades, the aggregates, the clipped grades and the rules chosen. */
static bool copyController(const Controller& controller, Controller& copy) {
  copy = controller;
  copy.partitions = AllocateArray<Partition>(size_t(controller.inputCount));
  copy.mamdani.aggregateValues = nullptr, copy.mamdani.aggregateCells = nullptr;
  copy.defuzzifier.samples.clipped = nullptr, copy.ruleChoice = nullptr;
  bool held = copy.partitions != nullptr;
  for (int j = 0; held && j < controller.inputCount; ++j) {
    copy.partitions[j] = controller.partitions[j];
    copy.partitions[j].grades = AllocateArray<double>(size_t(controller.partitions[j].termCount));
    copy.gradeRows[j] = copy.partitions[j].grades;
    held = copy.partitions[j].grades != nullptr;
  }
  if (!held) copy.inputCount = 0; /* no grade buffer past the failed one to release */
  size_t symbols = size_t(controller.mamdani.symbolCount);
  if (held && controller.kind == MamdaniController) {
    copy.mamdani.aggregateValues = AllocateArray<double>(symbols);
    copy.mamdani.aggregateCells = AllocateArray<double*>(symbols);
    held = copy.mamdani.aggregateValues != nullptr && copy.mamdani.aggregateCells != nullptr;
    for (size_t c = 0; held && c < symbols; ++c) copy.mamdani.aggregateCells[c] = copy.mamdani.aggregateValues + c;
  }
  if (held && controller.defuzzifier.samples.clipped != nullptr) {
    copy.defuzzifier.samples.clipped = AllocateArray<double>(size_t(controller.defuzzifier.samples.pointCount));
    held = copy.defuzzifier.samples.clipped != nullptr;
  }
  if (held && controller.ruleChoice != nullptr) {
    copy.ruleChoice = AllocateArray<uint64_t>(2 * size_t(controller.ruleIndex.wordCount));
    held = copy.ruleChoice != nullptr;
  }
  if (!held) releaseCopy(copy);
  return held;
}

/* A thread's vector room; false when memory is short. */
static bool makeRoom(const BatchPlan& plan, BatchRoom& room) {
  double* values = AllocateArray<double>(roomValues(plan));
  size_t words = plan.ruleIndex != nullptr ? 2 * size_t(plan.ruleIndex->wordCount) : 0;
  room.ruleChoice = values != nullptr ? AllocateArray<uint64_t>(words) : nullptr;
  if (room.ruleChoice == nullptr) {
    ReleaseMemory(values);
    return false;
  }
  room.grades = values;
  room.aggregates = values + size_t(plan.gradeCount) * MaxBatchLanes;
  return true;
}

static void releaseRoom(BatchRoom& room) {
  ReleaseMemory(room.grades);
  ReleaseMemory(room.ruleChoice);
  room = BatchRoom{};
}

/* Worker w's controller and room: the caller's thread evaluates with the controller itself. */
static bool prepareWorker(BatchEvaluator& evaluator, int w) {
  BatchWorker& worker = evaluator.workers[w];
  worker.copy = ClosedController(evaluator.controller->kind);
  worker.controller = evaluator.controller;
  if (w > 0 && !copyController(*evaluator.controller, worker.copy)) return false;
  if (w > 0) worker.controller = &worker.copy;
  if (evaluator.lanes != nullptr && !makeRoom(evaluator.plan, worker.room)) {
    releaseCopy(worker.copy);
    return false;
  }
  return true;
}

/* ---- one batch ---- */

static void ignoreMessage(void*, const char*) {}

/* Rows [first, first + count) one at a time with EvaluateController. */
static void evaluateRowByRow(const BatchEvaluator& evaluator, Controller& controller, size_t first, size_t count,
                             BatchFailures& failures) {
  const Reporter quiet{"", ignoreMessage, nullptr};
  size_t width = size_t(controller.inputCount);
  failures.count = 0;
  failures.first = count;
  for (size_t r = 0; r < count; ++r) {
    double* output = &evaluator.outputs[first + r];
    bool fails = !EvaluateController(controller, evaluator.inputs + (first + r) * width, output, quiet);
    if (fails && failures.fill != nullptr) *output = *failures.fill;
    if (failures.marks != nullptr) failures.marks[r] = fails ? 1 : 0;
    if (fails && failures.count++ == 0) failures.first = r;
  }
}

/* Takes blocks of rows until none is left, noting their failures in the worker's outcome. */
static void takeBlocks(BatchEvaluator& evaluator, BatchWorker& worker) {
  worker.outcome = BatchOutcome{0, evaluator.rowCount};
  size_t width = size_t(evaluator.plan.inputCount);
  for (;;) {
    size_t first = evaluator.nextBlock.fetch_add(1) * evaluator.blockRows;
    if (first >= evaluator.rowCount) return;
    size_t count = evaluator.rowCount - first < evaluator.blockRows ? evaluator.rowCount - first : evaluator.blockRows;
    unsigned char* marks = evaluator.noOutput.marks;
    BatchFailures failures{0, 0, marks != nullptr ? marks + first : nullptr, evaluator.noOutput.fill};
    if (evaluator.lanes != nullptr)
      evaluator.lanes(evaluator.plan, worker.room, evaluator.inputs + first * width, count, evaluator.outputs + first,
                      failures);
    else
      evaluateRowByRow(evaluator, *worker.controller, first, count, failures);
    if (failures.count == 0) continue;
    worker.outcome.failedRows += failures.count;
    if (first + failures.first < worker.outcome.firstFailed) worker.outcome.firstFailed = first + failures.first;
  }
}

/* A pool thread: each batch handed over, its blocks, until the evaluator stops. */
static void serveBatches(BatchEvaluator& evaluator, int w) {
  long served = 0;
  for (;;) {
    pthread_mutex_lock(&evaluator.lock);
    while (!evaluator.stopping && evaluator.generation == served) pthread_cond_wait(&evaluator.wake, &evaluator.lock);
    bool stopping = evaluator.stopping;
    served = evaluator.generation;
    pthread_mutex_unlock(&evaluator.lock);
    if (stopping) return;
    takeBlocks(evaluator, evaluator.workers[w]);
    pthread_mutex_lock(&evaluator.lock);
    if (--evaluator.running == 0) pthread_cond_signal(&evaluator.finished);
    pthread_mutex_unlock(&evaluator.lock);
  }
}

/* What a pool thread starts with: its evaluator and its worker's number. */
struct PoolStart {
  BatchEvaluator* evaluator;
  int worker;
};

static void* startServing(void* start) {
  PoolStart given = *static_cast<PoolStart*>(start);
  ReleaseMemory(start);
  serveBatches(*given.evaluator, given.worker);
  return nullptr;
}

/* Starts pool threads 1, 2, ... as far as the system allows; the threads started count. */
static void startThreads(BatchEvaluator& evaluator, int wanted) {
  evaluator.threadCount = 1;
  for (int w = 1; w < wanted; ++w) {
    auto* start = AllocateArray<PoolStart>(1);
    if (start == nullptr || !prepareWorker(evaluator, w)) return ReleaseMemory(start);
    *start = PoolStart{&evaluator, w};
    if (pthread_create(&evaluator.threads[w], nullptr, startServing, start) != 0) {
      ReleaseMemory(start);
      releaseCopy(evaluator.workers[w].copy);
      releaseRoom(evaluator.workers[w].room);
      return;
    }
    evaluator.threadCount = w + 1;
  }
}

/* Threads the processor runs at once, 1 when the system does not say. */
static int countProcessorThreads() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : count > MaxBatchThreads ? MaxBatchThreads : int(count);
}

static void releaseEvaluator(BatchEvaluator* evaluator) {
  pthread_cond_destroy(&evaluator->finished);
  pthread_cond_destroy(&evaluator->wake);
  pthread_mutex_destroy(&evaluator->lock);
  ReleaseMemory(evaluator->workers);
  ReleaseMemory(evaluator);
}

BatchEvaluator* OpenBatchEvaluator(Controller& controller, const BatchOptions& options) {
  int wanted = options.threads > 0 ? options.threads : countProcessorThreads();
  wanted = wanted > MaxBatchThreads ? MaxBatchThreads : wanted;
  auto* evaluator = AllocateArray<BatchEvaluator>(1);
  if (evaluator == nullptr) return nullptr;
  pthread_mutex_init(&evaluator->lock, nullptr);
  pthread_cond_init(&evaluator->wake, nullptr);
  pthread_cond_init(&evaluator->finished, nullptr);
  evaluator->controller = &controller;
  evaluator->owner = getpid();
  evaluator->workers = AllocateArray<BatchWorker>(size_t(wanted));
  BatchInstructions allowed = options.instructions < DetectBatchInstructions() ? options.instructions
                                                                                : DetectBatchInstructions();
  evaluator->instructions = ScalarInstructions;
  if (planController(controller, evaluator->plan) && roomValues(evaluator->plan) <= MaxRoomValues)
    for (const auto& entry : TabBatchInstructions)
      if (entry.instructions <= allowed) evaluator->instructions = entry.instructions, evaluator->lanes = entry.lanes;
  if (evaluator->workers == nullptr || !prepareWorker(*evaluator, 0)) {
    releaseEvaluator(evaluator);
    return nullptr;
  }
  startThreads(*evaluator, wanted);
  return evaluator;
}

BatchInstructions BatchInstructionsOf(const BatchEvaluator& evaluator) { return evaluator.instructions; }

int CountBatchThreads(const BatchEvaluator& evaluator) { return evaluator.threadCount; }

/* Rows a block holds: some eight blocks a thread, within bounds. */
static size_t blockRowsFor(size_t rowCount, int threadCount) {
  size_t rows = rowCount / (size_t(threadCount) * 8);
  return rows < FewestBlockRows ? FewestBlockRows : rows > MostBlockRows ? MostBlockRows : rows;
}

BatchOutcome EvaluateBatch(BatchEvaluator& evaluator, const double* inputs, size_t rowCount, double* outputs,
                           const BatchNoOutput& noOutput) {
  evaluator.inputs = inputs, evaluator.outputs = outputs, evaluator.noOutput = noOutput;
  evaluator.rowCount = rowCount;
  evaluator.blockRows = blockRowsFor(rowCount, evaluator.threadCount);
  evaluator.nextBlock.store(0);
  /* a batch of one block is the caller's alone, and so is every batch of a forked child */
  bool pooled = rowCount > evaluator.blockRows && getpid() == evaluator.owner;
  int helpers = pooled ? evaluator.threadCount - 1 : 0;
  if (helpers > 0) {
    pthread_mutex_lock(&evaluator.lock);
    evaluator.running = helpers;
    ++evaluator.generation;
    pthread_cond_broadcast(&evaluator.wake);
    pthread_mutex_unlock(&evaluator.lock);
  }
  takeBlocks(evaluator, evaluator.workers[0]);
  BatchOutcome outcome = evaluator.workers[0].outcome;
  if (helpers == 0) return outcome;
  pthread_mutex_lock(&evaluator.lock);
  while (evaluator.running > 0) pthread_cond_wait(&evaluator.finished, &evaluator.lock);
  pthread_mutex_unlock(&evaluator.lock);
  for (int w = 1; w < evaluator.threadCount; ++w) {
    const BatchOutcome& part = evaluator.workers[w].outcome;
    outcome.failedRows += part.failedRows;
    if (part.firstFailed < outcome.firstFailed) outcome.firstFailed = part.firstFailed;
  }
  return outcome;
}

void CloseBatchEvaluator(BatchEvaluator* evaluator) {
  if (evaluator == nullptr) return;
  bool parent = getpid() == evaluator->owner; /* a forked child has none of the threads to stop */
  pthread_mutex_lock(&evaluator->lock);
  evaluator->stopping = true;
  pthread_cond_broadcast(&evaluator->wake);
  pthread_mutex_unlock(&evaluator->lock);
  for (int w = 0; w < evaluator->threadCount; ++w) {
    if (w > 0 && parent) pthread_join(evaluator->threads[w], nullptr);
    if (w > 0) releaseCopy(evaluator->workers[w].copy);
    releaseRoom(evaluator->workers[w].room);
  }
  releaseEvaluator(evaluator);
}
