#!/usr/bin/env cwl-runner
# orvane --study on the folder of orvane-prepare, as shard K of N (--shard
# K/N; 1/1 is the whole run). The folder is staged as `prepared` and the
# outputs go to `out`, the names a single run beside them uses, since the
# files name their inputs. Every option of the study form is an input with
# the program's default.
cwlVersion: v1.2
class: CommandLineTool
label: orvane --study
doc: Tests the regions of a prepared study, or one shard of them, into the folder out.
requirements:
  InlineJavascriptRequirement: {}
  InitialWorkDirRequirement:
    listing:
      - {entry: $(inputs.prepared), entryname: prepared}
  EnvVarRequirement:
    envDef:
      GSL_RNG_TYPE: $(inputs.rng_type)
      GSL_RNG_SEED: $(String(inputs.rng_seed))
hints:
  ResourceRequirement:
    coresMin: $(inputs.threads)
  SoftwareRequirement:
    packages:
      orvane: {version: ["2"]}
baseCommand: orvane
arguments:
  - {prefix: --threads, valueFrom: $(runtime.cores), position: 1}
  - {prefix: --study, valueFrom: prepared, position: 2}
  - {prefix: --out, valueFrom: out, position: 3}
inputs:
  prepared:
    type: Directory
    doc: the folder orvane-prepare wrote
  shard:
    type: string?
    default: 1/1
    doc: K/N, part K of N of the regions (cut by estimated work)
    inputBinding: {prefix: --shard, position: 4}
  n_perm:
    type: int?
    default: 10000
    doc: sign-flip resamples per tested region
    inputBinding: {prefix: --n-perm, position: 5}
  maf:
    type: float?
    doc: largest parental allele frequency of a selected variant [0.01]; not with a plan (tests.txt), whose bins give it
    inputBinding: {prefix: --maf, position: 6}
  mendel:
    type: float?
    default: 0.05
    doc: largest Mendelian error rate of a selected variant
    inputBinding: {prefix: --mendel, position: 7}
  statistic:
    type: string[]?
    default: [vc, burden, skato]
    doc: the statistics, a list of vc, burden, skato (vc or burden alone is the result file and table form)
    inputBinding: {prefix: --statistic, itemSeparator: ",", position: 8}
  min_variants:
    type: int?
    default: 2
    doc: least number of selected variants for a region to be tested
    inputBinding: {prefix: --min-variants, position: 9}
  flip_unit:
    type: string?
    default: family
    doc: family (the trios of one parent pair flip with one sign) or trio
    inputBinding: {prefix: --flip-unit, position: 10}
  plain:
    type: boolean?
    default: false
    doc: the reference loops instead of the fast paths (same output, one thread)
    inputBinding: {prefix: --plain, position: 11}
  threads:
    type: int?
    default: 1
    doc: threads, asked of the platform as cores and passed as --threads (every number writes the same bytes)
  rng_type:
    type: string?
    default: mt19937
    doc: GSL_RNG_TYPE, the generator
  rng_seed:
    type: long?
    default: 0
    doc: GSL_RNG_SEED, its seed
outputs:
  out:
    type: Directory
    doc: this shard's parts (tests.part-K-of-N.tsv, or result and table parts) and, in part 1, the Mendelian report
    outputBinding: {glob: out}
  log:
    type: stdout
stdout: orvane.log
