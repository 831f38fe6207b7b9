// The completion sound and the help page made at build time: the sound loads in the player's
// audio library and is a clean, audible chime; the help page is complete and its links land.
#include <SDL.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "support/fixtures.h"

using testing_support::BuildDir;

TEST(CompletionSound, LoadsAsAudibleChimeThatStartsAndEndsInSilence) {
    const QByteArray path = (BuildDir() + "Complete.wav").toUtf8();
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    ASSERT_NE(SDL_LoadWAV(path.constData(), &spec, &buffer, &length), nullptr) << SDL_GetError();
    const auto* s = reinterpret_cast<const int16_t*>(buffer);
    const size_t n = length / 2;
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    EXPECT_EQ(spec.freq, 44100);
    // Long enough to be heard, short enough not to bother.
    const double seconds = double(n) / spec.channels / spec.freq;
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);

    int peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(s[i])));
    EXPECT_GT(peak, 12000) << "too quiet to notice";
    EXPECT_LT(peak, 32000) << "clipped";
    // No click at either end.
    EXPECT_LT(std::abs(int(s[0])), 200);
    EXPECT_EQ(s[n - 1], 0);
    SDL_FreeWAV(buffer);
}

TEST(HelpPage, CoversTheProgramAndEveryLinkLands) {
    QFile f(BuildDir() + "Help.html");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(html.contains('@')) << "a template variable was left unreplaced";
    EXPECT_TRUE(html.contains("Tirel Stampora Pro 5.2"));
    for (const char* topic : {"Add Video", "Text watermarks", "Image watermarks",
                              "Shape watermarks", "Effects", "Output profiles", "stampora-cli"})
        EXPECT_TRUE(html.contains(topic)) << topic;

    QSet<QString> ids;
    for (const auto& m : QRegularExpression(R"(id="([^"]+)\")").globalMatch(html))
        ids.insert(m.captured(1));
    int links = 0;
    for (const auto& m : QRegularExpression(R"(href="#([^"]+)\")").globalMatch(html)) {
        ++links;
        EXPECT_TRUE(ids.contains(m.captured(1)))
            << "dangling link #" << m.captured(1).toStdString();
    }
    EXPECT_GE(links, 10);
}
