#!/bin/bash
# Burns the watermark into the INDEX-th video of a list (from 0): the unit of work of a Slurm
# array job or a Kubernetes indexed Job, which hand each task its index. The output mirrors
# the input's folder under OUT, so names never collide between tasks and a task run again
# finds its own output: --skip-existing then leaves a file already done.
# Usage: burn-one.sh INDEX LIST TEMPLATE OUT [stampora-cli burn options...]
#   LIST      video paths, one a line, as every machine sees them (shared storage)
#   TEMPLATE  the watermark, saved from the window with File > Save Watermark...
#   OUT       the output folder, on shared storage
# Exit status: stampora-cli's (0 done or done before, 1 the file failed or was refused,
# 2 bad usage), or 2 when the list has no such line.
set -euo pipefail
if (($# < 4)); then
    echo "usage: burn-one.sh INDEX LIST TEMPLATE OUT [stampora-cli burn options...]" >&2
    exit 2
fi
index=$1 list=$2 template=$3 out=$4
shift 4
file=$(sed -n "$((index + 1))p" "$list")
if [[ -z $file ]]; then
    echo "burn-one.sh: $list has no line $((index + 1))" >&2
    exit 2
fi
folder="$out/$(dirname "$file")"
mkdir -p "$folder"
exec "${STAMPORA_CLI:-stampora-cli}" burn --skip-existing --template "$template" \
    --output-dir "$folder" "$@" -- "$file"
