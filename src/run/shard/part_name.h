// The file a shard writes its result lines to.
#pragma once
#include <string>

#include "core/data/shard_spec.h"

// result_name with its final ".txt" replaced by ".part-K-of-N.txt"
// (res_0.010000_0.050000_0.txt -> res_0.010000_0.050000_0.part-3-of-8.txt).
// A name ending in ".tsv" keeps it the same way (tests.tsv ->
// tests.part-3-of-8.tsv); any other name gets ".part-K-of-N.txt" appended.
std::string part_name(const std::string& result_name, const ShardSpec& s);
