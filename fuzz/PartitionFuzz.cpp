// Any bytes as a partition file: read, registered and released without a fault.
#include "Allocation.h"
#include "FuzzSupport.h"
#include "Partition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = OpenInput(data, size);
  if (file == nullptr) return 0;
  Reporter reporter = SilentReporter();
  TabReference* table = nullptr;
  Partition partition = OpenedPartition(file);
  if (ReadPartitionSize(partition, reporter) && InitPartition(table, partition, reporter))
    Fuzzify(0.5, partition);
  ReleasePartition(table, partition);
  if (table != nullptr) ReleaseMemory(table); /* an entry filled but never counted */
  return 0;
}
