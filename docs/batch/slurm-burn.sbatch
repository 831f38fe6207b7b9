#!/bin/bash
# A Slurm array job: array task i burns line OFFSET + i + 1 of LIST (burn-one.sh beside this
# file, installed on every node). Submit with the array sized to the list, in slices of at
# most the cluster's MaxArraySize (often 1001), e.g. for 2500 files:
#   for offset in 0 1000 2000; do
#       sbatch --array=0-999%100 --export=ALL,OFFSET=$offset slurm-burn.sbatch LIST T.json OUT
#   done
# (the last slice's range ends at 499; %100 caps the tasks running at once). Run the same
# again after a failure: files already done are left. A task's exit status is stampora-cli's.
#SBATCH --job-name=stampora-burn
#SBATCH --cpus-per-task=2
#SBATCH --mem=2G
#SBATCH --time=01:00:00
#SBATCH --output=stampora-burn-%A_%a.log
set -euo pipefail
: "${SLURM_ARRAY_TASK_ID:?submit with --array}"
here=${STAMPORA_BATCH_DIR:-/usr/share/tirel-stampora-pro/batch}
exec "$here/burn-one.sh" "$((${OFFSET:-0} + SLURM_ARRAY_TASK_ID))" "$@"
