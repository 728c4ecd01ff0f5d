# The labels of the discovered tests; `ctest -L NAME` selects them:
#   threads  runs threads, in process or in a program run with --threads
#            above 1: the ThreadSanitizer stage of tools/run-tests runs these
#   slurm    submits jobs to the Slurm cluster of tests/workflow
#   slow     runs an outside program for seconds (snakemake, Slurm, chromium)
# Each list holds CMake regular expressions matched against the test name
# (Suite.Test, or Prefix/Suite.Test/parameter). The CTest ThreadedLabels
# (tools/check-threaded-labels) fails when a suite of a test file that uses
# threads is matched by no ORVANE_THREADS_TESTS entry and is not one of
# ORVANE_UNTHREADED_SUITES; a new threaded suite goes in the first list.
set(ORVANE_THREADS_TESTS
    "^ThreadedLoop\\." "^ThreadedRun\\." "^ThreadsOption\\." "^ProgressLine\\." "^CutWork\\."
    "^SignFeed\\." "^AdvanceSigns\\." "^CheckMendelThreaded\\." "^CountLinesThreaded\\."
    "^RunTasks\\." "^TaskPool\\." "^ColumnWindow\\." "^StudyBcfReadAhead\\."
    "^StudyTrioWriter\\." "^StudyTrioCheckPass\\." "^SparseRuns\\." "^StudyStoreCodes\\."
    "^StudyTrioCodeLists\\." "^StoreRuns\\." "^StoreFile\\." "^SimulatedStore\\."
    "^MendelReportThreaded\\." "^PlanRunMany\\." "^PlanRunJumps\\." "^PlanRunShards\\."
    "^PlanRunBlocks\\." "^Mt19937Jump\\.SharedByThreads$" "^ShardRuns/JoinedParts\\..*threads_a_shard"
    "^RunTable\\.CountsOfAFixtureWorkedByHand$" "^XRuns\\.SameBytes"
    "^FamilyLoops\\." "^FamilyStudy\\." "^DefaultPlan\\." "^OutputDir\\."
    "^Plans/CountRuns\\." "^CountRunsSingle\\." "^Lovo\\.NoCarrier" "^StudySwap\\.RunsDuring"
    "^CounterSignsThreaded\\." "^AdaptiveRun\\." "^DenovoCalls\\.TheCandidates"
    "^DenovoStudy\\.TadaTable" "^DenovoReads\\.EachCase")
# Suites in files that mention threads whose tests run one thread (or only
# parse --threads), or whose programs' threads other suites already cover.
set(ORVANE_UNTHREADED_SUITES
    UsableThreads StudyHostile StudyPrepare StudyRoundTrip TrioChecksStudy StudyForm PlanRun
    MinVariants TableRow ShardRuns Slurm Workflow WorkflowPlan PrepareMemory Cwl CwlSlurm
    CounterSigns)
set(ORVANE_SLURM_TESTS "^Slurm\\." "^CwlSlurm\\.")
set(ORVANE_SLOW_TESTS "^Slurm\\." "^Cwl\\." "^CwlSlurm\\." "^StudySwap\\.AKill" "^Workflow\\." "^WorkflowPlan\\." "^ReportBrowser\\.")

foreach(test IN LISTS orvane_tests_TESTS)
  set(labels "")
  foreach(label threads slurm slow)
    string(TOUPPER ${label} LABEL)
    foreach(rx IN LISTS ORVANE_${LABEL}_TESTS)
      if(test MATCHES "${rx}")
        list(APPEND labels ${label})
        break()
      endif()
    endforeach()
  endforeach()
  if(labels)
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
  endif()
endforeach()
