#!/bin/bash
# Burns the watermark into every video of a list across machines with GNU parallel over ssh:
# one stampora-cli burn per file, JOBS_PER_MACHINE of them at once on each machine (default
# 1, which has every core), the output mirroring the input's folder under OUT. Run it again
# after an interruption or a failure: files already done are left (--skip-existing), the
# rest are redone.
# Usage: [STAMPORA_OPTIONS="--profile mp4 ..."] [JOBS_PER_MACHINE=N] \
#            parallel-burn.sh LIST TEMPLATE OUT NODES
#   LIST      video paths, one a line, as every machine sees them (shared storage)
#   TEMPLATE  the watermark (.json), at the same path on every machine
#   OUT       the output folder, on shared storage
#   NODES     GNU parallel's --sshloginfile: one [user@]host a line; ":" is this machine
#   STAMPORA_OPTIONS  more burn options (output settings), split at spaces
# Each file's exit status is in OUT/parallel.log (GNU parallel's job log); the exit status
# is the number of files that failed (at most 101), 0 when all are done.
set -euo pipefail
if (($# != 4)); then
    echo "usage: parallel-burn.sh LIST TEMPLATE OUT NODES" >&2
    exit 2
fi
list=$1 template=$2 out=$3 nodes=$4
mkdir -p "$out"
# The command runs in a shell on each machine: the settings travel there with --env, and
# GNU parallel quotes each file name ({}) and its folder ({//}) for that shell.
export STAMPORA_TEMPLATE=$template STAMPORA_OUT=$out
export STAMPORA_CLI=${STAMPORA_CLI:-stampora-cli} STAMPORA_OPTIONS=${STAMPORA_OPTIONS:-}
# shellcheck disable=SC2016  # expanded by the shell on each machine, not here
exec parallel --sshloginfile "$nodes" --jobs "${JOBS_PER_MACHINE:-1}" \
    --env STAMPORA_TEMPLATE --env STAMPORA_OUT --env STAMPORA_CLI --env STAMPORA_OPTIONS \
    --joblog "$out/parallel.log" --line-buffer --tagstring '{/}' \
    'mkdir -p "$STAMPORA_OUT"/{//} && "$STAMPORA_CLI" burn --skip-existing' \
    '--template "$STAMPORA_TEMPLATE" --output-dir "$STAMPORA_OUT"/{//} $STAMPORA_OPTIONS -- {}' \
    :::: "$list"
