// The list's prober on its own thread, with the real decoder: records come back in the order
// asked, refused files with their reason, a cancel drops what is still to come, and the prober
// can go while it reads. Also run under ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "core/file_prober.h"
#include "core/linked_media.h"
#include "support/fixtures.h"

namespace {

struct Told {
    QString path;
    bool listed = false;
    int width = 0;
    QString why;
};

QStringList Copies(const QString& clip, const QString& prefix, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString p = testing_support::TempDir() + QString("/%1_%2.mp4").arg(prefix).arg(i);
        QFile::remove(p);
        EXPECT_TRUE(QFile::copy(clip, p));
        out << p;
    }
    return out;
}

}  // namespace

TEST(FileProber, RecordsComeInOrderAndACancelDropsTheRest) {
    const QString clip = testing_support::MakeTestClip("prober.mp4", 96, 64, 1.0);
    ASSERT_FALSE(clip.isEmpty());
    const QString junk = testing_support::TempDir() + "/prober_junk.mp4";
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no video in here");
    }
    FileProber prober(LinkedMedia().decoder());
    std::vector<Told> told;
    QObject::connect(&prober, &FileProber::probed,
                     [&](const QString& path, const TList_item* item, bool, const QString& why) {
                         told.push_back({path, item != nullptr, item ? item->Width : 0, why});
                     });
    QSignalSpy finished(&prober, &FileProber::finished);

    QStringList asked = Copies(clip, "order", 6);
    asked.insert(3, junk);
    prober.probe(asked);
    EXPECT_EQ(prober.pending(), 7);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(told.size(), 7u);
    for (size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].path, asked[int(i)]);
        EXPECT_EQ(told[i].listed, i != 3);
        if (i != 3) {
            EXPECT_EQ(told[i].width, 96);
        }
    }
    EXPECT_FALSE(told[3].why.isEmpty());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(prober.pending(), 0);

    // Cancelled after the first record: nothing more is told, not even the end.
    told.clear();
    const QStringList many = Copies(clip, "cancel", 20);
    prober.probe(many);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 60000));
    prober.cancel();
    EXPECT_EQ(prober.pending(), 0);
    const size_t seen = told.size();
    QTest::qWait(300);
    EXPECT_EQ(told.size(), seen);
    EXPECT_LT(seen, 20u);
    EXPECT_EQ(finished.count(), 1);

    // And it reads again afterwards.
    told.clear();
    prober.probe({many[0]});
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].listed);
}

TEST(FileProber, GoesWhileReadingAndRefusesEverythingWithoutADecoder) {
    const QString clip = testing_support::MakeTestClip("prober.mp4", 96, 64, 1.0);
    {
        FileProber busy(LinkedMedia().decoder());
        busy.probe(Copies(clip, "gone", 10));
    }  // destroyed while reading: waits for the file in hand, drops the others

    FileProber none(nullptr);
    QStringList why;
    QObject::connect(&none, &FileProber::probed,
                     [&](const QString&, const TList_item* item, bool, const QString& w) {
                         EXPECT_EQ(item, nullptr);
                         why << w;
                     });
    QSignalSpy finished(&none, &FileProber::finished);
    none.probe({clip});
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(why, QStringList{"no media library"});
}
