#!/usr/bin/env cwl-runner
# orvane-prepare: a study's VCF/BCF or PLINK files, families and genes (or a
# set list, annotations and masks) into the folder `prepared` that orvane
# --study reads. Every option of the program is an input with its default.
cwlVersion: v1.2
class: CommandLineTool
label: orvane-prepare
doc: Turns a study's own files into the inputs of orvane, in the folder prepared.
requirements:
  InlineJavascriptRequirement: {}
  # The study files under their own names in the working folder, so that
  # summary.txt names them as a run beside them does (not by staging path).
  InitialWorkDirRequirement:
    listing: |
      ${
        var files = [];
        ["vcf", "bed", "ped", "genes", "mask", "set_list", "anno_file", "mask_def",
         "pheno", "covar"].forEach(function (k) {
          var f = inputs[k];
          if (f) {
            files.push(f);
            (f.secondaryFiles || []).forEach(function (s) { files.push(s); });
          }
        });
        return files;
      }
hints:
  ResourceRequirement:
    coresMin: $(inputs.threads)
  SoftwareRequirement:
    packages:
      orvane: {version: ["2"]}
baseCommand: orvane-prepare
arguments:
  - {prefix: --out, valueFrom: prepared, position: 100}
  - {prefix: --threads, valueFrom: $(runtime.cores), position: 1}
inputs:
  vcf:
    type: File?
    doc: genotypes, a VCF, bgzipped VCF or BCF (exactly one of vcf and bed)
    secondaryFiles:
      - {pattern: .tbi, required: false}
      - {pattern: .csi, required: false}
    inputBinding: {prefix: --vcf, position: 2, valueFrom: $(self.basename)}
  bed:
    type: File?
    doc: genotypes, a PLINK 1 binary set (the .bim and .fam beside it)
    secondaryFiles: [^.bim, ^.fam]
    inputBinding:
      prefix: --bfile
      position: 2
      valueFrom: $(self.basename.replace(/\.bed$/, ""))
  ped:
    type: File
    doc: families, PED/FAM columns FID IID PAT MAT SEX PHENO
    inputBinding: {prefix: --ped, position: 3, valueFrom: $(self.basename)}
  genes:
    type: File?
    doc: genes, BED4 (chromosome, 0-based start, end, name)
    inputBinding: {prefix: --genes, position: 4, valueFrom: $(self.basename)}
  mask:
    type: File?
    doc: eligible variants, one ID in the first column [none, every variant eligible]
    inputBinding: {prefix: --mask, position: 5, valueFrom: $(self.basename)}
  set_list:
    type: File?
    doc: sets in place of genes (with anno_file and mask_def, the plan of many tests)
    inputBinding: {prefix: --set-list, position: 6, valueFrom: $(self.basename)}
  anno_file:
    type: File?
    doc: variant ID, set name, category
    inputBinding: {prefix: --anno-file, position: 7, valueFrom: $(self.basename)}
  mask_def:
    type: File?
    doc: mask name, comma-separated categories
    inputBinding: {prefix: --mask-def, position: 8, valueFrom: $(self.basename)}
  aaf_bins:
    type: string[]?
    default: ["0.01"]
    doc: upper bounds of the frequency bins, rising, or singleton (with set_list only)
    inputBinding:
      prefix: --aaf-bins
      itemSeparator: ","
      position: 9
      valueFrom: '$(inputs.set_list ? self : null)'
  count:
    type: string?
    default: alt
    doc: counted allele, alt or minor
    inputBinding: {prefix: --count, position: 10}
  trait:
    type: string?
    default: auto
    doc: the offspring trait, auto, binary or quantitative
    inputBinding: {prefix: --trait, position: 11}
  build:
    type: int?
    default: 38
    doc: genome build of the positions, 37 or 38
    inputBinding: {prefix: --build, position: 12}
  threads:
    type: int?
    default: 1
    doc: threads, asked of the platform as cores and passed as --threads
  text:
    type: boolean?
    default: false
    doc: write the trios as the text pedigree.txt in place of trios.orv
    inputBinding: {prefix: --text, position: 13}
  max_trio_error:
    type: float?
    doc: drop the trios whose Mendelian error rate is above it [keep all]
    inputBinding: {prefix: --max-trio-error, position: 14}
  drop_failed_trios:
    type: boolean?
    default: false
    doc: also drop the trios whose father or mother fails the parent-offspring call
    inputBinding: {prefix: --drop-failed-trios, position: 15}
  ibs0_maf:
    type: float?
    default: 0.05
    doc: IBS0 counts the variants whose rarer allele has at least this frequency
    inputBinding: {prefix: --ibs0-maf, position: 16}
  pheno:
    type: File?
    doc: the offspring trait from a table FID IID NAME... (with pheno_name)
    inputBinding: {prefix: --pheno, position: 17, valueFrom: $(self.basename)}
  pheno_name:
    type: string?
    doc: the column of pheno to use
    inputBinding: {prefix: --pheno-name, position: 18}
  covar:
    type: File?
    doc: covariates, the same layout as pheno
    inputBinding: {prefix: --covar, position: 19, valueFrom: $(self.basename)}
  covar_names:
    type: string[]?
    doc: the columns of covar to use [all]
    inputBinding: {prefix: --covar-names, itemSeparator: ",", position: 20}
outputs:
  prepared:
    type: Directory
    doc: the study folder (trios.orv, pass.txt, regions.txt, weights.txt, variants.txt, summary.txt, trio_checks.tsv, tests.txt with a plan)
    outputBinding: {glob: prepared}
  summary:
    type: File
    outputBinding: {glob: prepared/summary.txt}
  trio_checks:
    type: File
    outputBinding: {glob: prepared/trio_checks.tsv}
  log:
    type: stdout
stdout: prepare.log
