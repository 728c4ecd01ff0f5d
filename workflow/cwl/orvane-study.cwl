#!/usr/bin/env cwl-runner
# From a study's own files to the files of one orvane --study run, in N
# shards: orvane-prepare, orvane --study --shard K/N for K = 1..N (a
# scatter), the join of the parts, and orvane-report. The folder out holds
# what a single run writes there (tests.tsv and the Mendelian report of a
# plan, or the result file, table and report of --statistic vc or burden)
# and the page, byte for byte: the steps name their inputs as a run in one
# folder does (prepared/, out/). The inputs left out take the programs'
# defaults (see each tool).
#
#   cwltool workflow/cwl/orvane-study.cwl JOB.yaml
#   toil-cwl-runner --batchSystem slurm --jobStore JOBSTORE workflow/cwl/orvane-study.cwl JOB.yaml
cwlVersion: v1.2
class: Workflow
label: orvane study in shards
requirements:
  ScatterFeatureRequirement: {}
  InlineJavascriptRequirement: {}
  StepInputExpressionRequirement: {}
inputs:
  # the study (orvane-prepare)
  vcf: {type: File?, secondaryFiles: [{pattern: .tbi, required: false}, {pattern: .csi, required: false}]}
  bed: {type: File?, secondaryFiles: [^.bim, ^.fam]}
  ped: File
  genes: File?
  mask: File?
  set_list: File?
  anno_file: File?
  mask_def: File?
  aaf_bins: string[]?
  count: string?
  trait: string?
  build: int?
  text: boolean?
  max_trio_error: float?
  drop_failed_trios: boolean?
  ibs0_maf: float?
  pheno: File?
  pheno_name: string?
  covar: File?
  covar_names: string[]?
  # the run (orvane --study)
  shards: {type: int, default: 1, doc: the number of shards N}
  threads: {type: int?, doc: threads of each step (cores asked of the platform)}
  n_perm: int?
  maf: float?
  mendel: float?
  statistic: string[]?
  min_variants: int?
  flip_unit: string?
  plain: boolean?
  rng_type: string?
  rng_seed: long?
  # the page (orvane-report)
  trio_checks: boolean?
  mendel_cutoff: float?
  trio_error_cutoff: float?
outputs:
  out:
    type: Directory
    doc: tests.tsv (or the result file and table.txt), the Mendelian report and the page
    outputSource: report/out
  prepared:
    type: Directory
    doc: the folder of orvane-prepare, summary.txt and trio_checks.tsv included
    outputSource: prepare/prepared
steps:
  prepare:
    run: orvane-prepare.cwl
    in:
      vcf: vcf
      bed: bed
      ped: ped
      genes: genes
      mask: mask
      set_list: set_list
      anno_file: anno_file
      mask_def: mask_def
      aaf_bins: aaf_bins
      count: count
      trait: trait
      build: build
      threads: threads
      text: text
      max_trio_error: max_trio_error
      drop_failed_trios: drop_failed_trios
      ibs0_maf: ibs0_maf
      pheno: pheno
      pheno_name: pheno_name
      covar: covar
      covar_names: covar_names
    out: [prepared]
  cut:
    run:
      class: ExpressionTool
      inputs:
        n: int
      outputs:
        parts: string[]
      expression: |
        ${
          var parts = [];
          for (var k = 1; k <= inputs.n; ++k)
            parts.push(k + "/" + inputs.n);
          return {parts: parts};
        }
    in:
      n: shards
    out: [parts]
  shard:
    run: orvane.cwl
    scatter: shard
    in:
      prepared: prepare/prepared
      shard: cut/parts
      threads: threads
      n_perm: n_perm
      maf: maf
      mendel: mendel
      statistic: statistic
      min_variants: min_variants
      flip_unit: flip_unit
      plain: plain
      rng_type: rng_type
      rng_seed: rng_seed
    out: [out]
  join:
    run: orvane-join.cwl
    in:
      shards: shard/out
    out: [out]
  report:
    run: orvane-report.cwl
    in:
      prepared: prepare/prepared
      out: join/out
      trio_checks: trio_checks
      mendel_cutoff: mendel_cutoff
      trio_error_cutoff: trio_error_cutoff
    out: [out]
