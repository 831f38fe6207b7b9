// stampora-cli burn: converts files on the same encoder engine as the Run button, one task per
// file, with a progress line on stderr; exit status 0 only when every task finished.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "ffpack/ffpack.h"

namespace cli {

namespace {

struct BurnArgs {
    QString options;       // --options: the output option text as the output window builds it
    QString inputOptions;  // --input-options
    QStringList outputs;   // --output, one per input, in order
    QString outputDir;     // --output-dir with --options and no --output: DIR/<name>_(new)<ext>
    QString ext = ".avi";  // --ext with --output-dir
    QString templatePath;
    QStringList files;
    int priority = 3;
};

int burnUsage(const QString& why) {
    if (!why.isEmpty()) std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(why));
    std::fputs("usage: stampora-cli burn --options \"OUTPUT OPTION TEXT\" [--input-options TEXT]\n"
               "         (--output FILE ... | --output-dir DIR [--ext .avi]) [--priority 0-5]\n"
               "         [--template T.json] FILE...\n",
               stderr);
    return 2;
}

bool parseArgs(const QStringList& args, BurnArgs& out, QString& error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        QString v;
        if (a == "--options") {
            if (!value(out.options)) return false;
        } else if (a == "--input-options") {
            if (!value(out.inputOptions)) return false;
        } else if (a == "--output" || a == "-o") {
            if (!value(v)) return false;
            out.outputs << v;
        } else if (a == "--output-dir") {
            if (!value(out.outputDir)) return false;
        } else if (a == "--ext") {
            if (!value(out.ext)) return false;
            if (!out.ext.startsWith('.')) out.ext.prepend('.');
        } else if (a == "--template") {
            if (!value(out.templatePath)) return false;
        } else if (a == "--priority") {
            if (!value(v)) return false;
            bool ok = false;
            out.priority = v.toInt(&ok);
            if (!ok || out.priority < 0 || out.priority > 5) {
                error = "--priority takes 0 to 5";
                return false;
            }
        } else if (a.startsWith("--")) {
            error = "unknown option " + a;
            return false;
        } else {
            out.files << a;
        }
    }
    if (out.files.isEmpty()) {
        error = "no input file";
        return false;
    }
    if (!out.outputs.isEmpty() && out.outputs.size() != out.files.size()) {
        error = "give one --output per input file";
        return false;
    }
    if (out.outputs.isEmpty() && out.outputDir.isEmpty()) {
        error = "--output or --output-dir is needed";
        return false;
    }
    return true;
}

// The first free "<base>_(new)<ext>", then "<base>_(new_1)<ext>" and so on.
QString freeOutputName(const QString& dir, const QString& source, const QString& ext) {
    const QString base = QDir(dir).filePath(QFileInfo(source).completeBaseName());
    QString path = base + "_(new)" + ext;
    for (int n = 1; QFileInfo::exists(path); ++n) path = base + QString("_(new_%1)").arg(n) + ext;
    return path;
}

QString clock(int64_t us) {
    const int64_t s = us / 1000000;
    return QString("%1:%2:%3")
        .arg(s / 3600, 2, 10, QChar('0'))
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

}  // namespace

int RunBurn(const QStringList& args) {
    BurnArgs burn;
    QString error;
    if (!parseArgs(args, burn, error)) return burnUsage(error);
    if (burn.options.isNull()) return burnUsage("--options is needed in this build");
    if (!burn.templatePath.isEmpty()) {
        return burnUsage("--template is not available in this build yet");
    }
    if (!burn.outputDir.isEmpty() && !QFileInfo(burn.outputDir).isDir()) {
        std::fprintf(stderr, "stampora-cli burn: the output folder %s does not exist\n",
                     qPrintable(burn.outputDir));
        return 1;
    }

    std::unique_ptr<ffpack::Encoder> encoder(ffpack_create_encoder());
    QObject context;
    bool ended = false;
    int finished = 0;
    const int total = int(burn.files.size());
    ffpack::EncoderEvents events;
    events.progress = [&](const ffpack::ProgressReport& r) {
        const int percent =
            r.totalTime > 0 ? int(std::min<int64_t>(100, r.timeDone * 100 / r.totalTime)) : 0;
        std::fprintf(stderr, "\r[%d/%d] %s %3d %%  %s / %s", r.taskIndex + 1, total,
                     qPrintable(QFileInfo(encoder->outputFile(r.taskIndex)).fileName()), percent,
                     qPrintable(clock(r.timeDone)), qPrintable(clock(r.totalTime)));
        std::fflush(stderr);
    };
    events.taskEnd = [&](const ffpack::TaskEndReport& r) {
        if (r.taskIndex < 0) {
            ended = true;
            return;
        }
        const QString out = encoder->outputFile(r.taskIndex);
        if (r.finished) {
            ++finished;
            std::fprintf(stderr, "\r[%d/%d] %s done\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out));
        } else {
            std::fprintf(stderr, "\r[%d/%d] %s failed: %s\033[K\n", r.taskIndex + 1, total,
                         qPrintable(out), qPrintable(r.errorText));
        }
    };
    encoder->setEvents(&context, events);
    encoder->setThreadPriority(burn.priority);

    for (int i = 0; i < total; ++i) {
        const QString& file = burn.files[i];
        const QString out = burn.outputs.isEmpty()
                                ? freeOutputName(burn.outputDir, file, burn.ext)
                                : burn.outputs[i];
        const int task = encoder->addTask(file, burn.inputOptions);
        if (task < 0) {
            std::fprintf(stderr, "stampora-cli burn: File open error: %s\n",
                         qPrintable(encoder->lastError()));
            return 1;
        }
        if (encoder->setOutput(task, out, burn.options) < 0) {
            std::fprintf(stderr, "stampora-cli burn: %s: %s\n", qPrintable(out),
                         qPrintable(encoder->lastError()));
            return 1;
        }
        encoder->setVideoInputHookSwitch(task, false);
    }
    if (!encoder->startTask(1)) {
        std::fprintf(stderr, "stampora-cli burn: %s\n", qPrintable(encoder->lastError()));
        return 1;
    }
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    encoder->clearTasks();
    return finished == total ? 0 : 1;
}

}  // namespace cli
