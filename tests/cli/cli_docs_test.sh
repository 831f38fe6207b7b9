#!/bin/bash
# The shell completion and the man page against the program itself: the completion loads in a
# plain bash and offers the commands, options and profiles; every option a command's --help
# names is completed for that command and described in the man page, which renders without
# warnings. Usage: cli_docs_test.sh STAMPORA-CLI COMPLETION MAN-PAGE
set -u
cli=$1 completion=$2 manpage=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: the completion does not load"; exit 1; }
complete -p stampora-cli >/dev/null || fail "no completion registered for stampora-cli"

# Completes the last word of "$1" (a trailing space starts an empty word).
offers() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _stampora_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local got
    got=$(offers "$1")
    [[ $got == "$2" ]] || fail "'$1' offers '$got', expected '$2'"
}

expect "stampora-cli " "--help --version burn help options probe render"
expect "stampora-cli b" "burn"
expect "stampora-cli help r" "render"
expect "stampora-cli burn --prof" "--profile"
expect "stampora-cli burn --profile m" "mkv mov mp4 mpg"
expect "stampora-cli options --profile 3" "3gp"
expect "stampora-cli burn --priority " "0 1 2 3 4 5"
expect "stampora-cli render --t" "--template --time"
expect "stampora-cli probe --" "-- --help"
expect "stampora-cli burn --original-folder --no-s" "--no-subtitle"

# Files after "--", even ones that look like options; templates are .json files.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/--odd.mp4" "$dir/logo.json" "$dir/logo.png"
(cd "$dir" && {
    got=$(offers "stampora-cli burn -- --o")
    [[ $got == "--odd.mp4" ]] || fail "a file after -- offers '$got'"
    got=$(offers "stampora-cli burn --template lo")
    [[ $got == "logo.json" ]] || fail "--template offers '$got'"
}) || failures=$((failures + 1))

groff_warnings=$(groff -man -Tutf8 -ww -z "$manpage" 2>&1)
[[ -z $groff_warnings ]] || fail "the man page has warnings: $groff_warnings"
man_text=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null | sed 's/\xe2\x80\x90//g')

for command in probe render options burn; do
    help=$("$cli" "$command" --help) || fail "$command --help fails"
    completed=" $(offers "stampora-cli $command -" | tr '\n' ' ') "
    for option in $(grep -oE -- '(^|[ [(|])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
        # -h is --help's short form and --name stands for any option in "--name=value".
        [[ $option == -h || $option == --name ]] && continue
        [[ $completed == *" $option "* ]] || fail "$command: $option is not completed"
        grep -qF -- "$option" <<<"$man_text" || fail "$command: $option is not in the man page"
    done
done

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "completion and man page agree with the program"
