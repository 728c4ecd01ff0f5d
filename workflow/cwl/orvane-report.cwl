#!/usr/bin/env cwl-runner
# orvane-report on the joined out folder of orvane --study: the page
# out/tests.html of a plan's tests.tsv, or RESULT.html beside the result
# file of --statistic vc or burden (with its table). The folders are staged
# as `prepared` and `out`, the names of a single run, which the page shows.
cwlVersion: v1.2
class: CommandLineTool
label: orvane-report
doc: Writes the HTML page of a run of orvane --study into its out folder.
requirements:
  InlineJavascriptRequirement: {}
  InitialWorkDirRequirement:
    listing:
      - {entry: $(inputs.prepared), entryname: prepared}
      - {entry: $(inputs.out), entryname: out, writable: true}
hints:
  SoftwareRequirement:
    packages:
      orvane: {version: ["2"]}
baseCommand: [sh, -c]
arguments:
  - position: 0
    valueFrom: |
      set -eu
      set -- "$@" --mendel out/mendel_*.txt --variants prepared/variants.txt
      if [ "$(inputs.trio_checks)" = true ]; then
          set -- "$@" --trio-checks prepared/trio_checks.tsv
      fi
      if [ -e out/tests.tsv ]; then
          exec orvane-report --tests out/tests.tsv "$@" --out out/tests.html
      fi
      for result in out/result_*.txt; do
          exec orvane-report "$result" --table out/table.txt "$@" --out "\${result%.txt}.html"
      done
      echo "orvane-report: out holds neither tests.tsv nor a result file"; exit 1
  - {position: 1, valueFrom: orvane-report}
inputs:
  prepared:
    type: Directory
    doc: the folder orvane-prepare wrote (variants.txt, trio_checks.tsv)
  out:
    type: Directory
    doc: the out folder of orvane --study (or of the join of its shards)
  trio_checks:
    type: boolean?
    default: true
    doc: show the trio checks of prepared/trio_checks.tsv (--trio-checks)
  mendel_cutoff:
    type: float?
    doc: the Mendelian error rate cut-off [read from the report's file name]
    inputBinding: {prefix: --mendel-cutoff, position: 2}
  trio_error_cutoff:
    type: float?
    doc: the --max-trio-error of prepare, drawn on the rates [none]
    inputBinding: {prefix: --trio-error-cutoff, position: 3}
outputs:
  out:
    type: Directory
    doc: the out folder with the page added
    outputBinding: {glob: out}
  log:
    type: stdout
stdout: report.log
