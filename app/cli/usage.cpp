/*
 * Holds the tool's help texts and its table of commands, and prints them as general help, one
 * command's help or a usage error. The table feeds the name check in main, the general synopsis
 * and the help of each command, so these cannot disagree on the names. main looks for a help
 * request after it has checked the command's name and before the command parses its arguments, so
 * help wins over errors in the other options. Nothing here changes state; the output goes to the
 * stream given, or to stderr for errors.
 */
#include "cli/usage.h"

namespace cli {

namespace {

// Has to be kept in step with ParseOutputArguments by hand: the option names and the twelve
// profile names are spelled out here and not taken from its lists.
constexpr const char* kOutputSettings =
    "output settings (values are the output window's list entries; defaults are the window's):\n"
    "  --profile avi|mpg|mp4|wmv|mkv|mov|rm|3gp|flv|swf|vcd|dvd\n"
    "  --size S  --vbitrate B  --vbr  --vencoder E  --fps F  --aspect A  --norm N\n"
    "  --channels C  --abitrate B  --rate R  --aencoder E  --volume V  --no-subtitle\n"
    "  --output-dir DIR | --original-folder\n"
    "  (--name=value works as well as --name value)\n";

// The signal statuses follow the shell rule the text gives: SIGINT is 2, so 128 + 2 = 130; SIGTERM
// is 15, giving 143; SIGHUP is 1, giving 129.
constexpr const char* kExitStatus =
    "exit status:\n"
    "  0    every file done (for a burn that skips files already done: or done before)\n"
    "  1    some file failed or was refused\n"
    "  2    bad usage (unknown option, missing value, unreadable template)\n"
    "  130  interrupted by SIGINT, 143 by SIGTERM, 129 by SIGHUP (the process ends by\n"
    "       the signal; shells report 128 + its number)\n";

// Shown in a command's own help only; the general help has its own line for --help.
constexpr const char* kCommon =
    "  -h, --help   this help      --   ends the options (for files whose names start with -)\n";

// The pointers refer to string literals, which live as long as the program, so nothing is owned or
// freed.
struct Command {
    const char* name;
    const char* synopsis;
    const char* details;  // printed only by the command's own help
};

// The order here is the order of the general help and of CommandNames. A new row also needs its
// own branch in main: a name that passes the check there but matches no branch runs as burn. Later
// lines of a synopsis carry their own indent, seven spaces to line up under "usage: " and more for
// a continued command.
const Command kCommands[] = {
    {"probe", "stampora-cli probe FILE...",
     "Prints one JSON object a line per file: the video list's record of it, or\n"
     "{\"SourcePath\": ..., \"error\": ...} for a file the list would refuse.\n"},
    {"render",
     "stampora-cli render --template T.json --time US (--size WxH [--color #RRGGBB] |\n"
     "           --frame PICTURE) [--video FILE] [--seed N] -o OUT.png\n"
     "       stampora-cli render --template T.json --time US --video FILE... [--seed N]\n"
     "           -o OUT.png",
     "Paints the template's layers and effects at time US (microseconds) onto a blank frame\n"
     "or a picture and saves it losslessly (.png, .bmp, .ppm or .tif), as a burn of a video\n"
     "at 25 frames a second shows that time. The old film's scratches are random; --seed N\n"
     "repeats them. The fields in the text are filled for the video FILE when --video names\n"
     "one, else for a still picture of the frame's size.\n"
     "Without --size and --frame the template is painted on the video's own frame at that\n"
     "time, upright, as its burn paints it; several --video files make one sheet of their\n"
     "frames in the order given, each with its name under it.\n"},
    {"options", "stampora-cli options [output settings] [--template T.json] FILE...",
     "Prints per file one JSON line {\"input\", \"output\", \"options\"}: the output path and\n"
     "option text a burn would use. Nothing is written.\n"},
    {"burn",
     "stampora-cli burn [output settings] [--template T.json] [batch options] FILE...\n"
     "       stampora-cli burn --options \"OUTPUT OPTION TEXT\" [--input-options TEXT]\n"
     "           [--output FILE]... [--overwrite] [--ext .avi] [--template T.json]\n"
     "           [batch options] FILE...",
     "Converts every file like the Run button, with a progress line on stderr. Outputs are\n"
     "named <name>_(new).<ext> in the output folder unless --output names them; an existing\n"
     "file named by --output is replaced only with --overwrite, and never an input file. An\n"
     "output takes its name only when its conversion finished: a failed or interrupted one\n"
     "leaves nothing.\n\n"
     "batch options:\n"
     "  --jobs N          converts N files at once (default 1), each with its share of the\n"
     "                    cores; the thread count an option text gives is kept; auto picks\n"
     "                    N from the cores and the pictures' size\n"
     "  --skip-existing   leaves a file whose output is already there and whole, so a batch\n"
     "                    run again redoes only what is missing (a cut-short output is redone)\n"
     "  --from LIST       also converts the files LIST names, one path a line; - reads them\n"
     "                    from standard input\n"
     "  --recipients CSV  makes of every file one copy for each row of CSV (UTF-8, a header\n"
     "                    row naming the columns, quoted fields as RFC 4180): the text\n"
     "                    fields {recipient.COLUMN} read the row and {copy} a short code\n"
     "                    of the copy's own; manifest.jsonl beside the outputs gets a line\n"
     "                    a copy: {\"input\", \"output\", \"row\", \"copy\", \"sha256\",\n"
     "                    \"state\"}\n"
     "  --name PATTERN    names the outputs by PATTERN, without folder or extension, with\n"
     "                    the fields of a text ({name}, {copy}, {recipient.Email}...);\n"
     "                    \"/\", \"\\\" and \"..\" from a field become \"_\". With\n"
     "                    --recipients the default is {name}_(new)_{copy}\n"
     "  --progress json   one JSON object a line on stderr instead of the progress line:\n"
     "                    {\"file\", \"task\", \"tasks\", \"output\", \"state\", \"percent\", "
     "\"fps\",\n"
     "                    \"error\"}; each file ends with its final state: done, failed,\n"
     "                    stopped, skipped or refused (other lines hold \"message\", \"log\"\n"
     "                    or \"ffmpeg\")\n"
     "  --priority 0-5    the conversion threads' priority (the options window's)\n"
     "  --verbose         prints the lines the window's activity log gets: each file queued\n"
     "                    with its option text, how each task ended (with FFmpeg's error)\n"
     "                    and the end of the run\n"},
};

// Matches the exact name, case included, and returns a pointer into the static table, or null when
// there is no such command.
const Command* find(const QString& name) {
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name)) return &c;
    }
    return nullptr;
}

// A command that parses its arguments with ParseOutputArguments belongs here, or its help leaves
// out the settings it accepts.
bool takesOutputSettings(const QString& name) { return name == "options" || name == "burn"; }

}  // namespace

QStringList CommandNames() {
    QStringList names;
    for (const Command& c : kCommands) names << c.name;
    return names;
}

// An empty name asks for the general help. An unknown one prints nothing and returns false, which
// lets main report "help foo" as a usage error instead.
bool PrintUsage(const QString& command, FILE* to) {
    if (command.isEmpty()) {
        std::fputs("usage: ", to);
        bool first = true;
        for (const Command& c : kCommands) {
            // The first synopsis follows "usage: " on the same line; the others get seven spaces,
            // the width of that word, so that the commands line up.
            std::fprintf(to, "%s%s\n", first ? "" : "       ", c.synopsis);
            first = false;
        }
        std::fputs(
            "       stampora-cli --version\n"
            "       stampora-cli [COMMAND] --help\n\n"
            "Watermarks videos with the engine of Tirel Stampora Pro.\n\n",
            to);
        std::fputs(kOutputSettings, to);
        std::fputs("\n", to);
        std::fputs(kExitStatus, to);
        return true;
    }
    const Command* c = find(command);
    if (!c) return false;
    // The details end with a line break of their own, so the one in the format leaves a blank line
    // before the next block.
    std::fprintf(to, "usage: %s\n\n%s\n", c->synopsis, c->details);
    if (takesOutputSettings(command)) std::fprintf(to, "%s\n", kOutputSettings);
    std::fprintf(to, "options every command takes:\n%s\n%s", kCommon, kExitStatus);
    return true;
}

// Returns the exit status as well as printing, so a caller can report and leave in one statement.
// With "probe" and "no input files" it prints "stampora-cli probe: no input files" and then points
// to 'stampora-cli probe --help'. An empty command leaves just the program's name, for errors
// found before a command is known.
int UsageError(const QString& command, const QString& why) {
    const QString prefix = command.isEmpty() ? QString("stampora-cli") : "stampora-cli " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(prefix),
                 qPrintable(why), qPrintable(prefix));
    return kExitUsage;
}

// Looks at the arguments without knowing which options take values, so the -h in "--template -h"
// counts as a request for help too. main also asks this before it creates the application, so that
// help starts without the GUI part.
bool AsksForHelp(const QStringList& args) {
    for (const QString& a : args) {
        // What follows "--" is a file name, so "-- -h" means a file called -h and not a request
        // for help.
        if (a == "--") return false;
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

}  // namespace cli
