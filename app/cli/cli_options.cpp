// stampora-cli options: the output path and option text a run would use for each file,
// one JSON line per file; nothing is written.
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <cstdio>

#include "cli/commands.h"
#include "cli/output_settings.h"
#include "cli/usage.h"
#include "core/linked_media.h"
#include "core/output_options.h"
#include "core/probe.h"
#include "ffpack/ffpack.h"
#include "layers/template.h"

namespace cli {

int RunOptions(const QStringList& args) {
    OutputArguments parsed;
    QString error;
    if (!ParseOutputArguments(args, DefaultOutputFolder(), parsed, error)) {
        return UsageError("options", error);
    }
    TLayerList layers;
    EffectSettings effects;
    if (!parsed.templatePath.isEmpty() &&
        !LoadWatermarkTemplate(parsed.templatePath, layers, effects, &error)) {
        // The error names the template file itself.
        std::fprintf(stderr, "stampora-cli options: %s\n", qPrintable(error));
        return 2;
    }

    std::unique_ptr<ffpack::Decoder> decoder(ffpack_create_decoder());
    if (!decoder) {
        std::fputs("stampora-cli options: the media library offers no decoder\n", stderr);
        return 2;
    }

    BuildContext ctx;
    ctx.names = LinkedEncoderNames();
    ctx.hook = VideoHookNeeded(layers, effects);
    ctx.processors = QThread::idealThreadCount();
    // Names taken by earlier files of the same run count as taken, as in a real run where
    // every task is queued before the first file is written.
    QSet<QString> claimed;
    ctx.exists = [&claimed](const QString& p) {
        return claimed.contains(p) || QFileInfo::exists(p);
    };

    int status = 0;
    for (const QString& file : parsed.files) {
        QString why;
        std::unique_ptr<TList_item> item = ProbeFile(*decoder, file, why, false);
        if (!item) {
            std::printf(
                "{\"input\":%s,\"error\":%s}\n", JsonString(file).toUtf8().constData(),
                JsonString(why.isEmpty() ? QStringLiteral("refused") : why).toUtf8().constData());
            status = 1;
            continue;
        }
        OutputOptions o = BuildOutputOptions(parsed.settings, *item, ctx);
        if (item->AudioChannels < 1) o.optionText = WithSilentTrack(o.optionText);
        claimed.insert(o.outputPath);
        std::printf("{\"input\":%s,\"output\":%s,\"options\":%s}\n",
                    JsonString(file).toUtf8().constData(),
                    JsonString(o.outputPath).toUtf8().constData(),
                    JsonString(o.optionText.trimmed()).toUtf8().constData());
    }
    std::fflush(stdout);
    return status;
}

}  // namespace cli
