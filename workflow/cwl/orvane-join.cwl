#!/usr/bin/env cwl-runner
# The join of orvane's shards, as the Snakemake workflow does it: each part
# file NAME.part-K-of-N.EXT of the shards' folders, concatenated in the
# order K = 1..N, is NAME.EXT, the file of one run; the other files of part
# 1 (the Mendelian report) are copied as they are. Each joined file is
# written under a temporary name and renamed when complete.
cwlVersion: v1.2
class: CommandLineTool
label: join of orvane shards
doc: Joins the out folders of shards 1 to N (in that order) into the out folder of one run.
baseCommand: [sh, -c]
arguments:
  - position: 0
    valueFrom: |
      set -eu
      mkdir out
      for f in "$1"/*; do
          name=\${f##*/}
          case $name in
          *.part-1-of-*)
              base=\${name%%.part-1-of-*}
              rest=\${name#*.part-1-of-}
              n=\${rest%%.*}
              ext=\${rest#"$n"}
              [ "$n" -eq "$#" ] || { echo "join: $name: $# shard folders, not $n"; exit 1; }
              k=1
              : > "out/$base$ext.tmp"
              for d in "$@"; do
                  cat "$d/$base.part-$k-of-$n$ext" >> "out/$base$ext.tmp"
                  k=\$((k + 1))
              done
              mv "out/$base$ext.tmp" "out/$base$ext";;
          *) cp "$f" "out/$name";;
          esac
      done
  - {position: 1, valueFrom: join}
inputs:
  shards:
    type: Directory[]
    doc: the out folders of shards 1 to N, in order
    inputBinding: {position: 2}
outputs:
  out:
    type: Directory
    outputBinding: {glob: out}
